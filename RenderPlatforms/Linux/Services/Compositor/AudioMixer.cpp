/*
 * Renders several sound sources into one stereo track, window by window. Adding a source opens a
 * reader for each track to mix and fixes the output samples it covers; mixing then pulls decoded
 * blocks from those readers on demand, scales and sums what falls inside the window, and drops it.
 * Nothing is rewound, so a source must be added before the windows that cover it, and a window
 * cannot be mixed twice.
 */
#include "RenderPlatforms/Linux/Services/Compositor/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {

namespace {

AudioFormat mixFormat() {
    AudioFormat format;
    format.sampleRate = AudioMixer::kSampleRate;
    format.channels = AudioMixer::kChannels;
    format.sampleFormat = AudioSampleFormat::Float32;
    return format;
}

}  // namespace

// One sound track being mixed. pendingStart and pendingOffset advance together, so pendingStart is
// the output sample of the first frame not yet consumed.
struct AudioMixer::Stream {
    AudioReader reader;
    float volume = 1.0f;
    int64_t begin = 0;  // output sample of the source's first sample
    int64_t end = 0;    // output sample after its last
    // Decoded samples not yet mixed; pending[0] is output sample pendingStart.
    std::vector<float> pending;
    size_t pendingOffset = 0;  // frames of pending already consumed
    int64_t pendingStart = 0;
    bool finished = false;  // the file has no more samples
    SampleBuffer block;

    size_t framesHeld() const { return pending.size() / kChannels - pendingOffset; }
};

AudioMixer::AudioMixer() = default;
// Defaulted here, where Stream is complete: the header only declares it, and destroying the
// unique_ptr elements needs its definition.
AudioMixer::~AudioMixer() = default;

bool AudioMixer::canMix(const std::string& path) {
    AudioReader reader;
    if (reader.open(path, mixFormat(), 0)) return true;
    TLCommon::printLog("TLVideoCompositor: no readable sound in " + path, 4);
    return false;
}

bool AudioMixer::addSource(const Source& source) {
    if (source.track != kEveryTrack) return addTrack(source, source.track, nullptr);
    int count = 0;
    // Track 0 goes first because opening it also tells how many tracks the file has. It alone
    // decides the result; a later track that does not open is left out.
    if (!addTrack(source, 0, &count)) return false;
    if (count > kMaxTracksPerFile) {
        TLCommon::printLog("TLVideoCompositor: only the first " +
                               std::to_string(kMaxTracksPerFile) + " sound tracks of " +
                               source.path + " are mixed",
                           4);
        count = kMaxTracksPerFile;
    }
    for (int track = 1; track < count; ++track) addTrack(source, track, nullptr);
    return true;
}

bool AudioMixer::addTrack(const Source& source, int track, int* trackCount) {
    auto stream = std::make_unique<Stream>();
    if (!stream->reader.open(source.path, mixFormat(), track)) {
        TLCommon::printLog("TLVideoCompositor: no sound in " + source.path, 4);
        return false;
    }
    if (trackCount != nullptr) *trackCount = stream->reader.info().audioTrackCount;
    const double fileStart = std::max(0.0, source.fileStart.seconds());
    if (fileStart > 0 && !stream->reader.seek(fileStart)) return false;
    stream->volume = source.volume;
    // Start and length are rounded separately to whole samples: 1 s of sound placed at 0.5 s
    // covers 22050 up to, not including, 66150.
    stream->begin = std::llround(std::max(0.0, source.outputStart.seconds()) * kSampleRate);
    stream->end =
        stream->begin + std::llround(std::max(0.0, source.duration.seconds()) * kSampleRate);
    stream->pendingStart = stream->begin;
    if (stream->end <= stream->begin) return false;
    mSources.push_back(std::move(stream));
    return true;
}

void AudioMixer::mix(int64_t firstSample, int count, float* out) {
    std::fill(out, out + size_t(count) * kChannels, 0.0f);
    const int64_t windowEnd = firstSample + count;
    for (auto& holder : mSources) {
        Stream& s = *holder;
        const int64_t from = std::max(firstSample, s.begin);
        const int64_t to = std::min(windowEnd, s.end);
        if (from >= to) continue;
        // Decode until the held samples reach the window's end for this source.
        while (!s.finished && s.pendingStart + int64_t(s.framesHeld()) < to) {
            // Consumed frames are erased just before a decode rather than after each window, which
            // saves moving the rest each time. With blocks of 1152 frames and windows of 1024, the
            // first window leaves 128 held; the second erases 1024 and decodes 1152 more.
            if (s.pendingOffset > 0) {
                s.pending.erase(s.pending.begin(), s.pending.begin() + s.pendingOffset * kChannels);
                s.pendingOffset = 0;
            }
            if (!s.reader.readNext(s.block) || s.block.frameCount <= 0) {
                s.finished = true;
                break;
            }
            const float* samples = reinterpret_cast<const float*>(s.block.pcm.data());
            s.pending.insert(s.pending.end(), samples,
                             samples + size_t(s.block.frameCount) * kChannels);
        }
        const int64_t held = s.pendingStart + int64_t(s.framesHeld());
        // A file that ends early holds less than the window wants; the remainder keeps the zeros
        // filled in above.
        const int64_t stop = std::min(to, held);
        for (int64_t i = from; i < stop; ++i) {
            const float* in =
                s.pending.data() + (s.pendingOffset + size_t(i - s.pendingStart)) * kChannels;
            float* o = out + size_t(i - firstSample) * kChannels;
            o[0] += in[0] * s.volume;
            o[1] += in[1] * s.volume;
        }
        // Drop what lies before the window's end: windows only move forward.
        const int64_t consumed = std::min(windowEnd, held) - s.pendingStart;
        if (consumed > 0) {
            s.pendingOffset += size_t(consumed);
            s.pendingStart += consumed;
        }
    }
    // Limited once, after the whole sum, so the order of the sources does not matter: 0.8 + 0.7 -
    // 0.6 gives 0.9, where limiting at each step would give 0.4.
    for (size_t i = 0; i < size_t(count) * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Tolvane::Core
