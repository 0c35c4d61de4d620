/*
 * Checks the per-process scratch folder: where it is created, its permissions, its removal at exit
 * and the names accepted inside it. Removal at exit can't be seen from within the process that
 * owns the folder, so the first test starts this same program again as a child with a chosen
 * TMPDIR. The child checks its own folder and prints the path; the parent parses that output and
 * looks at the disk once the child is done. The second test works on this process's own folder.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;

namespace {
// Set in the child's environment only; its presence makes the child register the extra test.
constexpr const char* kChildFlag = "TOLVANE_TEMPDIR_CHILD";

// Runs TempDirectoryChild.ReportFolder in a fresh process of this program with TMPDIR set (or
// unset) and returns its output.
std::string runChild(const char* tmpdir) {
    std::string command =
        tmpdir ? std::string("env TMPDIR='") + tmpdir + "' " : std::string("env -u TMPDIR ");
    command += std::string(kChildFlag) + "=1 ";
    // getpid() is evaluated here, so the path names this test program; /proc/self/exe would name
    // whichever process in the shell command resolves it.
    command += "/proc/" + std::to_string(getpid()) +
               "/exe --gtest_filter=TempDirectoryChild.ReportFolder 2>&1";
    return MediaTest::runCommand(command);
}

std::string reportedFolder(const std::string& output) {
    const size_t at = output.find("FOLDER=");
    if (at == std::string::npos) return std::string();
    // 7 is the length of "FOLDER="; the path runs up to the line's end.
    return output.substr(at + 7, output.find('\n', at) - at - 7);
}

// The child's half of TempDirectory.PrivateFolderUnderTmpdirRemovedAtExit: checks the folder
// this process got and prints it.
class ReportFolderChild : public testing::Test {
public:
    // Failures here reach the parent only through the printed test result.
    void TestBody() override {
        const std::string& dir = TempDirectory::path();
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_FALSE(TempDirectory::createUniqueFile("x", ".mp4").empty());
        std::printf("FOLDER=%s\n", dir.c_str());
    }
};

// Registered only in a child process, so test listings (and ctest) never see it.
[[maybe_unused]] const bool kChildRegistered =
    std::getenv(kChildFlag) != nullptr &&
    testing::RegisterTest("TempDirectoryChild", "ReportFolder", nullptr, nullptr, __FILE__,
                          __LINE__, [] { return new ReportFolderChild; }) != nullptr;
}  // namespace

TEST(TempDirectory, PrivateFolderUnderTmpdirRemovedAtExit) {
    char pattern[] = "/tmp/tolvane-test-parent-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string parent = pattern;
    // Only an existing absolute folder is used; an unset, relative or missing TMPDIR falls back to
    // /tmp.
    const struct {
        const char* tmpdir;
        std::string expectedParent;
    } cases[] = {{parent.c_str(), parent},
                 {nullptr, "/tmp"},
                 {"relative/dir", "/tmp"},
                 {"/no/such/dir", "/tmp"}};
    for (const auto& c : cases) {
        const std::string output = runChild(c.tmpdir);
        // A filter that matched no test would also exit normally, so the count of 1 proves the
        // child's test ran.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        const std::string folder = reportedFolder(output);
        EXPECT_EQ(folder.rfind(c.expectedParent + "/tolvane-", 0), 0u) << output;
        EXPECT_FALSE(folder.empty() || MediaTest::fileExists(folder)) << "left behind: " << folder;
    }
    // rmdir removes only an empty folder, so this relies on the child having cleaned up.
    rmdir(parent.c_str());
}

TEST(TempDirectory, ScratchNamesStayInside) {
    const std::string& dir = TempDirectory::path();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(TempDirectory::filePath("temp_video.mp4"), dir + "/temp_video.mp4");
    EXPECT_EQ(TempDirectory::filePath("temp_video.mp4"), TempDirectory::filePath("temp_video.mp4"));
    // Names that are empty, refer to a folder or contain a slash give an empty path.
    for (const char* bad : {"", ".", "..", "../x.mp4", "a/b.mp4", "/etc/passwd"})
        EXPECT_EQ(TempDirectory::filePath(bad), "") << bad;

    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const std::string path = TempDirectory::createUniqueFile("temp_video", ".mp4");
        ASSERT_EQ(path.rfind(dir + "/temp_video", 0), 0u);
        EXPECT_EQ(path.substr(path.size() - 4), ".mp4");
        EXPECT_TRUE(MediaTest::fileExists(path));
        names.insert(path);
    }
    // The set drops duplicates, so 20 entries mean 20 different names.
    EXPECT_EQ(names.size(), 20u);
    // Gone again, or the tests that look for left-over intermediates in the folder find these.
    for (const std::string& path : names) unlink(path.c_str());
    EXPECT_EQ(TempDirectory::createUniqueFile("a/", ".mp4"), "");
}
