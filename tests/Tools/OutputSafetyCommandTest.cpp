// Every file the host writes follows one rule: written under a staging name beside OUT that the
// next run's leftover sweep knows, moved onto OUT only when complete, removed when Ctrl-C,
// SIGTERM or SIGHUP ends the command; something other than a regular file at OUT (a device, a
// named pipe) is refused before any work. Replacement descriptions are read only from regular
// files of bounded size, and compose refuses to write over its own input and fails on a
// watermark or music it cannot read.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/EditingTemplate.h"
#include "support/HostRun.h"
#include "support/ReverseClips.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

const std::string kExample = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic";

bool isPipe(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

TEST(HostOutputs, APipeAtTheOutputIsRefusedByEveryPictureCommand) {
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json", TolvaneTest::editingTemplateText());
    ReverseTest::writeWav(files.path("sound.wav"));
    ASSERT_EQ(mkfifo(files.path("out.png").c_str(), 0600), 0);
    const std::string out = quoted(files.path("out.png"));
    for (const std::string& arguments :
         {"frame " + quoted(kExample) + " --frame 0 -o " + out,
          "edit " + quoted(files.path("tpl")) + " --frame 0 -o " + out, "text hello -o " + out,
          "waveform " + quoted(files.path("sound.wav")) + " -o " + out}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(runHost(arguments, files), 1) << files.read("stderr");
        EXPECT_NE(files.read("stderr").find("not a regular file"), std::string::npos)
            << files.read("stderr");
        EXPECT_TRUE(isPipe(files.path("out.png")));
        EXPECT_EQ(files.listing(), "out.png sound.wav stderr stdout tpl");
    }
}

// The staging name has a bounded length, so the longest names a folder takes are written.
TEST(HostOutputs, TheLongestFileNamesAreWritten) {
    CodecScratch files;
    const std::string name = std::string(251, 'n') + ".png";
    for (const std::string& arguments :
         {"frame " + quoted(kExample) + " --frame 0 -o " + quoted(files.path(name)),
          "text hello -o " + quoted(files.path(name))}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(runHost(arguments, files), 0) << files.read("stderr");
        EXPECT_TRUE(files.exists(name));
        std::filesystem::remove(files.path(name));
    }
}

// SIGTERM while a picture is made removes its staging file and ends the command with 143.
TEST(HostOutputs, ATerminatedPictureCommandLeavesNothing) {
    CodecScratch files;
    files.write("out.png", "older");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string out = files.path("out.png"), err = files.path("stderr");
        freopen(err.c_str(), "w", stderr);
        execl(TOLVANE_HOST_PATH, "tolvane", "text", "W", "--size", "3000x3000", "--font-size",
              "2000", "-o", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The signal comes once the staging file beside the output shows that the command works.
    auto staging = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(files.folder())) {
            if (entry.path().filename().string().rfind(".tolvane-stage-", 0) == 0) return true;
        }
        return false;
    };
    for (int i = 0; i < 20000 && !staging(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << files.read("stderr");
    EXPECT_EQ(WEXITSTATUS(status), 143) << files.read("stderr");
    EXPECT_EQ(files.listing(), "out.png stderr");
    EXPECT_EQ(files.read("out.png"), "older");
}

// A pipe or a device as the replacement description is refused at once: neither waited on
// nor read to the end.
TEST(HostReplace, OnlyRegularFilesOfBoundedSizeAreRead) {
    CodecScratch files;
    ASSERT_EQ(mkfifo(files.path("pipe.json").c_str(), 0600), 0);
    files.write("large.json", "[" + std::string(17 << 20, ' ') + "]");
    const std::string example = quoted(kExample);
    for (const std::string& replace :
         {files.path("pipe.json"), std::string("/dev/zero"), files.path("large.json")}) {
        for (const std::string& command :
             {"frame " + example + " --frame 0 -o " + quoted(files.path("f.png")),
              "render " + example + " -o " + quoted(files.path("r.mp4")),
              "preview " + example + " --headless --frames 1", "info " + example}) {
            SCOPED_TRACE(command + " --replace " + replace);
            EXPECT_EQ(runHost(command + " --replace " + quoted(replace), files), 1)
                << files.read("stderr");
            EXPECT_NE(files.read("stderr").find("replacement description"), std::string::npos)
                << files.read("stderr");
        }
    }
    EXPECT_FALSE(files.exists("f.png"));
    EXPECT_FALSE(files.exists("r.mp4"));
}

TEST(HostCompose, TheInputItselfAndUnreadableExtrasAreRefused) {
    CodecScratch files;
    ReverseTest::writeClip(files.path("in.mp4"), ReverseTest::evenTimes(3), 3, false);
    const std::string input = files.read("in.mp4");
    ASSERT_EQ(link(files.path("in.mp4").c_str(), files.path("same.mp4").c_str()), 0);
    files.write("note.png", "not a picture");
    files.write("note.mp3", "not a sound");
    const std::string in = quoted(files.path("in.mp4")), out = quoted(files.path("out.mp4"));
    const struct {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"compose " + in + " -o " + in, "is the input "},
        {"compose " + in + " -o " + quoted(files.path("same.mp4")), "is the input "},
        {"compose " + in + " -o " + out + " --watermark " + quoted(files.path("note.png")),
         "cannot read the watermark"},
        {"compose " + in + " -o " + out + " --watermark " + quoted(files.path("none.png")),
         "cannot read the watermark"},
        {"compose " + in + " -o " + out + " --music " + quoted(files.path("note.mp3")),
         "cannot read the music"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(runHost(c.arguments, files), 1) << files.read("stderr");
        EXPECT_NE(files.read("stderr").find(c.message), std::string::npos) << files.read("stderr");
        EXPECT_FALSE(files.exists("out.mp4"));
        EXPECT_EQ(files.read("in.mp4"), input);
    }
}

// Media a template cannot use are named on stderr and listed in the summary.
TEST(HostMissing, SummariesListTheMediaLeftOut) {
    CodecScratch folder, files;
    std::filesystem::copy(kExample, folder.folder(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder.path("assets/photo.png"));
    folder.write("music.mp3", "not a sound");
    const struct {
        std::string arguments;
        std::vector<std::string> missing;
    } cases[] = {
        {"frame " + quoted(folder.folder()) + " --frame 0 -o " + quoted(files.path("f.png")),
         {"photo.png"}},
        {"render " + quoted(folder.folder()) + " --range 0:0.1 -o " + quoted(files.path("r.mp4")),
         {"photo.png", "music.mp3"}},
        {"frame " + quoted(kExample) + " --frame 0 -o " + quoted(files.path("f.png")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(runHost(c.arguments, files), 0) << files.read("stderr");
        Tolvane::Core::JsonDocument summary;
        summary.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(summary.IsObject() && summary.HasMember("missing") &&
                    summary["missing"].IsArray())
            << files.read("stdout");
        std::vector<std::string> listed;
        for (const auto& name : summary["missing"].GetArray()) listed.push_back(name.GetString());
        EXPECT_EQ(listed, c.missing);
        const std::string err = files.read("stderr");
        EXPECT_EQ(err.find("left out, cannot be used") != std::string::npos, !c.missing.empty())
            << err;
    }
}

}  // namespace
