// An output is refused when it is a file the engine resolved for the loaded template, however the
// template composes the file's name and by whatever name the output reaches it (a hard link, a
// symbolic link, a smaller variant beside it): a Bodymovin asset whose name is split between "u"
// and "p" is read as their join, which no single string of the description gives. Such outputs
// are refused once the template is built, with exit code 1, the file left byte for byte as it
// was; outputs the names of the template's folder and texts already decide are refused before the
// template is loaded at all.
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

// Replaces the one occurrence of from in the file name of files by to.
void replaceIn(const CodecScratch& files, const std::string& name, const std::string& from,
               const std::string& to) {
    std::string text = files.read(name);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << name;
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from << " twice in " << name;
    text.replace(at, from.size(), to);
    files.write(name, text);
}

bool stagingLeft(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".tolvane-stage-", 0) == 0) return true;
    }
    return false;
}

// The Bodymovin example with its photo's name split as "images/ph" + "oto.png".
void writeSplitBodymovin(const CodecScratch& files, const std::string& folder) {
    fs::copy(kExamples + "/bodymovin-basic", files.path(folder), fs::copy_options::recursive);
    replaceIn(files, folder + "/data.json", R"("u": "images/", "p": "photo.png")",
              R"("u": "images/ph", "p": "oto.png")");
}

