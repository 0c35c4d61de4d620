// Template files past the engine's bounds, through the host: a description, a data file, a pack
// or a text style one byte larger than 256 MiB (sparse files, made here) is refused from its
// size before it is read, a description nested one level deeper than JSON is read is refused
// alike in every format, and so is a JSON text whose document would take more memory than the
// engine gives one or than the process has left; each with exit code 1 and the reason on stderr.
// A string the host cannot hold while it reads a description for the files it names refuses an
// output in the template's folder, never ending the process.
// A ZE1 data file that is too deep or damaged leaves out what it animates, named in a warning.
// And thousands of keyframes given to `edit` are all applied.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/EditingTemplate.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

constexpr int64_t kBound = int64_t{256} << 20;
// The most memory the document parsed from one JSON text may take.
constexpr int64_t kDocumentBound = int64_t{512} << 20;

// An 8 x 8 red template of one second at 10 fps in each format; `extra` is a member added to the
// root object.
std::string ze2(const std::string& extra = "") {
    return R"({"type": 1, "main": "m", "fps": 10, "size": [8, 8], "assets": [{"key": "red",)"
           R"( "type": 4, "name": "#FF0000", "size": [8, 8]}], "comps": [{"name": "m",)"
           R"( "duration": 10, "size": [8, 8], "layers": [{"l": 0, "f": 1, "a": 1, "s": "red",)"
           R"( "r": [0, 0, 1]}]}])" +
           extra + "}";
}

// Its one layer is placed per frame by datas/move.json.
std::string ze1(const std::string& extra = "") {
    return R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main", "fps": 10,)"
           R"( "duration": 10, "comps": [{"name": "main", "fps": 10, "duration": 10,)"
           R"( "size": [8, 8], "layers": [{"type": 1, "source": "red", "range": [0, 0, 10],)"
           R"( "transform": "move.json"}]}], "assets": [{"key": "red", "type": 4,)"
           R"( "name": "#FFFF0000", "size": [8, 8]}])" +
           extra + "}";
}

std::string bodymovin(const std::string& extra = "") {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": 8, "h": 8, "layers": [{"ind": 1,)"
           R"( "ty": 1, "sc": "#ff0000", "sw": 8, "sh": 8, "ip": 0, "op": 10, "ks": {}}])" +
           extra + "}";
}

const char kMove[] = R"([{"p": [4, 4, 0], "a": [4, 4, 0]}])";

// A list of zeros whose document would hold more than `bytes`: RapidJSON keeps 16 bytes for each
// value, and as many again while its list is open, so each "0," of the text costs 32 bytes.
std::string zerosPast(int64_t bytes) {
    const int64_t zeros = bytes / 32 + 1000;
    std::string text(static_cast<size_t>(2 * zeros + 1), ',');
    text.front() = '[';
    for (size_t i = 1; i < text.size(); i += 2) text[i] = '0';
    text.back() = ']';
    return text;
}

// A member whose value is nested `levels` deep: inside the root object, the text is nested one
// level more.
std::string nestedMember(int levels) {
    return R"(, "deep": )" + std::string(levels, '[') + std::string(levels, ']');
}

// Makes folder/name hold its text and then grow, sparse, to `size` bytes.
void writeGrown(const CodecScratch& files, const std::string& name, const std::string& text,
                int64_t size) {
    files.write(name, text);
    ASSERT_EQ(truncate(files.path(name).c_str(), size), 0) << name;
}

struct Refusal {
    std::string arguments;  // the command line, with the template's folder as TPL
    std::string reason;     // on stderr
};

std::string expand(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs each command on the template of folder "tpl": exit code 1, the reason on stderr, nothing
// on stdout and no picture.
void expectRefused(const CodecScratch& files, const std::vector<std::string>& commands,
                   const std::string& reason) {
    const std::string tpl = quoted(files.path("tpl"));
    const std::string out = quoted(files.path("out.png"));
    for (const std::string& command : commands) {
        const std::string arguments = expand(expand(command, "TPL", tpl), "OUT", out);
        SCOPED_TRACE(arguments);
        EXPECT_EQ(runHost(arguments, files), 1) << files.read("stderr");
        const std::string err = files.read("stderr");
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_FALSE(files.exists("out.png"));
    }
}

const std::vector<std::string> kOpeningCommands = {
    "info TPL", "hit TPL --time 0 1 1", "frame TPL --frame 0 -o OUT", "edit TPL --frame 0 -o OUT"};

}  // namespace

