#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"

#include <algorithm>
#include <cmath>

#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"

namespace Tolvane::Core {

namespace {
// The store is sized up front for at most this long a sound; longer ones grow as they go.
constexpr double kMaxReservedSeconds = 3600;
}  // namespace

void ReversedSound::clear() {
    mSamples.clear();
    mBlocks.clear();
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
    if (std::isfinite(expectedSeconds) && expectedSeconds > 0) {
        const double seconds = std::min(expectedSeconds, kMaxReservedSeconds);
        mSamples.reserve(static_cast<size_t>(std::ceil(seconds * kSampleRate)) * kChannels);
    }
    SampleBuffer block;
    while (reader.readNext(block)) {
        if (cancelled.load()) {
            mError = "cancelled";
            return false;
        }
        appendBlock(reinterpret_cast<const float*>(block.pcm.data()), block.frameCount);
    }
    return true;
}

}  // namespace Tolvane::Core