TEST(HostResolvedFiles, ABodymovinAssetSplitBetweenFolderAndNameIsKept) {
    CodecScratch files, logs;
    writeSplitBodymovin(files, "bm");
    const std::string photo = files.read("bm/images/photo.png");
    ASSERT_FALSE(photo.empty());
    const std::string frame = "frame " + quoted(files.path("bm")) + " --frame 0 -o ";
    // The engine reads the photo by the joined name: nothing is missing from the frame.
    ASSERT_EQ(runHost(frame + quoted(files.path("bm/out.png")), logs), 0) << logs.read("stderr");
    EXPECT_NE(logs.read("stdout").find(R"("missing":[])"), std::string::npos)
        << logs.read("stdout");

    EXPECT_EQ(runHost(frame + quoted(files.path("bm/images/photo.png")), logs), 1);
    const std::string err = logs.read("stderr");
    EXPECT_NE(err.find("is " + files.path("bm/images/photo.png") + ", which the template " +
                       files.path("bm") + " reads"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("it was left as it is"), std::string::npos) << err;
    EXPECT_TRUE(files.read("bm/images/photo.png") == photo) << "the photo changed";
    EXPECT_FALSE(stagingLeft(files.folder()));
}

// Names composed in every way a template composes them, and outputs that reach a template file
// by another name, are refused and the file kept. Where only the engine's resolution knows the
// file (the split Bodymovin name) the refusal says the template reads it; the others are refused
// by whichever check meets them first.
TEST(HostResolvedFiles, ComposedNamesAndOtherNamesOfTemplateFilesAreRefused) {
    CodecScratch files, logs;
    writeSplitBodymovin(files, "bm");
    const std::string photo = kExamples + "/ze2-basic/assets/photo.png";
    // A smaller variant of the photo, read in its place at smaller sizes.
    fs::copy(photo, files.path("bm/images/photo_ze50.png"));
    // The photo under other names: inside the folder, beside it, a link to it.
    ASSERT_EQ(
        link(files.path("bm/images/photo.png").c_str(), files.path("bm/images/alias.png").c_str()),
        0);
    ASSERT_EQ(link(files.path("bm/images/photo.png").c_str(), files.path("bm-hard.png").c_str()),
              0);
    ASSERT_EQ(link(files.path("bm/images/photo.png").c_str(), files.path("bm-hard.mp4").c_str()),
              0);
    ASSERT_EQ(symlink(files.path("bm/images/photo.png").c_str(), files.path("bm-link.png").c_str()),
              0);
    fs::create_directory(files.path("dump"));
    ASSERT_EQ(
        link(files.path("bm/images/photo.png").c_str(), files.path("dump/frame-00000.png").c_str()),
        0);

    // ZE2 and ZE1 media in a folder of the asset folder.
    for (const char* format : {"ze2", "ze1"}) {
        const std::string folder = format;
        fs::copy(kExamples + "/" + folder + "-basic", files.path(folder),
                 fs::copy_options::recursive);
        fs::create_directory(files.path(folder + "/assets/sub"));
        fs::rename(files.path(folder + "/assets/photo.png"),
                   files.path(folder + "/assets/sub/photo.png"));
        replaceIn(files, folder + (folder == "ze2" ? "/ze.json" : "/config.json"),
                  R"("name": "photo.png")", R"("name": "sub/photo.png")");
    }
    ASSERT_EQ(
        symlink(files.path("ze2/assets/sub/photo.png").c_str(), files.path("ze2-link.png").c_str()),
        0);
    // A ZE1 data file that names a further file of the folder.
    replaceIn(files, "ze1/datas/photo_transform.json", R"({"p":[-64.0,90,0],"a":[64,48,0],"t":1})",
              R"({"p":[-64.0,90,0],"a":[64,48,0],"t":1,"note":"extra.png"})");
    fs::copy(photo, files.path("ze1/assets/extra.png"));
    // An image sequence in a folder of the asset folder: frames/seq_0.png ... seq_2.png.
    fs::copy(kExamples + "/ze2-basic", files.path("seq"), fs::copy_options::recursive);
    replaceIn(files, "seq/ze.json", R"("name": "photo.png", "size": [128, 96], "fps": 0, "num": 1)",
              R"("name": "frames/seq.png", "size": [128, 96], "fps": 30, "num": 3)");
    fs::create_directory(files.path("seq/assets/frames"));
    for (const char* frame : {"seq_0.png", "seq_1.png", "seq_2.png"})
        fs::copy(photo, files.path(std::string("seq/assets/frames/") + frame));
    ASSERT_EQ(symlink(files.path("seq/assets/frames/seq_2.png").c_str(),
                      files.path("seq-link.png").c_str()),
              0);
    // A replacement record that names its user file by a composed path.
    fs::create_directory(files.path("sub"));
    fs::copy(photo, files.path("user.png"));
    files.write("replace.json", R"([{"main_file": ")" + files.path("sub/../user.png") + R"("}])");

    auto at = [&](const std::string& name) { return quoted(files.path(name)); };
    const std::string bm = at("bm"), ze2 = at("ze2"), ze1 = at("ze1"), seq = at("seq");
    const std::string reads = "which the template ";
    const struct {
        std::string arguments;
        std::string output;  // the name given as the output; empty for --dump
        std::string kept;    // the file it reaches
        std::string why;     // what the refusal must say beside "it was left as it is"
    } cases[] = {
        {"frame " + bm + " --frame 0 -o ", "bm/images/photo_ze50.png", "bm/images/photo_ze50.png",
         reads},
        {"frame " + bm + " --frame 0 -o ", "bm/images/alias.png", "bm/images/photo.png", reads},
        {"frame " + bm + " --frame 0 -o ", "bm-hard.png", "bm/images/photo.png", reads},
        {"frame " + bm + " --frame 0 -o ", "bm-link.png", "bm/images/photo.png", reads},
        {"edit " + bm + " --frame 0 -o ", "bm/images/photo.png", "bm/images/photo.png", reads},
        {"render " + bm + " -o ", "bm-hard.mp4", "bm/images/photo.png", reads},
        {"preview " + bm + " --headless --frames 1 --dump " + at("dump"), "", "bm/images/photo.png",
         reads},
        {"frame " + ze2 + " --frame 0 -o ", "ze2/assets/sub/photo.png", "ze2/assets/sub/photo.png",
         ""},
        {"frame " + ze2 + " --frame 0 -o ", "ze2-link.png", "ze2/assets/sub/photo.png", ""},
        {"frame " + ze1 + " --frame 0 -o ", "ze1/assets/sub/photo.png", "ze1/assets/sub/photo.png",
         ""},
        {"frame " + ze1 + " --frame 0 -o ", "ze1/datas/photo_transform.json",
         "ze1/datas/photo_transform.json", ""},
        {"frame " + ze1 + " --frame 0 -o ", "ze1/assets/extra.png", "ze1/assets/extra.png", ""},
        {"frame " + seq + " --frame 0 -o ", "seq/assets/frames/seq_2.png",
         "seq/assets/frames/seq_2.png", ""},
        {"frame " + seq + " --frame 0 -o ", "seq-link.png", "seq/assets/frames/seq_2.png", ""},
        {"frame " + ze2 + " --frame 0 --replace " + at("replace.json") + " -o ", "user.png",
         "user.png", ""},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments + (c.output.empty() ? "" : " " + at(c.output));
        SCOPED_TRACE(arguments);
        const std::string before = files.read(c.kept);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(runHost(arguments, logs), 1) << logs.read("stderr");
        const std::string err = logs.read("stderr");
        EXPECT_NE(err.find("it was left as it is"), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        // Compared whole, not printed: the files are pictures.
        EXPECT_TRUE(files.read(c.kept) == before) << c.kept << " changed";
        EXPECT_FALSE(stagingLeft(files.folder()));
    }
    EXPECT_TRUE(fs::is_symlink(files.path("bm-link.png")));
    EXPECT_EQ(fs::hard_link_count(files.path("bm/images/photo.png")), 5u);

    // A file of the folder that the template does not read is written as anywhere else.
    fs::copy(photo, files.path("bm/images/other.png"));
    EXPECT_EQ(runHost("frame " + bm + " --frame 0 -o " + at("bm/images/other.png"), logs), 0)
        << logs.read("stderr");
}

// An output that the names of the template's folder and texts already decide is refused before
// the template is loaded: the description's end is not JSON, so loading would fail with its own
// message, yet the refusal comes first and the load never happens.
TEST(HostResolvedFiles, AnOutputTheFolderNamesIsRefusedBeforeTheLoad) {
    CodecScratch files, logs;
    for (const char* example : {"ze2-basic", "ze2-sound"}) {
        fs::copy(kExamples + "/" + example, files.path(example), fs::copy_options::recursive);
        files.write(std::string(example) + "/ze.json",
                    files.read(std::string(example) + "/ze.json") + R"({"broken": )");
    }
    const std::string basic = quoted(files.path("ze2-basic")),
                      sound = quoted(files.path("ze2-sound"));
    // Loading the broken description fails: the command says so when nothing else stops it.
    EXPECT_EQ(runHost("frame " + basic + " --frame 0 -o " + quoted(files.path("new.png")), logs),
              1);
    EXPECT_NE(logs.read("stderr").find("no usable template"), std::string::npos)
        << logs.read("stderr");

    const struct {
        std::string arguments;
        std::string output;
    } cases[] = {
        {"frame " + basic + " --frame 0 -o ", "ze2-basic/assets/photo.png"},
        {"edit " + basic + " --frame 0 -o ", "ze2-basic/assets/photo.png"},
        {"render " + sound + " -o ", "ze2-sound/assets/clip.mp4"},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments + quoted(files.path(c.output));
        SCOPED_TRACE(arguments);
        const std::string before = files.read(c.output);
        EXPECT_EQ(runHost(arguments, logs), 1);
        const std::string err = logs.read("stderr");
        EXPECT_NE(err.find("has the name of a file the template"), std::string::npos) << err;
        EXPECT_EQ(err.find("could not be parsed"), std::string::npos) << err;
        EXPECT_EQ(err.find("no usable template"), std::string::npos) << err;
        EXPECT_EQ(err.find("holds no template"), std::string::npos) << err;
        EXPECT_TRUE(files.read(c.output) == before) << c.output << " changed";
    }
}

}  // namespace
