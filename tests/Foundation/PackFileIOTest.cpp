#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Render/Foundation/Packs/PackFileIO.h"
#include "support/CodecScratch.h"

namespace {

using TolvaneTest::CodecScratch;
namespace PackFileIO = Tolvane::Core::PackFileIO;

// A named pipe or a folder where a file is expected is refused at once (opening a pipe for
// reading would otherwise wait for a writer forever); a regular file is read whole.
TEST(PackFileIO, RefusesWhatIsNotARegularFileWithoutBlocking) {
    CodecScratch scratch;
    ASSERT_EQ(mkfifo(scratch.path("ze.json").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(scratch.path("folder").c_str(), 0700), 0);
    for (const char* name : {"ze.json", "folder", "missing"}) {
        SCOPED_TRACE(name);
        std::string data = "left";
        EXPECT_FALSE(PackFileIO::readWhole(scratch.path(name), data));
        EXPECT_TRUE(data.empty());
        uint64_t length = 7;
        EXPECT_FALSE(PackFileIO::openForReading(scratch.path(name), length));
        EXPECT_EQ(length, 0u);
    }
    scratch.write("config.json", "{\"w\": 1}");
    std::string data;
    ASSERT_TRUE(PackFileIO::readWhole(scratch.path("config.json"), data));
    EXPECT_EQ(data, "{\"w\": 1}");
}

}  // namespace
