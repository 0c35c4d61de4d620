// No command writes over a file it reads: an output that is one of the command's inputs (a
// template's description or media, a replacement description or a file it names, a records or
// style file, the sound, the pack, a video) by its own name, through "/./", a symbolic link, a
// hard link or a second mount of the template's folder, is refused with exit code 1 and a
// message naming the file and why it is kept, before any work, and the file stays byte for byte
// as it was. A file of a template's folder that the template does not read is written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
    // Why each is refused: a file given to the command, one the engine looks for by a fixed
    // name, or one whose name the template gives.
    const std::string reads = "which this command reads", fixed = "a name the engine looks for",
                      named = "has the name of a file the template";
    const struct {
        std::string arguments;
        std::string output;  // the file given as the output
        std::string input;   // the input it is
        std::string named;   // the name the message gives
        const std::string& why;
    } cases[] = {
        {"frame " + ze2 + " --frame 0 -o ", "ze2-basic/ze.json", "ze2-basic/ze.json",
         "ze2-basic/ze.json", fixed},
        {"frame " + ze2 + " --frame 0 -o ", "ze2-basic/./assets/photo.png",
         "ze2-basic/assets/photo.png", "ze2-basic/./assets/photo.png", named},
        {"frame " + ze2 + " --frame 0 -o ", "ze-link.json", "ze2-basic/ze.json", "ze-link.json",
         fixed},
        {"frame " + ze2 + " --frame 0 -o ", "photo-hard.png", "ze2-basic/assets/photo.png",
         "ze2-basic/assets/photo.png", named},
        {"frame " + at("ze1-basic") + " --frame 0 -o ", "ze1-basic/datas/photo_transform.json",
         "ze1-basic/datas/photo_transform.json", "ze1-basic/datas/photo_transform.json", named},
        {"frame " + at("bodymovin-basic") + " --frame 0 -o ", "bodymovin-basic/images/photo.png",
         "bodymovin-basic/images/photo.png", "bodymovin-basic/images/photo.png", named},
        {"frame " + at("packed") + " --frame 0 -o ", "packed/ze.json", "packed/ze.json",
         "packed/ze.json", fixed},
        {"frame " + at("sequence") + " --frame 0 -o ", "sequence/assets/seq_1.png",
         "sequence/assets/seq_1.png", "sequence/assets/seq_1.png", named},
        {"frame " + ze2 + " --frame 0 --replace " + at("replace.json") + " -o ", "replace.json",
         "replace.json", "replace.json", reads},
        {"frame " + ze2 + " --frame 0 --replace " + at("replace.json") + " -o ", "user.png",
         "user.png", "user.png", reads},
        {"frame " + ze2 + " --frame 0 --gen1-records " + at("records.json") + " -o ",
         "records.json", "records.json", "records.json", reads},
        {"edit " + ze2 + " --frame 0 -o ", "ze2-basic/ze.json", "ze2-basic/ze.json",
         "ze2-basic/ze.json", fixed},
        {"render " + at("ze2-sound") + " -o ", "ze2-sound/assets/clip.mp4",
         "ze2-sound/assets/clip.mp4", "ze2-sound/assets/clip.mp4", named},
        {"waveform " + at("m.aac") + " -o ", "./m.aac", "m.aac", "m.aac", reads},
        {"waveform " + at("m.aac") + " -o ", "m-link.aac", "m.aac", "m-link.aac", reads},
        {"pack " + at("plain.txt") + " -o ", "plain.txt", "plain.txt", "plain.txt", reads},
        {"pack " + at("plain.txt") + " -o ", "plain-hard.txt", "plain.txt", "plain.txt", reads},
        {"unpack " + at("plain.pack") + " -o ", "plain.pack", "plain.pack", "plain.pack", reads},
        {"text Hi --style " + at("style.json") + " -o ", "style.json", "style.json", "style.json",
         reads},
        {"text Hi --style " + at("style.json") + " -o ", "pic.png", "pic.png", "pic.png", reads},
        {"compose " + at("clip.mp4") + " -o ", "clip.mp4", "clip.mp4", "clip.mp4", reads},
        {"compose " + at("clip.mp4") + " --watermark " + at("pic.png") + " -o ", "pic.png",
         "pic.png", "pic.png", reads},
        {"compose " + at("clip.mp4") + " --music " + at("m.aac") + " -o ", "m-link.aac", "m.aac",
         "m.aac", reads},
        {"reverse " + at("clip.mp4") + " -o ", "clip.mp4", "clip.mp4", "clip.mp4", reads},
        {"preview " + ze2 + " --headless --frames 1 --dump " + at("dump") + " ", "",
         "ze2-basic/assets/photo.png", "ze2-basic/assets/photo.png", named},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments + (c.output.empty() ? "" : at(c.output));
        SCOPED_TRACE(arguments);
        const std::string before = files.read(c.input);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(runHost(arguments, logs), 1) << logs.read("stderr");
        const std::string err = logs.read("stderr");
        EXPECT_NE(err.find(files.path(c.named)), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find("it was left as it is"), std::string::npos) << err;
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

namespace {

const std::string kFixtures = TOLVANE_FIXTURES_DIR;

}  // namespace

// Files the engine reads by names of its own are kept: a ZE2 template's animation overlay (also
// when its datas/ is a link to another folder of the template), its music, and a smaller variant
// of a clip it names; the same name where the engine does not look for it is written.
TEST(HostInputs, FilesReadByTheEnginesOwnNamesAreKept) {
    CodecScratch files, logs;
    fs::copy(kFixtures + "/ze2/overlay", files.path("overlay"), fs::copy_options::recursive);
    fs::copy(kFixtures + "/ze2/overlay", files.path("linked"), fs::copy_options::recursive);
    fs::rename(files.path("linked/datas"), files.path("linked/real"));
    fs::create_directory_symlink("real", files.path("linked/datas"));
    fs::copy(kExamples + "/ze2-sound", files.path("sound"), fs::copy_options::recursive);
    fs::copy(files.path("sound/assets/clip.mp4"), files.path("sound/assets/clip_ze50.mp4"));
    const std::string overlay = quoted(files.path("overlay")), sound = quoted(files.path("sound"));
    const std::string fixed = "a name the engine looks for", named = "has the name of a file";
    const struct {
        std::string arguments;
        std::string output;
        const std::string& why;
    } cases[] = {
        {"frame " + overlay + " --frame 0 -o ", "overlay/datas/animation.json", fixed},
        {"edit " + overlay + " --frame 0 -o ", "overlay/datas/animation.json", fixed},
        {"frame " + quoted(files.path("linked")) + " --frame 0 -o ", "linked/real/animation.json",
         fixed},
        {"frame " + sound + " --frame 0 -o ", "sound/music.aac", fixed},
        {"frame " + sound + " --frame 0 -o ", "sound/assets/clip_ze50.mp4", named},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments + quoted(files.path(c.output));
        SCOPED_TRACE(arguments);
        const std::string before = files.read(c.output);
        EXPECT_EQ(runHost(arguments, logs), 1) << logs.read("stderr");
        const std::string err = logs.read("stderr");
        EXPECT_NE(err.find(files.path(c.output)), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_TRUE(files.read(c.output) == before) << c.output << " changed";
    }
    files.write("overlay/animation.json", "[]");
    EXPECT_EQ(runHost("frame " + overlay + " --frame 0 -o " +
                          quoted(files.path("overlay/animation.json")),
                      logs),
              0)
        << logs.read("stderr");
}

// The template's folder mounted a second time: its files are the template's by that path too,
// and a new name there is written. The host runs in a mount namespace of its own; the test is
// skipped where one cannot be made.
TEST(HostInputs, ASecondMountOfTheTemplateFolderIsTheTemplate) {
    CodecScratch files, logs;
    fs::copy(kExamples + "/ze2-sound", files.path("tpl"), fs::copy_options::recursive);
    fs::create_directory(files.path("mnt"));
    const std::string mount =
        "mount --bind " + quoted(files.path("tpl")) + " " + quoted(files.path("mnt"));
    files.write("probe.sh", mount + "\n");
    if (std::system(
            ("unshare -rm sh " + quoted(files.path("probe.sh")) + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no mount namespace with a bind mount here";
    const std::string tpl = quoted(files.path("tpl"));
    const struct {
        std::string arguments;
        std::string output;  // below mnt/
        int code;
    } cases[] = {
        {"frame " + tpl + " --frame 0 -o ", "ze.json", 1},
        {"edit " + tpl + " --frame 0 -o ", "assets/clip.mp4", 1},
        {"render " + tpl + " -o ", "assets/clip.mp4", 1},
        {"frame " + tpl + " --frame 0 -o ", "frame.png", 0},
        {"frame " + tpl + " --frame 0 -o ", "frame.png", 0},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments + quoted(files.path("mnt/" + c.output));
        SCOPED_TRACE(arguments);
        const std::string before = files.read("tpl/" + c.output);
        files.write("run.sh", mount + " && exec " + quoted(TOLVANE_HOST_PATH) + " " + arguments +
                                  " >" + quoted(logs.path("stdout")) + " 2>" +
                                  quoted(logs.path("stderr")) + "\n");
        const int status = std::system(("unshare -rm sh " + quoted(files.path("run.sh"))).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << logs.read("stderr");
        if (c.code == 0) continue;
        EXPECT_NE(logs.read("stderr").find("it was left as it is"), std::string::npos)
            << logs.read("stderr");
        EXPECT_TRUE(files.read("tpl/" + c.output) == before) << c.output << " changed";
    }
    EXPECT_TRUE(files.exists("tpl/frame.png"));
}

// A description far larger than a few megabytes is read to its end for the names it gives: an
// existing output or unrelated file in the folder is written, a file named after the padding is
// kept.
TEST(HostInputs, ALargeDescriptionIsReadForItsNames) {
    CodecScratch files, logs;
    fs::copy(kExamples + "/bodymovin-basic", files.path("tpl"), fs::copy_options::recursive);
    std::string description = files.read("tpl/data.json");
    const size_t end = description.rfind('}');
    ASSERT_NE(end, std::string::npos);
    description.insert(end, std::string(size_t{17} << 20, ' ') + R"(, "notes": "notes.txt")");
    files.write("tpl/data.json", description);
    files.write("tpl/notes.txt", "kept");
    files.write("tpl/other.txt", "replaced");
    const std::string frame = "frame " + quoted(files.path("tpl")) + " --frame 0 -o ";
    for (const char* output : {"tpl/out.png", "tpl/out.png", "tpl/other.txt"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(runHost(frame + quoted(files.path(output)), logs), 0) << logs.read("stderr");
    }
    EXPECT_EQ(runHost(frame + quoted(files.path("tpl/notes.txt")), logs), 1);
    EXPECT_NE(logs.read("stderr").find("has the name of a file the template"), std::string::npos)
        << logs.read("stderr");
    EXPECT_EQ(files.read("tpl/notes.txt"), "kept");
}
