// The shape of interleaved PCM that the audio reader delivers.
#pragma once

namespace Tolvane::Core {

enum class AudioSampleFormat {
    Float32,  // 32-bit float in [-1, 1]
    Int16,    // signed 16-bit
};

struct AudioFormat {
    // As sampleRate or channels: take the file's own value (at most 8 channels).
    static constexpr int kSourceValue = -1;

    int sampleRate = 44100;
    int channels = 2;
    AudioSampleFormat sampleFormat = AudioSampleFormat::Float32;

    int bytesPerSample() const { return sampleFormat == AudioSampleFormat::Float32 ? 4 : 2; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
};

}  // namespace Tolvane::Core
