// No command writes over a file it reads: an output that is one of the command's inputs (a
// template's description or media, a replacement description or a file it names, a records or
// style file, the sound, the pack, a video) by its own name, through "/./", a symbolic link or a
// hard link, is refused with exit code 1 and a message naming the file, before any work, and
// the file stays byte for byte as it was. A file of a template's folder that the template does
// not name is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;
namespace fs = std::filesystem;

const std::string kExamples = TOLVANE_EXAMPLES_DIR;

// Whether a staging file was left anywhere below the folder.
bool stagingLeft(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".tolvane-stage-", 0) == 0) return true;
    }
    return false;
}

TEST(HostInputs, NoCommandWritesOverAFileItReads) {
    CodecScratch files, logs;
    for (const char* example : {"ze2-basic", "ze2-sound", "ze1-basic", "bodymovin-basic"})
        fs::copy(kExamples + "/" + example, files.path(example), fs::copy_options::recursive);
    const std::string photo = files.path("ze2-basic/assets/photo.png");
    // A template whose description is packed.
    fs::copy(kExamples + "/ze2-basic", files.path("packed"), fs::copy_options::recursive);
    ASSERT_EQ(runHost("pack " + quoted(files.path("ze2-basic/ze.json")) + " -o " +
                          quoted(files.path("packed/ze.json")),
                      logs),
              0)
        << logs.read("stderr");
    // A template showing an image sequence: seq_0.png and seq_1.png for "seq.png".
    fs::copy(kExamples + "/ze2-basic", files.path("sequence"), fs::copy_options::recursive);
    std::string sequence = files.read("sequence/ze.json");
    const std::string row = R"("name": "photo.png", "size": [128, 96], "fps": 0, "num": 1)";
    ASSERT_NE(sequence.find(row), std::string::npos);
    sequence.replace(sequence.find(row), row.size(),
                     R"("name": "seq.png", "size": [128, 96], "fps": 30, "num": 2)");
    files.write("sequence/ze.json", sequence);
    for (const char* frame : {"sequence/assets/seq_0.png", "sequence/assets/seq_1.png"})
        fs::copy(photo, files.path(frame));
    fs::copy(photo, files.path("user.png"));
    fs::copy(photo, files.path("pic.png"));
    fs::copy(files.path("ze2-sound/music.aac"), files.path("m.aac"));
    fs::copy(files.path("ze2-sound/assets/clip.mp4"), files.path("clip.mp4"));
    files.write("replace.json", R"([{"main_file": ")" + files.path("user.png") + R"("}])");
    files.write("records.json", "[]");
    files.write("style.json",
                R"({"style_s": [{"bt": 1, "pt": 2, "attr": {"im": {"f": "pic.png"}}}]})");
    files.write("plain.txt", "to be packed");
    ASSERT_EQ(runHost("pack " + quoted(files.path("plain.txt")) + " -o " +
                          quoted(files.path("plain.pack")),
                      logs),
              0)
        << logs.read("stderr");
    ASSERT_EQ(symlink(files.path("m.aac").c_str(), files.path("m-link.aac").c_str()), 0);
    ASSERT_EQ(symlink(files.path("ze2-basic/ze.json").c_str(), files.path("ze-link.json").c_str()),
              0);
    ASSERT_EQ(link(files.path("plain.txt").c_str(), files.path("plain-hard.txt").c_str()), 0);
    ASSERT_EQ(link(photo.c_str(), files.path("photo-hard.png").c_str()), 0);
    fs::create_directory(files.path("dump"));
    ASSERT_EQ(link(photo.c_str(), files.path("dump/frame-00000.png").c_str()), 0);

    auto at = [&](const std::string& name) { return quoted(files.path(name)); };
    const std::string ze2 = at("ze2-basic");
    const struct {
        std::string arguments;
        std::string output;  // the file given as the output
        std::string input;   // the input it is
        std::string named;   // the name the message gives
    } cases[] = {
        {"frame " + ze2 + " --frame 0 -o ", "ze2-basic/ze.json", "ze2-basic/ze.json",
         "ze2-basic/ze.json"},
        {"frame " + ze2 + " --frame 0 -o ", "ze2-basic/./assets/photo.png",
         "ze2-basic/assets/photo.png", "ze2-basic/./assets/photo.png"},
        {"frame " + ze2 + " --frame 0 -o ", "ze-link.json", "ze2-basic/ze.json", "ze-link.json"},
        {"frame " + ze2 + " --frame 0 -o ", "photo-hard.png", "ze2-basic/assets/photo.png",
         "ze2-basic/assets/photo.png"},
        {"frame " + at("ze1-basic") + " --frame 0 -o ", "ze1-basic/datas/photo_transform.json",
         "ze1-basic/datas/photo_transform.json", "ze1-basic/datas/photo_transform.json"},
        {"frame " + at("bodymovin-basic") + " --frame 0 -o ", "bodymovin-basic/images/photo.png",
         "bodymovin-basic/images/photo.png", "bodymovin-basic/images/photo.png"},
        {"frame " + at("packed") + " --frame 0 -o ", "packed/ze.json", "packed/ze.json",
         "packed/ze.json"},
        {"frame " + at("sequence") + " --frame 0 -o ", "sequence/assets/seq_1.png",
         "sequence/assets/seq_1.png", "sequence/assets/seq_1.png"},
        {"frame " + ze2 + " --frame 0 --replace " + at("replace.json") + " -o ", "replace.json",
         "replace.json", "replace.json"},
        {"frame " + ze2 + " --frame 0 --replace " + at("replace.json") + " -o ", "user.png",
         "user.png", "user.png"},
        {"frame " + ze2 + " --frame 0 --gen1-records " + at("records.json") + " -o ",
         "records.json", "records.json", "records.json"},
        {"edit " + ze2 + " --frame 0 -o ", "ze2-basic/ze.json", "ze2-basic/ze.json",
         "ze2-basic/ze.json"},
        {"render " + at("ze2-sound") + " -o ", "ze2-sound/assets/clip.mp4",
         "ze2-sound/assets/clip.mp4", "ze2-sound/assets/clip.mp4"},
        {"waveform " + at("m.aac") + " -o ", "./m.aac", "m.aac", "m.aac"},
        {"waveform " + at("m.aac") + " -o ", "m-link.aac", "m.aac", "m-link.aac"},
        {"pack " + at("plain.txt") + " -o ", "plain.txt", "plain.txt", "plain.txt"},
        {"pack " + at("plain.txt") + " -o ", "plain-hard.txt", "plain.txt", "plain.txt"},
        {"unpack " + at("plain.pack") + " -o ", "plain.pack", "plain.pack", "plain.pack"},
        {"text Hi --style " + at("style.json") + " -o ", "style.json", "style.json", "style.json"},
        {"text Hi --style " + at("style.json") + " -o ", "pic.png", "pic.png", "pic.png"},
        {"compose " + at("clip.mp4") + " -o ", "clip.mp4", "clip.mp4", "clip.mp4"},
        {"compose " + at("clip.mp4") + " --watermark " + at("pic.png") + " -o ", "pic.png",
         "pic.png", "pic.png"},
        {"compose " + at("clip.mp4") + " --music " + at("m.aac") + " -o ", "m-link.aac", "m.aac",
         "m.aac"},
        {"reverse " + at("clip.mp4") + " -o ", "clip.mp4", "clip.mp4", "clip.mp4"},
        {"preview " + ze2 + " --headless --frames 1 --dump " + at("dump") + " ", "",
         "ze2-basic/assets/photo.png", "ze2-basic/assets/photo.png"},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments + (c.output.empty() ? "" : at(c.output));
        SCOPED_TRACE(arguments);
        const std::string before = files.read(c.input);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(runHost(arguments, logs), 1) << logs.read("stderr");
        const std::string err = logs.read("stderr");
        EXPECT_NE(err.find(files.path(c.named)), std::string::npos) << err;
        EXPECT_NE(err.find("which this command reads"), std::string::npos) << err;
        // Compared whole, not printed: the files are pictures and videos.
        EXPECT_TRUE(files.read(c.input) == before) << c.input << " changed";
        // The name given (a link, a hard link) still leads to the input's bytes.
        EXPECT_TRUE(c.output.empty() || files.read(c.output) == before) << c.output << " changed";
        EXPECT_FALSE(stagingLeft(files.folder()));
    }
    EXPECT_TRUE(fs::is_symlink(files.path("m-link.aac")));
    EXPECT_TRUE(fs::is_symlink(files.path("ze-link.json")));
    EXPECT_EQ(fs::directory_iterator(files.path("dump"))->path().filename(), "frame-00000.png");
}

// A file the template does not name is written into its folder, a new one or again over an
// older one, and the template is unchanged.
TEST(HostInputs, FilesTheTemplateDoesNotNameAreWritten) {
    CodecScratch files, logs;
    fs::copy(kExamples + "/ze2-basic", files.folder(), fs::copy_options::recursive);
    const std::string description = files.read("ze.json");
    const std::string photo = files.read("assets/photo.png");
    const std::string folder = quoted(files.folder());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        for (const std::string& arguments :
             {"frame " + folder + " --frame 0 -o " + quoted(files.path("frame.png")),
              "frame " + folder + " --frame 0 -o " + quoted(files.path("assets/frame.png")),
              "preview " + folder + " --headless --frames 1 --dump " +
                  quoted(files.path("dump"))}) {
            EXPECT_EQ(runHost(arguments, logs), 0) << arguments << "\n" << logs.read("stderr");
        }
    }
    EXPECT_TRUE(files.exists("frame.png"));
    EXPECT_TRUE(files.exists("assets/frame.png"));
    EXPECT_TRUE(files.exists("dump/frame-00000.png"));
    EXPECT_EQ(files.read("ze.json"), description);
    EXPECT_TRUE(files.read("assets/photo.png") == photo);
}

}  // namespace
