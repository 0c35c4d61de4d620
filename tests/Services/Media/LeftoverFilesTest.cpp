#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "RenderPlatforms/Linux/Services/Media/LeftoverFiles.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"
#include "support/CodecScratch.h"

namespace {

using Tolvane::Core::LeftoverFiles;
using Tolvane::Core::StagedFile;
using TolvaneTest::CodecScratch;

// The id of a process that has ended and been reaped.
pid_t goneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

std::string id(pid_t process) { return std::to_string(process); }

TEST(LeftoverFiles, ReadsTheProcessIdOnlyFromNamesOfTheExpectedForm) {
    const std::string stage = LeftoverFiles::kStagingPrefix;
    const struct {
        std::string name;
        pid_t owner;
    } cases[] = {
        {stage + "1234-abcdef", 1234},
        {stage + "7-", 7},
        {stage + "1234", 0},             // no "-" after the digits
        {stage + "-1234-abc", 0},        // no digits
        {stage + "12a4-abc", 0},         // not only digits
        {stage + "0-abc", 0},            // no process 0
        {stage + "99999999999-abc", 0},  // too long for a process id
        {"x" + stage + "1234-abc", 0},   // prefix not at the start
        {"tolvane-codec-Xy12ab", 0},     // test scratch folders are not temporary folders
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeftoverFiles::ownerProcess(c.name, stage), c.owner) << c.name;
    }
    EXPECT_EQ(
        LeftoverFiles::ownerProcess("tolvane-tmp-42-Ab12Cd", LeftoverFiles::kTemporaryFolderPrefix),
        42);
}

TEST(LeftoverFiles, TellsRunningProcessesFromGoneOnes) {
    EXPECT_FALSE(LeftoverFiles::processGone(getpid()));
    EXPECT_FALSE(LeftoverFiles::processGone(getppid()));
    EXPECT_FALSE(LeftoverFiles::processGone(1));  // init: another user's or ours, it runs
    EXPECT_TRUE(LeftoverFiles::processGone(goneProcess()));
    EXPECT_FALSE(LeftoverFiles::processGone(0));
}

// Only this user's regular staging files of gone processes go; links, folders, other names
// and files of running processes stay.
TEST(LeftoverFiles, RemovesOnlyStagingFilesOfGoneProcesses) {
    CodecScratch scratch;
    const std::string stage = LeftoverFiles::kStagingPrefix;
    const std::string gone = id(goneProcess());
    scratch.write(stage + gone + "-aaaa.part.mp4", "left by a killed writer");
    scratch.write(stage + id(getpid()) + "-bbbb.part.mp4", "ours");
    scratch.write(stage + id(getppid()) + "-cccc", "a running process's");
    scratch.write("keep.txt", "the link's target");
    ASSERT_EQ(
        symlink(scratch.path("keep.txt").c_str(), scratch.path(stage + gone + "-link").c_str()), 0);
    ASSERT_EQ(mkdir(scratch.path(stage + gone + "-folder").c_str(), 0700), 0);
    scratch.write(stage + "notanid-dddd", "other");

    EXPECT_EQ(LeftoverFiles::removeStagingFiles(scratch.folder()), 1);
    EXPECT_FALSE(scratch.exists(stage + gone + "-aaaa.part.mp4"));
    for (const std::string& kept :
         {stage + id(getpid()) + "-bbbb.part.mp4", stage + id(getppid()) + "-cccc",
          stage + gone + "-link", stage + gone + "-folder", stage + "notanid-dddd",
          std::string("keep.txt")}) {
        struct stat status {};
        EXPECT_EQ(lstat(scratch.path(kept).c_str(), &status), 0) << kept;
    }
    EXPECT_EQ(scratch.read("keep.txt"), "the link's target");
    EXPECT_EQ(LeftoverFiles::removeStagingFiles(scratch.path("missing")), 0);
}

// A killed process's temporary folder goes with its contents; a file of that name, another
// process's folder and other folders stay.
TEST(LeftoverFiles, RemovesTemporaryFoldersOfGoneProcesses) {
    CodecScratch scratch;
    const std::string prefix = LeftoverFiles::kTemporaryFolderPrefix;
    const std::string gone = id(goneProcess());
    ASSERT_EQ(mkdir(scratch.path(prefix + gone + "-Ab12Cd").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(scratch.path(prefix + gone + "-Ab12Cd/tlze_tmp").c_str(), 0700), 0);
    scratch.write(prefix + gone + "-Ab12Cd/tlze_tmp/temp_video.mp4", "15 MB in real life");
    scratch.write(prefix + gone + "-file", "not a folder");
    ASSERT_EQ(mkdir(scratch.path(prefix + id(getppid()) + "-Ef34Gh").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(scratch.path("tolvane-codec-Ij56Kl").c_str(), 0700), 0);

    EXPECT_EQ(LeftoverFiles::removeTemporaryFolders(scratch.folder()), 1);
    EXPECT_FALSE(scratch.exists(prefix + gone + "-Ab12Cd"));
    for (const std::string& kept : {prefix + id(getppid()) + "-Ef34Gh", prefix + gone + "-file",
                                    std::string("tolvane-codec-Ij56Kl")}) {
        EXPECT_TRUE(scratch.exists(kept)) << kept;
    }
}

// A new staged write sweeps its folder first, so a killed writer's hidden file does not stay.
TEST(LeftoverFiles, StagedFileSweepsItsFolder) {
    CodecScratch scratch;
    const std::string leftover =
        std::string(LeftoverFiles::kStagingPrefix) + id(goneProcess()) + "-0123.part.mp4";
    scratch.write(leftover, std::string(4096, 'x'));
    StagedFile file;
    ASSERT_TRUE(file.begin(scratch.path("out.mp4")));
    EXPECT_FALSE(scratch.exists(leftover));
    scratch.write(file.stagingPath().substr(scratch.folder().size() + 1), "done");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(scratch.listing(), "out.mp4");
}

}  // namespace
