#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Audio/AudioSequenceReader.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Sources/GifSourceProvider.h"
#include "Render/Text/FontRegistry.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositorInput.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositorSettings.h"
#include "RenderPlatforms/Linux/Services/Images/GifByteReader.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "support/CodecScratch.h"
#include "tolvane/TLPackFile.h"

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

// The other readers that open a file by name: the GIF decoder (giflib's own open), the pack
// marker check, the description reader, fonts, the compositor's input check and the audio of a
// music sequence. Each refuses a pipe at once.
TEST(NamedPipeInput, EveryReaderRefusesAPipeWithoutBlocking) {
    CodecScratch scratch;
    for (const char* name : {"anim.gif", "packed", "ze.json", "font.ttf", "clip.mp4", "song.mp3"})
        ASSERT_EQ(mkfifo(scratch.path(name).c_str(), 0600), 0) << name;

    Tolvane::Core::GifSourceProvider gif(scratch.path("anim.gif"), true);
    EXPECT_FALSE(gif.isValid());
    EXPECT_FALSE(TLPackFile::hasPackMarker(scratch.path("packed")));
    unsigned char* buffer = nullptr;
    size_t size = 0;
    EXPECT_FALSE(Tolvane::Core::FileManager::readFile(scratch.path("ze.json"), &buffer, &size));
    EXPECT_FALSE(Tolvane::Core::FontRegistry::LoadFontFile(scratch.path("font.ttf"), -1));
    Tolvane::Core::CompositorSettings settings;
    EXPECT_FALSE(Tolvane::Core::CompositorInput::openVideo(settings, scratch.path("clip.mp4")));

    Tolvane::Audio::AudioSequenceData music;
    music.sampleRate = 44100;
    music.numChannels = 1;
    music.items.push_back({1.0, scratch.path("song.mp3")});
    Tolvane::Audio::AudioSequenceReader sequence(music);
    std::vector<int> samples(256, 7);
    int* channels[] = {samples.data()};
    sequence.readSamples(channels, 1, 0, 0, 256);
    EXPECT_EQ(samples, std::vector<int>(256, 0));  // silence where the file cannot be read
}

}  // namespace
