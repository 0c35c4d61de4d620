#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"
#include "support/CodecScratch.h"

namespace {

using Tolvane::Core::StagedFile;
using TolvaneTest::CodecScratch;

// An existing destination that is not a regular file is refused before anything is created.
TEST(StagedFile, RefusesDestinationsThatAreNotRegularFiles) {
    CodecScratch scratch;
    ASSERT_EQ(mkfifo(scratch.path("pipe.mp4").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(scratch.path("folder.mp4").c_str(), 0700), 0);
    for (const char* name : {"pipe.mp4", "folder.mp4"}) {
        SCOPED_TRACE(name);
        StagedFile file;
        EXPECT_FALSE(file.begin(scratch.path(name)));
        EXPECT_TRUE(file.stagingPath().empty());
    }
    StagedFile regular;
    scratch.write("old.mp4", "old");
    ASSERT_TRUE(regular.begin(scratch.path("old.mp4")));
    // Replaced by a pipe while writing: the commit refuses and the staging file goes.
    ASSERT_EQ(std::remove(scratch.path("old.mp4").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.path("old.mp4").c_str(), 0600), 0);
    EXPECT_FALSE(regular.commit());
    struct stat status {};
    ASSERT_EQ(lstat(scratch.path("old.mp4").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(scratch.listing(), "folder.mp4 old.mp4 pipe.mp4");
}

// The staging name has a bounded length: the longest valid destination name still stages, and a
// short extension is kept.
TEST(StagedFile, StagesLongNamesUnderAShortName) {
    CodecScratch scratch;
    for (const std::string& name :
         {std::string(251, 'v') + ".mp4", std::string(255, 'v'), "a." + std::string(253, 'x')}) {
        SCOPED_TRACE(name.size());
        StagedFile file;
        ASSERT_TRUE(file.begin(scratch.path(name)));
        const std::string staging = file.stagingPath().substr(scratch.folder().size() + 1);
        EXPECT_LE(staging.size(), 80u) << staging;
        EXPECT_EQ(staging.rfind(".tolvane-stage-", 0), 0u) << staging;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".mp4") {
            EXPECT_EQ(staging.substr(staging.size() - 4), ".mp4");
        }
        ASSERT_TRUE(file.commit());
        EXPECT_TRUE(scratch.exists(name));
    }
}

}  // namespace