// A description one byte past the bound, in each format, plain or a pack grown past it, is
// refused before it is read by every command that opens it; a data file past it refuses the
// template that names it; a text style past it is refused too, and so are pack and unpack.
TEST(HostTemplateFileBounds, FilesPastTheBoundAreRefusedBeforeTheyAreRead) {
    const struct {
        const char* file;
        std::string text;
    } descriptions[] = {{"ze.json", ze2()}, {"config.json", ze1()}, {"data.json", bodymovin()}};
    for (const auto& d : descriptions) {
        SCOPED_TRACE(d.file);
        CodecScratch files;
        std::filesystem::create_directory(files.path("tpl"));
        const std::string name = std::string("tpl/") + d.file;
        writeGrown(files, name, d.text, kBound + 1);
        expectRefused(files, kOpeningCommands, files.path(name) + " is larger than 256 MiB");
    }
    {
        SCOPED_TRACE("pack");
        CodecScratch files;
        files.write("ze.json", ze2());
        std::filesystem::create_directory(files.path("tpl"));
        ASSERT_EQ(runHost("pack --v2 " + quoted(files.path("ze.json")) + " -o " +
                              quoted(files.path("tpl/ze.json")),
                          files),
                  0)
            << files.read("stderr");
        ASSERT_EQ(truncate(files.path("tpl/ze.json").c_str(), kBound + 1), 0);
        const std::string reason = files.path("tpl/ze.json") + " is larger than 256 MiB";
        expectRefused(files, kOpeningCommands, reason);
        expectRefused(files, {"unpack TPL/ze.json -o OUT", "pack TPL/ze.json -o OUT"}, reason);
    }
    {
        SCOPED_TRACE("datas");
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl/datas"));
        files.write("tpl/config.json", ze1());
        writeGrown(files, "tpl/datas/move.json", kMove, kBound + 1);
        expectRefused(files, {"frame TPL --frame 0 -o OUT"},
                      files.path("tpl/datas/move.json") + " is larger than 256 MiB");
    }
    {
        SCOPED_TRACE("style");
        CodecScratch files;
        std::filesystem::create_directory(files.path("tpl"));
        writeGrown(files, "tpl/ze.json", R"({"style_s": [{"bt": 1, "pt": 0}]})", kBound + 1);
        expectRefused(files, {"text Hi -o OUT --style TPL", "text Hi -o OUT --style TPL/ze.json"},
                      files.path("tpl/ze.json") + " is larger than 256 MiB");
    }
}

// Nested 513 levels, one past what the engine reads, a description of any format is refused
// with the same reason; 512 levels are read. A text style nested too deep is refused alike.
TEST(HostTemplateFileBounds, DescriptionsNestedTooDeepAreRefusedInEveryFormat) {
    const struct {
        const char* file;
        std::string (*text)(const std::string&);
    } formats[] = {{"ze.json", ze2}, {"config.json", ze1}, {"data.json", bodymovin}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl/datas"));
        files.write("tpl/datas/move.json", kMove);
        const std::string name = std::string("tpl/") + f.file;
        files.write(name, f.text(nestedMember(512)));
        expectRefused(files, kOpeningCommands,
                      files.path(name) + " is nested deeper than 512 levels");
        files.write(name, f.text(nestedMember(511)));
        EXPECT_EQ(runHost("info " + quoted(files.path("tpl")), files), 0) << files.read("stderr");
    }
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json", R"({"style_s": [{"bt": 1, "pt": 0}])" + nestedMember(512) + "}");
    expectRefused(files, {"text Hi -o OUT --style TPL"},
                  files.path("tpl/ze.json") + " is nested deeper than 512 levels");
}

// A description within the size bound whose document would take more than 512 MiB (17 million
// zeros in 34 MB of text) is refused in every format, before any document is built, by info and
// frame; a ZE1 data file and a ZE2 animation overlay of the kind refuse their template, and a
// text style is refused too.
TEST(HostTemplateFileBounds, TextsWhoseDocumentsPassTheMemoryBoundAreRefused) {
    const std::string zeros = zerosPast(kDocumentBound);
    const std::string reason = " would take more than 512 MiB of memory once parsed";
    const struct {
        const char* file;
        std::string (*text)(const std::string&);
    } formats[] = {{"ze.json", ze2}, {"config.json", ze1}, {"data.json", bodymovin}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl/datas"));
        files.write("tpl/datas/move.json", kMove);
        const std::string name = std::string("tpl/") + f.file;
        files.write(name, f.text(R"(, "padding": )" + zeros));
        expectRefused(files, {"info TPL", "frame TPL --frame 0 -o OUT"}, files.path(name) + reason);
    }
    const struct {
        const char* description;
        std::string text;
        const char* dataFile;
    } dataFiles[] = {{"config.json", ze1(), "move.json"}, {"ze.json", ze2(), "animation.json"}};
    for (const auto& d : dataFiles) {
        SCOPED_TRACE(d.dataFile);
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl/datas"));
        files.write(std::string("tpl/") + d.description, d.text);
        const std::string name = std::string("tpl/datas/") + d.dataFile;
        files.write(name, zeros);
        expectRefused(files, {"frame TPL --frame 0 -o OUT"}, files.path(name) + reason);
    }
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json", R"({"style_s": [{"bt": 1, "pt": 0}], "padding": )" + zeros + "}");
    expectRefused(files, {"text Hi -o OUT --style TPL/ze.json"},
                  files.path("tpl/ze.json") + reason);
}

// The host run with command under a limit of its address space (192 MiB, set here on its shell
// with ulimit -v), its output in files' stdout and stderr; the status std::system gives.
int runWithLittleMemory(const CodecScratch& files, const std::string& command) {
    return std::system(("ulimit -v 196608 && exec " + quoted(TOLVANE_HOST_PATH) + " " + command +
                        " >" + quoted(files.path("stdout")) + " 2>" + quoted(files.path("stderr")))
                           .c_str());
}

