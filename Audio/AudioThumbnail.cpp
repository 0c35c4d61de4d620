/*
 * Keeps a coarse picture of an audio file: per channel, one minimum and maximum for every
 * mSamplesPerThumbSample samples. setDataSource takes the levels from the cache if they are
 * complete and otherwise starts the source; sample blocks given to addBlock are reduced and handed
 * to setLevels, which stores them and advances mNumSamplesFinished. loadFrom and saveTo carry the
 * same data through a stream. Levels are stored and read under mLock, and the listener is called
 * after its release.
 */
#include "Audio/AudioThumbnail.h"

#include <algorithm>
#include <cmath>

#include "Audio/AudioReader.h"
#include "Audio/AudioThumbnailCache.h"
#include "Audio/BufferedInputStream.h"
#include "Audio/InputStream.h"
#include "Audio/LevelDataSource.h"
#include "Audio/OutputStream.h"
#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

AudioThumbnail::AudioThumbnail(int samplesPerThumbSample, AudioThumbnailCache& cache)
    : mCache(cache), mSamplesPerThumbSample(std::max(1, samplesPerThumbSample)) {}

// clear notifies, so a listener that is set runs once more during destruction; what it captured
// must still exist then.
AudioThumbnail::~AudioThumbnail() { clear(); }

void AudioThumbnail::setListener(std::function<void(AudioThumbnail&)> listener) {
    mListener = std::move(listener);
}

void AudioThumbnail::notify() {
    if (mListener) mListener(*this);
}

void AudioThumbnail::clear() {
    // The source can hold a reference to this thumbnail, so it goes before the data and outside
    // the lock.
    mSource.reset();
    {
        ScopedLock lock(mLock);
        mChannels.clear();
        mNumSamplesFinished = 0;
        mTotalSamples = 0;
        mNumChannels = 0;
        mSampleRate = 0;
    }
    notify();
}

// Adds the missing channels and leaves existing ones at their length; callers hold mLock.
void AudioThumbnail::createChannels(int length) {
    while (static_cast<int>(mChannels.size()) < mNumChannels)
        mChannels.push_back(std::make_unique<ThumbData>(length));
}

void AudioThumbnail::reset(int numChannels, double sampleRate, int64_t totalSamples) {
    clear();
    ScopedLock lock(mLock);
    mNumChannels = std::max(0, numChannels);
    mSampleRate = sampleRate;
    mTotalSamples = std::max<int64_t>(0, totalSamples);
    // The extra entry takes the partial tail: 100,000 samples at 512 per entry give 195 + 1.
    createChannels(static_cast<int>(1 + mTotalSamples.load() / mSamplesPerThumbSample));
}

bool AudioThumbnail::setReader(AudioReader* reader, int64_t hash) {
    clear();
    if (reader == nullptr) return false;
    return setDataSource(new LevelDataSource(*this, reader, hash));
}

bool AudioThumbnail::setDataSource(LevelDataSource* source) {
    std::unique_ptr<LevelDataSource> owned(source);
    mNumSamplesFinished = 0;
    // The cache result must be tested first, because an empty thumbnail also passes isFullyLoaded
    // (0 >= 0 - mSamplesPerThumbSample). An incomplete one falls through to the source, which is
    // told how far it got.
    if (mCache.loadThumb(*this, owned->hashCode()) && isFullyLoaded()) {
        mSource = std::move(owned);
        mSource->setKnown(mSampleRate, mNumChannels, mTotalSamples.load(), mNumSamplesFinished);
        notify();
        return mSampleRate > 0 && mTotalSamples.load() > 0;
    }
    mSource = std::move(owned);
    ScopedLock lock(mLock);
    mSource->initialise(mNumSamplesFinished);
    mTotalSamples = mSource->lengthInSamples();
    mSampleRate = mSource->sampleRate();
    mNumChannels = mSource->numChannels();
    createChannels(static_cast<int>(1 + mTotalSamples.load() / mSamplesPerThumbSample));
    return mSampleRate > 0 && mTotalSamples.load() > 0;
}

