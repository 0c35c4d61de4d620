// The microphone through SDL's dummy capture driver (silence at the device's pace): a stopped
// recording is a complete WAV file; without a driver the recorder stays inert.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "RenderPlatforms/Linux/Services/Player/AudioRecord.h"
#include "RenderPlatforms/Linux/Services/Player/MicrophoneCapture.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;

namespace {

// A file that can't be opened yields an empty vector rather than an error, so the tests assert the
// size before they index into the bytes.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// The top byte is widened to unsigned before its shift, because a byte of 128 or more moved up 24
// bits would not fit a signed int. There is no bounds check: at + 3 must lie inside the vector.
// The bytes 0x22 0x56 0 0 give 0x5622, which is 22050.
uint32_t readLE32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(MicrophoneCaptureTest, AStoppedRecordingIsACompleteFile) {
    // SDL picks its driver when the audio subsystem starts, so the variable has to be set before
    // the first start.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TolvaneTest::ScratchFolder scratch("microphone");
    const std::string path = scratch.path() + "/mic.wav";
    MicrophoneCapture capture;
    ASSERT_TRUE(capture.start(path));
    EXPECT_TRUE(capture.isRecording());
    // Gives up after 500 waits of 10 ms, about 5 s. Running out of time is not reported here; the
    // size check on the finished file catches it.
    for (int i = 0; i < 500 && capture.framesWritten() < 2048; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    capture.pause();
    EXPECT_FALSE(capture.isRecording());
    capture.resume();
    ASSERT_TRUE(capture.stop());
    EXPECT_FALSE(capture.stop());  // nothing is recording any more

    const std::vector<uint8_t> bytes = readAll(path);
    // A 44-byte header, then 4 bytes a frame: at least 8236 bytes here.
    ASSERT_GE(bytes.size(), 44u + 2048 * 4);
    // The RIFF length leaves out the 8 bytes of its own tag and length field.
    EXPECT_EQ(readLE32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(readLE32(bytes, 24), 22050u);
    EXPECT_EQ(readLE32(bytes, 40), bytes.size() - 44);
    EXPECT_EQ(static_cast<int64_t>(readLE32(bytes, 40)), capture.framesWritten() * 4);
}

// Destroying a recorder that is capturing closes the device first; the file it leaves is whole.
TEST(MicrophoneCaptureTest, DestroyingARecordingRecorderCompletesItsFile) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TolvaneTest::ScratchFolder scratch("microphone");
    const std::string path = scratch.path() + "/mic.wav";
    {
        // The inner scope makes the destructor run before the file is read back.
        AudioRecord record(path);
        record.startRecord();
        EXPECT_TRUE(record.hasRecorded());
    }
    const std::vector<uint8_t> bytes = readAll(path);
    // No sound is waited for, so a file holding only a header passes too.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(readLE32(bytes, 40), bytes.size() - 44);
}

TEST(MicrophoneCaptureTest, WithoutADriverTheRecorderIsInert) {
    // The last argument replaces the value an earlier test in the same process may have set.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TolvaneTest::ScratchFolder scratch("microphone");
    const std::string path = scratch.path() + "/mic.wav";
    MicrophoneCapture capture;
    EXPECT_FALSE(capture.start(path));
    EXPECT_FALSE(capture.isRecording());
    EXPECT_FALSE(capture.stop());
    AudioRecord record(path);
    // With no capture begun, each later call in the sequence has to be harmless.
    record.startRecord();
    record.pauseRecord();
    record.resumeRecord();
    record.stopRecord();
    EXPECT_FALSE(record.hasRecorded());
}

}  // namespace
