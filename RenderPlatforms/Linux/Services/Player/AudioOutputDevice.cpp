/*
 * Plays a source's float samples through an SDL playback device. open() sets the source, the
 * channel count and the scratch buffer before it creates the device, because the audio thread
 * reads them without a lock. Once started, SDL's thread runs callback(), which pulls each block
 * from the source into mFloats and converts it into SDL's own buffer. close() undoes whatever part
 * of open() was reached, so it also serves as the cleanup after a failed open.
 */
#include "RenderPlatforms/Linux/Services/Player/AudioOutputDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Foundation/AllocationFailure.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Player/SDLLibrary.h"

namespace Tolvane::Core {

AudioOutputDevice::~AudioOutputDevice() { close(); }

bool AudioOutputDevice::open(AudioOutputSource* source, int sampleRate, int channels,
                             int blockFrames) {
    // This runs before the arguments are checked, so even a refused call ends the playback that
    // was open.
    close();
    if (source == nullptr || sampleRate <= 0 || channels < 1 || channels > 8 || blockFrames < 1) {
        ZELogError("AudioOutputDevice: unusable format (%d Hz, %d channels, %d frames)", sampleRate,
                   channels, blockFrames);
        return false;
    }
    if (!SDLLibrary::load()) return false;
    if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ZELogError("AudioOutputDevice: no audio driver: %s", sdl().SDL_GetError());
        return false;
    }
    mSubsystem = true;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    // The field is 16 bits wide: an uncapped 65536 would wrap to 0.
    wanted.samples = static_cast<Uint16>(std::min(blockFrames, 32768));
    wanted.callback = &AudioOutputDevice::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    mSource = source;
    mChannels = channels;
    // The buffer is sized for the largest block SDL may ask before the device exists.
    mFloats.assign(static_cast<size_t>(65536) * static_cast<size_t>(channels), 0.0f);
    // The last 0 allows SDL no change of format, so it converts for the hardware itself and the
    // callback can count on 16-bit samples and the requested channel count.
    mDevice = sdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (mDevice == 0) {
        ZELogError("AudioOutputDevice: cannot open the playback device: %s", sdl().SDL_GetError());
        close();
        return false;
    }
    mBlockFrames = obtained.samples;
    ZELogInfo("AudioOutputDevice: %s, %d Hz, %d channels, %d frames per block",
              sdl().SDL_GetCurrentAudioDriver(), obtained.freq, obtained.channels,
              obtained.samples);
    return true;
}

bool AudioOutputDevice::start() {
    if (mDevice == 0) return false;
    sdl().SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

bool AudioOutputDevice::pause() {
    if (mDevice == 0) return false;
    sdl().SDL_PauseAudioDevice(mDevice, 1);
    return true;
}

void AudioOutputDevice::close() {
    // SDL_CloseAudioDevice waits for a running callback and joins the audio thread.
    if (mDevice != 0) sdl().SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
    // SDL counts the inits of a subsystem; the flag pairs one quit with each successful init, even
    // when close() runs twice.
    if (mSubsystem) sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mSubsystem = false;
    mSource = nullptr;
    mBlockFrames = 0;
}

void AudioOutputDevice::convertToInt16(const float* samples, int16_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        float scaled = std::nearbyint(samples[i] * 32767.0f);
        // A NaN would pass through clamp, and casting it to an integer is undefined.
        if (std::isnan(scaled)) scaled = 0.0f;
        out[i] = static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}

void AudioOutputDevice::callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<AudioOutputDevice*>(user);
    const int channels = self->mChannels;
    const int bytesPerFrame = channels * static_cast<int>(sizeof(int16_t));
    int frames = length / bytesPerFrame;
    auto* out = reinterpret_cast<int16_t*>(stream);
    // In frames: 65536 for any channel count. A stereo request of 4096 bytes is 1024 frames of 4
    // bytes and takes one pass; a request beyond the capacity is split over several passes of the
    // loop.
    const int capacity = static_cast<int>(self->mFloats.size()) / channels;
    while (frames > 0) {
        const int n = std::min(frames, capacity);
        // SDL's thread cannot carry an exception: a block whose mix ran out of memory (or threw
        // otherwise) plays as silence, and playing goes on with the next.
        std::string why;
        if (!RunCatchingFailure(
                [self, n, channels] {
                    self->mSource->renderAudio(self->mFloats.data(), n, channels);
                },
                why)) {
            // The source may have filled part of the block before it failed, so the whole block is
            // cleared.
            std::fill(self->mFloats.begin(), self->mFloats.begin() + n * channels, 0.0f);
            ZELogError("AudioOutputDevice: a block of sound is played as silence: %s", why.c_str());
        }
        convertToInt16(self->mFloats.data(), out, n * channels);
        out += n * channels;
        frames -= n;
    }
}

}  // namespace Tolvane::Core
