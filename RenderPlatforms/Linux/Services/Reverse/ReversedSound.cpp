#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/AllocationFailure.h"
#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"

namespace Tolvane::Core {

namespace {
// The store is sized up front for at most this long a sound; longer ones grow as they go.
constexpr double kMaxReservedSeconds = 3600;
}  // namespace

void ReversedSound::clear() {
    // Given back, not kept: a sound that did not fit is dropped to free its memory.
    std::vector<float>().swap(mSamples);
    std::vector<Block>().swap(mBlocks);
    mTotalFrames = 0;
    mError.clear();
}

void ReversedSound::appendBlock(const float* interleaved, int frameCount) {
    if (frameCount <= 0) return;
    const size_t offset = mSamples.size() / kChannels;
    mSamples.insert(mSamples.end(), interleaved,
                    interleaved + static_cast<size_t>(frameCount) * kChannels);
    mBlocks.push_back(Block{offset, frameCount});
    mTotalFrames += frameCount;
}

bool ReversedSound::read(const std::string& path, const std::atomic<bool>& cancelled,
                         double expectedSeconds) {
    clear();
    AudioFormat format;
    format.sampleRate = kSampleRate;
    format.channels = kChannels;
    format.sampleFormat = AudioSampleFormat::Float32;
    AudioReader reader;
    if (!reader.open(path, format)) {
        mError = "cannot read the sound of " + path;
        return false;
    }
    // The sound is held in memory: where the process may map no more, the read fails (and the
    // output goes without sound) instead of the allocation ending the process.
    bool stopped = false;
    std::string why;
    const bool held = RunCatchingFailure(
        [&] {
            if (std::isfinite(expectedSeconds) && expectedSeconds > 0) {
                const double seconds = std::min(expectedSeconds, kMaxReservedSeconds);
                mSamples.reserve(static_cast<size_t>(std::ceil(seconds * kSampleRate)) * kChannels);
            }
            SampleBuffer block;
            while (reader.readNext(block)) {
                if (cancelled.load()) {
                    stopped = true;
                    return;
                }
                appendBlock(reinterpret_cast<const float*>(block.pcm.data()), block.frameCount);
            }
        },
        why);
    if (held && !stopped) return true;
    clear();
    mError = stopped ? "cancelled" : "cannot hold the sound of " + path + ": " + why;
    return false;
}

}  // namespace Tolvane::Core