void AudioThumbnail::addBlock(int64_t startSample, const AudioBuffer<float>& block, int startOffset,
                              int numSamples) {
    const int s = mSamplesPerThumbSample;
    const int64_t first = startSample / s;
    // Rounds the end up: at 512 per entry, 1,200 samples from 1,024 fill entries 2 to 4 with 512,
    // 512 and 176 samples. Entries are cut from the start of the block, so startSample has to be a
    // multiple of the entry size for them to line up.
    const int count = static_cast<int>((startSample + numSamples + s - 1) / s - first);
    if (count <= 0 || numSamples <= 0) return;
    const int channels = std::min(block.getNumChannels(), getNumChannels());
    std::vector<std::vector<MinMaxValue>> levels(static_cast<size_t>(channels));
    std::vector<const MinMaxValue*> pointers(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        std::vector<MinMaxValue>& out = levels[static_cast<size_t>(c)];
        out.resize(static_cast<size_t>(count));
        const float* samples = block.getReadPointer(c) + startOffset;
        for (int j = 0; j < count; ++j) {
            const int from = j * s;
            const int n = std::min(s, numSamples - from);
            Range<float> range{0.0f, 0.0f};
            if (n > 0) {
                const auto [low, high] = std::minmax_element(samples + from, samples + from + n);
                range = {*low, *high};
            }
            out[static_cast<size_t>(j)] = MinMaxValue::fromRange(range);
        }
        pointers[static_cast<size_t>(c)] = out.data();
    }
    // Levels are worked out without the lock, which setLevels then holds while it stores them.
    setLevels(pointers.data(), static_cast<int>(first), channels, count);
}

void AudioThumbnail::setLevels(const MinMaxValue* const* levels, int thumbIndex, int numChans,
                               int count) {
    {
        ScopedLock lock(mLock);
        const int channels = std::min(numChans, static_cast<int>(mChannels.size()));
        for (int c = 0; c < channels; ++c)
            mChannels[static_cast<size_t>(c)]->write(levels[c], thumbIndex, count);
        const int64_t start = static_cast<int64_t>(thumbIndex) * mSamplesPerThumbSample;
        const int64_t end = static_cast<int64_t>(thumbIndex + count) * mSamplesPerThumbSample;
        // Progress moves on only if the entries touch or cover its current end. At 512 per entry
        // and 1,024 finished, three entries from index 2 raise it to 2,560; entries from index 4
        // are stored but leave it alone.
        if (start <= mNumSamplesFinished && mNumSamplesFinished < end) mNumSamplesFinished = end;
        mTotalSamples = std::max(mTotalSamples.load(), mNumSamplesFinished);
    }
    // Called after the lock scope ends, so the listener can use the locking getters.
    notify();
}

bool AudioThumbnail::loadFrom(InputStream& rawInput) {
    BufferedInputStream input(rawInput, 4096);
    // Fields are read in the order saveTo writes them, and into locals, so a rejected stream
    // leaves the thumbnail as it was.
    if (static_cast<uint32_t>(input.readInt()) != kMagic) return false;
    const int samplesPerThumb = input.readInt();
    const int64_t total = input.readInt64();
    const int64_t finished = input.readInt64();
    const int thumbSamples = input.readInt();
    const int channels = input.readInt();
    const int rate = input.readInt();
    input.skipNextBytes(16);
    // A damaged header must not make the summary allocate without bound.
    const int64_t levelBytes = static_cast<int64_t>(thumbSamples) * channels * 2;
    // 196 entries of two channels need 784 bytes; a negative remaining count is taken as unknown
    // and skips the size test.
    const int64_t remaining = input.getNumBytesRemaining();
    if (samplesPerThumb <= 0 || thumbSamples < 0 || channels < 0 || channels > 64 || total < 0 ||
        finished < 0 || (remaining >= 0 && levelBytes > remaining)) {
        return false;
    }
    std::vector<std::unique_ptr<ThumbData>> loaded;
    for (int c = 0; c < channels; ++c) loaded.push_back(std::make_unique<ThumbData>(thumbSamples));
    for (int i = 0; i < thumbSamples; ++i) {
        for (int c = 0; c < channels; ++c) {
            MinMaxValue& v = loaded[static_cast<size_t>(c)]->getData()[i];
            v.minValue = static_cast<int8_t>(input.readByte());
            v.maxValue = static_cast<int8_t>(input.readByte());
        }
    }
    ScopedLock lock(mLock);
    mSamplesPerThumbSample = samplesPerThumb;
    mTotalSamples = total;
    mNumSamplesFinished = finished;
    mNumChannels = channels;
    mSampleRate = rate;
    mChannels = std::move(loaded);
    return true;
}

