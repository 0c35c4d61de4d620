// Pins the track manager's mixed output to the values it produced before the mixing path was
// reworked for speed: a hash of every output float's bits over a few seconds of a scene, so any
// change of a single sample shows. One scene plays everything at speed and pitch 1 (a looped
// track with fades, a 48 kHz track through the resampler, a volume range); the other adds tracks
// at other speeds and pitches (through the sonic library). Both seek once in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Audio/AudioTrackManager.h"
#include "AudioTestFileWriter.h"

using namespace Tolvane::Audio;
using AudioTestFiles::FileFormat;

namespace {

constexpr int kBlock = 1470;

std::string sineFile(const std::string& name, int rate, double frequency, double seconds) {
    FileFormat format;
    format.sampleRate = rate;
    return AudioTestFiles::cachedFile(
        name, format, static_cast<int64_t>(rate * seconds), [=](int channel, int64_t i) {
            const double phase = 2 * M_PI * frequency * static_cast<double>(i) / rate;
            return static_cast<float>(0.3 * std::sin(phase + channel * 0.5));
        });
}

struct PinTrack {
    const char* file;
    int rate;
    double frequency;
    double fileSeconds;
    float startTime;
    float inPoint;
    float outPoint;
    bool loop;
    float gain;
    float fadeIn;
    float fadeOut;
    float speed;
    float pitch;
    // A volume range from 1 s to 1.5 s at this volume; 0 for none.
    float rangeVolume;
};

struct PinScene {
    const char* name;
    std::vector<PinTrack> tracks;
    uint64_t expectedHash;
};

// FNV-1a over the bytes of the floats.
void hashFloats(uint64_t& hash, const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
}

uint64_t mixHash(const PinScene& scene) {
    AudioTrackManager manager;
    for (const PinTrack& track : scene.tracks) {
        AudioTrackInfo info;
        info.path = sineFile(track.file, track.rate, track.frequency, track.fileSeconds);
        info.startTime = track.startTime;
        info.inPoint = track.inPoint;
        info.outPoint = track.outPoint;
        info.loop = track.loop;
        info.gain = track.gain;
        info.fadeInTime = track.fadeIn;
        info.fadeOutTime = track.fadeOut;
        info.speed = track.speed;
        info.pitch = track.pitch;
        const std::string id = manager.addTrack(info);
        EXPECT_FALSE(id.empty()) << track.file;
        if (track.rangeVolume > 0) manager.setTrackVolumeRange(id, 1.0f, 1.5f, track.rangeVolume);
    }
    manager.setTotalLength(6.0f);
    manager.prepareToPlay(kBlock, 44100.0);
    manager.setPosition(0);
    manager.start();

    uint64_t hash = 14695981039346656037ull;
    float peak = 0;
    AudioBuffer<float> buffer(2, kBlock);
    for (int b = 0; b < 120; ++b) {
        // One jump back in the middle: every stage is repositioned and flushed.
        if (b == 80) manager.setPosition(0.75f);
        manager.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, kBlock));
        hashFloats(hash, buffer.getReadPointer(0), kBlock);
        hashFloats(hash, buffer.getReadPointer(1), kBlock);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                peak = std::max(peak, std::fabs(buffer.getReadPointer(c)[i]));
    }
    // A scene that fell silent would pin nothing.
    EXPECT_GT(peak, 0.3f) << "the scene is near silent";
    return hash;
}

TEST(MixOutputPin, ScenesMixToTheSameSamplesAsBefore) {
    const PinTrack looped = {"pin-a.wav", 44100, 220.0, 1.0,  0.0f, 0.25f, 0.0f,
                             true,        0.9f,  0.5f,  0.5f, 1.0f, 1.0f,  0.0f};
    const PinTrack resampled = {"pin-b.wav", 48000, 330.0, 3.0,   0.5f, 0.5f, 3.5f,
                                false,       0.7f,  0.0f,  0.25f, 1.0f, 1.0f, 0.25f};
    const PinTrack faster = {"pin-c.wav", 44100, 440.0, 3.0,  0.2f, 0.2f, 0.0f,
                             true,        0.8f,  0.3f,  0.0f, 1.5f, 1.0f, 0.0f};
    const PinTrack lower = {"pin-d.wav", 44100, 550.0, 2.0,  1.0f, 1.0f, 3.0f,
                            false,       0.6f,  0.0f,  0.0f, 1.0f, 0.8f, 0.5f};
    const PinTrack slower = {"pin-e.wav", 48000, 660.0, 2.0,  0.0f,  0.0f,  0.0f,
                             true,        0.5f,  0.0f,  0.0f, 0.75f, 1.25f, 0.0f};
    const PinScene scenes[] = {
        {"speed and pitch 1", {looped, resampled}, 0x949166c6b86500d4ull},
        {"other speeds and pitches", {looped, faster, lower, slower}, 0x87fe089d3e902b14ull},
    };
    for (const PinScene& scene : scenes) {
        const uint64_t hash = mixHash(scene);
        EXPECT_EQ(hash, scene.expectedHash) << scene.name << ": 0x" << std::hex << hash;
    }
}

}  // namespace
