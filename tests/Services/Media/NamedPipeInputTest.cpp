#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Images/GifByteReader.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "support/CodecScratch.h"

namespace {

using TolvaneTest::CodecScratch;

// A named pipe where a media file, an image or a GIF is expected is refused at once: opening it
// for reading would wait for a writer forever.
TEST(NamedPipeInput, IsRefusedWithoutBlocking) {
    CodecScratch scratch;
    for (const char* name : {"clip.mp4", "music.mp3", "photo.png", "anim.gif"})
        ASSERT_EQ(mkfifo(scratch.path(name).c_str(), 0600), 0) << name;

    for (const char* name : {"clip.mp4", "music.mp3"}) {
        SCOPED_TRACE(name);
        Tolvane::Core::MediaInput input;
        EXPECT_FALSE(input.open(scratch.path(name)));
    }
    std::vector<uint8_t> data;
    EXPECT_FALSE(Tolvane::Core::ReadImageFile(scratch.path("photo.png"), data));
    uint8_t head[16];
    EXPECT_EQ(Tolvane::Core::ReadImageFileHead(scratch.path("photo.png"), head, sizeof head), 0u);
    GifByteReader reader;
    EXPECT_FALSE(reader.open(scratch.path("anim.gif")));

    // A regular file still opens.
    scratch.write("real.gif", "GIF89a");
    EXPECT_TRUE(reader.open(scratch.path("real.gif")));
}

}  // namespace