// Under that limit, a description within every bound whose document cannot fit it (6.3 million
// zeros in 13 MB of text: more than 192 MiB of document) is refused naming the file, with exit
// code 1 and never a signal, by info and frame.
TEST(HostTemplateFileBounds, ADescriptionThatMemoryCannotHoldIsRefused) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json", ze2(R"(, "padding": )" + zerosPast(int64_t{192} << 20)));
    const std::string tpl = quoted(files.path("tpl"));
    for (const std::string& command :
         {"info " + tpl, "frame " + tpl + " --frame 0 -o " + quoted(files.path("out.png"))}) {
        SCOPED_TRACE(command);
        const int status = runWithLittleMemory(files, command);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << files.read("stderr");
        const std::string err = files.read("stderr");
        EXPECT_NE(err.find(files.path("tpl/ze.json") + " could not be parsed: out of memory"),
                  std::string::npos)
            << err;
        EXPECT_FALSE(files.exists("out.png"));
    }
#endif
}

// An output written into a template's folder is first weighed against the files the
// template's texts name, read by the host as a stream of their strings. Under that limit, a
// description holding one string of 128 MiB, more than the memory left can hold while it is
// read, leaves the host unable to tell: the output is refused as one the template may read,
// with exit code 1 and never a signal, and left as it was.
TEST(HostTemplateFileBounds, AStringMemoryCannotHoldLeavesAnOutputOfTheFolderAlone) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json",
                ze2(R"(, "padding": ")" + std::string(size_t{128} << 20, 'a') + "\""));
    files.write("tpl/out.png", "kept");
    const int status =
        runWithLittleMemory(files, "frame " + quoted(files.path("tpl")) + " --frame 0 -o " +
                                       quoted(files.path("tpl/out.png")));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string err = files.read("stderr");
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("whose text " + files.path("tpl/ze.json") + " cannot be read"),
              std::string::npos)
        << err;
    EXPECT_EQ(files.read("tpl/out.png"), "kept");
#endif
}

// A ZE1 data file nested too deep or damaged is left out: the layer it would place stays where
// the description puts it, and a warning names the file and why.
TEST(HostTemplateFileBounds, AnUnreadableZE1DataFileIsNamedInAWarning) {
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {std::string(513, '[') + std::string(513, ']'), "is nested deeper than 512 levels"},
        {R"([{"p": [4, 4, 0], )", "is not JSON text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl/datas"));
        files.write("tpl/config.json", ze1());
        files.write("tpl/datas/move.json", c.text);
        ASSERT_EQ(runHost("frame " + quoted(files.path("tpl")) + " --frame 0 -o " +
                              quoted(files.path("out.png")),
                          files),
                  0)
            << files.read("stderr");
        const std::string err = files.read("stderr");
        EXPECT_NE(err.find("Data file " + files.path("tpl/datas/move.json") + " " + c.reason),
                  std::string::npos)
            << err;
    }
}

// 10000 keyframes on one stream, one per millisecond: the square is opaque through the
// milliseconds of even tenths of a second and transparent through the odd ones. Frame 4
// (400 ms) shows it whole and frame 5 (500 ms) not at all; a key lost at either would blend its
// neighbours.
TEST(HostTemplateFileBounds, TenThousandKeyframesAreAllApplied) {
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json", TolvaneTest::editingTemplateText());
    // Too long for one shell command line: the host runs from a script.
    std::string keys;
    for (int ms = 0; ms < 10000; ++ms) {
        keys += " --keyframe '" + std::string(TolvaneTest::kSquareOpacityPath) + "@" +
                std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1) + "=" +
                ((ms / 100) % 2 == 0 ? "100" : "0") + "'";
    }
    for (const int frame : {4, 5}) {
        SCOPED_TRACE(frame);
        const std::string out = files.path("out.png");
        files.write("edit.sh", "exec " + quoted(TOLVANE_HOST_PATH) + " edit " +
                                   quoted(files.path("tpl")) + keys + " --frame " +
                                   std::to_string(frame) + " -o " + quoted(out) + "\n");
        const int status =
            std::system(("sh " + quoted(files.path("edit.sh")) + " >" +
                         quoted(files.path("stdout")) + " 2>" + quoted(files.path("stderr")))
                            .c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << files.read("stderr");
        Tolvane::Core::JsonDocument json;
        json.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(json.IsObject()) << files.read("stdout");
        ASSERT_EQ(json["edits"].Size(), 10000u);
        EXPECT_EQ(json["edits"][9999]["keyframe"].GetDouble(), 9.999);
        TolvaneTest::PngPicture picture;
        ASSERT_TRUE(TolvaneTest::readPngPicture(out, picture));
        EXPECT_EQ(picture.at(5, 5)[1], frame == 4 ? 255 : 0x40);
        EXPECT_EQ(picture.at(15, 15)[1], 0x40);
    }
}
