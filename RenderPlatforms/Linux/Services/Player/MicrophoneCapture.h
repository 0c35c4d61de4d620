// Records the microphone into a WAV file: SDL2 capture of signed 16-bit stereo at 22050 Hz,
// written by the capture callback. A stopped recording is a complete file (its header carries
// the real lengths). Without a capture device (or audio driver) start() fails with a warning and
// nothing is recorded.
//
// Threads: start, pause, resume and stop from one owning thread; the callback runs on SDL's
// capture thread until stop() (or the destructor), which closes the device and returns only
// after the last callback has finished, so no callback ever reaches a destroyed recorder.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "RenderPlatforms/Linux/Services/Player/WavFileWriter.h"

namespace Tolvane::Core {

class MicrophoneCapture {
public:
    static constexpr int kSampleRate = 22050;
    static constexpr int kChannels = 2;

    MicrophoneCapture() = default;
    ~MicrophoneCapture();  // stops
    MicrophoneCapture(const MicrophoneCapture&) = delete;
    MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

    // Starts a new file at path (replacing one there). False, with a warning, without a capture
    // device or when the file cannot be written.
    bool start(const std::string& path);
    void pause();
    void resume();
    // Closes the device and completes the file; false when nothing was recording or the file
    // could not be completed.
    bool stop();
    bool isRecording() const { return mDevice != 0 && !mPaused; }
    int64_t framesWritten() const { return mFrames.load(); }

private:
    static void callback(void* user, uint8_t* stream, int length);

    uint32_t mDevice = 0;
    bool mSubsystem = false;
    bool mPaused = false;
    std::mutex mMutex;  // the file, between the callback and stop()
    WavFileWriter mWav;
    std::atomic<int64_t> mFrames{0};
};

}  // namespace Tolvane::Core
