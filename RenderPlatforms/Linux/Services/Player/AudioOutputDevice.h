// The sound card of a live preview: an SDL2 playback device that asks its source for blocks of
// interleaved float samples on SDL's audio thread and plays them as signed 16-bit integers
// (rounded, clamped to -32768..32767). Without a sound card, SDL's "dummy" driver (or its "disk"
// driver, which writes the bytes to a file) runs the same code at the same pace
// (SDL_AUDIODRIVER).
//
// Threads: open, start, pause and close from one owning thread; the source is called on SDL's
// audio thread only while the device is open. close() (and the destructor) returns only after the
// last callback has finished, so the source may be destroyed right after it.
#pragma once

#include <cstdint>
#include <vector>

namespace Tolvane::Core {

class AudioOutputSource {
public:
    virtual ~AudioOutputSource() = default;
    // Fills frames x channels interleaved samples; called on the audio thread.
    virtual void renderAudio(float* interleaved, int frames, int channels) = 0;
};

class AudioOutputDevice {
public:
    AudioOutputDevice() = default;
    ~AudioOutputDevice();
    AudioOutputDevice(const AudioOutputDevice&) = delete;
    AudioOutputDevice& operator=(const AudioOutputDevice&) = delete;

    // Opens the default playback device for 16-bit interleaved samples at sampleRate with
    // `channels` channels, asking for blockFrames frames per callback. The device starts paused.
    // False, with a log line, when SDL has no audio driver or refuses the format.
    bool open(AudioOutputSource* source, int sampleRate, int channels, int blockFrames);
    bool isOpen() const { return mDevice != 0; }
    // Starts and pauses the callbacks; false when the device is not open.
    bool start();
    bool pause();
    // Stops the callbacks for good and closes the device.
    void close();

    // The frames per callback the device gave (0 when closed).
    int blockFrames() const { return mBlockFrames; }
    int channels() const { return mChannels; }

    // Converts float samples to 16-bit integers as the device plays them.
    static void convertToInt16(const float* samples, int16_t* out, int count);

private:
    static void callback(void* user, uint8_t* stream, int length);

    AudioOutputSource* mSource = nullptr;
    uint32_t mDevice = 0;
    bool mSubsystem = false;
    int mChannels = 0;
    int mBlockFrames = 0;
    std::vector<float> mFloats;  // sized once on open, used by the audio thread
};

}  // namespace Tolvane::Core