void AudioThumbnail::saveTo(OutputStream& output) const {
    ScopedLock lock(mLock);
    const int thumbSamples = mChannels.empty() ? 0 : mChannels[0]->getSize();
    output.writeInt(static_cast<int>(kMagic));
    output.writeInt(mSamplesPerThumbSample);
    output.writeInt64(mTotalSamples.load());
    output.writeInt64(mNumSamplesFinished);
    output.writeInt(thumbSamples);
    output.writeInt(mNumChannels);
    output.writeInt(static_cast<int>(mSampleRate));
    output.writeRepeatedByte(0, 16);
    for (int i = 0; i < thumbSamples; ++i) {
        for (const auto& channel : mChannels) {
            // Shorter channels are padded, since loadFrom expects the same number of entries from
            // each.
            const MinMaxValue v = i < channel->getSize() ? channel->getData(i) : MinMaxValue();
            output.writeByte(static_cast<char>(v.minValue));
            output.writeByte(static_cast<char>(v.maxValue));
        }
    }
}

int AudioThumbnail::getNumChannels() const {
    ScopedLock lock(mLock);
    return mNumChannels;
}

double AudioThumbnail::getTotalLength() const {
    ScopedLock lock(mLock);
    return mSampleRate > 0 ? static_cast<double>(mTotalSamples.load()) / mSampleRate : 0.0;
}

bool AudioThumbnail::isFullyLoaded() const {
    ScopedLock lock(mLock);
    // One entry of slack is allowed: 100,000 samples at 512 per entry count as loaded from 99,488.
    return mNumSamplesFinished >= mTotalSamples.load() - mSamplesPerThumbSample;
}

double AudioThumbnail::getProportionComplete() const {
    ScopedLock lock(mLock);
    // The divisor of at least 1 covers an empty thumbnail; the clamp covers a loaded finished
    // count above the total.
    const double p = static_cast<double>(mNumSamplesFinished) /
                     static_cast<double>(std::max<int64_t>(1, mTotalSamples.load()));
    return std::clamp(p, 0.0, 1.0);
}

int64_t AudioThumbnail::getNumSamplesFinished() const {
    ScopedLock lock(mLock);
    return mNumSamplesFinished;
}

float AudioThumbnail::getApproximatePeak() const {
    ScopedLock lock(mLock);
    int peak = 0;
    for (const auto& channel : mChannels) peak = std::max(peak, channel->getPeak());
    return static_cast<float>(std::clamp(peak, 0, 127)) / 127.0f;
}

void AudioThumbnail::getApproximateMinMax(double startTime, double endTime, int channel,
                                          float& minValue, float& maxValue) const {
    ScopedLock lock(mLock);
    MinMaxValue result;
    if (channel >= 0 && channel < static_cast<int>(mChannels.size()) && mSampleRate > 0) {
        const int s = mSamplesPerThumbSample;
        // The start rounds down and the end up, so partly covered entries count: at 44,100 Hz and
        // 512 per entry, 1 s to 2 s gives 86 and 173.
        const int first = std::max(0, static_cast<int>(mSampleRate * startTime / s));
        const int last = static_cast<int>((mSampleRate * endTime + s - 1) / s);
        mChannels[static_cast<size_t>(channel)]->getMinMax(first, last, result);
        minValue = result.minValue / 128.0f;
        maxValue = result.maxValue / 128.0f;
        return;
    }
    minValue = maxValue = 0.0f;
}

// 0 stands for no source, as after clear.
int64_t AudioThumbnail::getHashCode() const { return mSource ? mSource->hashCode() : 0; }

}  // namespace Tolvane::Audio
