/*
 * Opens the WAV file and then the capture device, whose callback appends each block to the file on
 * SDL's thread; stop() ends them in the reverse order, device first. A nonzero mDevice marks an
 * open device, and without one pause() and resume() do nothing.
 */
#include "RenderPlatforms/Linux/Services/Player/MicrophoneCapture.h"

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Player/SDLLibrary.h"

namespace Tolvane::Core {

MicrophoneCapture::~MicrophoneCapture() { stop(); }

bool MicrophoneCapture::start(const std::string& path) {
    // A recording still in progress is completed first, which also balances its SDL_InitSubSystem
    // call.
    stop();
    if (!SDLLibrary::load()) return false;
    if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ZELogWarn("MicrophoneCapture: no audio driver: %s", sdl().SDL_GetError());
        return false;
    }
    mSubsystem = true;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mWav.open(path, kSampleRate, kChannels)) {
            stop();
            return false;
        }
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = 1024;
    wanted.callback = &MicrophoneCapture::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // Reset before the device opens, because the callback adds to it from another thread.
    mFrames = 0;
    // The format asked for is the one delivered: SDL converts whatever the device gives.
    mDevice = sdl().SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (mDevice == 0) {
        ZELogWarn("MicrophoneCapture: no capture device: %s", sdl().SDL_GetError());
        stop();
        return false;
    }
    mPaused = false;
    // SDL opens a device paused; this call lets the callbacks begin.
    sdl().SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

void MicrophoneCapture::pause() {
    if (mDevice == 0) return;
    sdl().SDL_PauseAudioDevice(mDevice, 1);
    mPaused = true;
}

void MicrophoneCapture::resume() {
    if (mDevice == 0) return;
    sdl().SDL_PauseAudioDevice(mDevice, 0);
    mPaused = false;
}

bool MicrophoneCapture::stop() {
    const bool wasRecording = mDevice != 0;
    // Closing waits for a running callback; none runs afterwards.
    if (mDevice != 0) sdl().SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
    mPaused = false;
    bool complete = false;
    {
        // Locked only after the device is closed: closing waits for a running callback, which
        // needs this same mutex, so holding it earlier could deadlock.
        std::lock_guard<std::mutex> lock(mMutex);
        if (mWav.isOpen()) complete = mWav.close();
    }
    if (mSubsystem) sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mSubsystem = false;
    return wasRecording && complete;
}

void MicrophoneCapture::callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<MicrophoneCapture*>(user);
    // A frame is one sample per channel, 4 bytes here: a block of 4096 bytes holds 1024 frames.
    const int frames = length / (kChannels * static_cast<int>(sizeof(int16_t)));
    std::lock_guard<std::mutex> lock(self->mMutex);
    if (self->mWav.append(reinterpret_cast<const int16_t*>(stream), frames))
        self->mFrames += frames;
}

}  // namespace Tolvane::Core
