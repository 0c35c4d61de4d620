// A waveform summary of a sound for drawing: per channel, one minimum/maximum pair of 8-bit
// levels for every samplesPerThumbSample samples. It is filled in the background from a reader
// (through the cache's thread, or at once from the cache when the cache holds the sound's hash),
// or directly from sample blocks with addBlock, and it saves to and loads from a byte stream:
//
//   "qzvh", int32 samplesPerThumbSample, int64 totalSamples, int64 numSamplesFinished,
//   int32 thumb samples per channel, int32 numChannels, int32 sampleRate (truncated),
//   16 reserved zero bytes, then for each thumb sample, for each channel: min, max (int8).
//   Numbers are little-endian.
//
// Threads: the levels and counts are guarded by one lock; the reading source runs on the
// cache's thread; the listener is told on the thread that made the change.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioThumbnailBase.h"
#include "Audio/CriticalSection.h"
#include "Audio/MinMaxValue.h"
#include "Audio/ThumbData.h"

namespace Tolvane::Audio {

class AudioThumbnailCache;
class LevelDataSource;

class AudioThumbnail : public AudioThumbnailBase {
public:
    static constexpr uint32_t kMagic = 0x68767a71;  // "qzvh" read little-endian

    AudioThumbnail(int samplesPerThumbSample, AudioThumbnailCache& cache);
    ~AudioThumbnail() override;
    AudioThumbnail(const AudioThumbnail&) = delete;
    AudioThumbnail& operator=(const AudioThumbnail&) = delete;

    void clear() override;
    // Clears, then prepares channels for filling with addBlock.
    void reset(int numChannels, double sampleRate, int64_t totalSamples);
    bool setReader(AudioReader* reader, int64_t hash) override;
    // Takes the source (owned); true when the summary knows a rate and a length.
    bool setDataSource(LevelDataSource* source);
    void addBlock(int64_t startSample, const AudioBuffer<float>& block, int startOffset,
                  int numSamples);
    // Stores count pairs per channel (channel c's pairs at levels[c]) from thumbIndex on.
    void setLevels(const MinMaxValue* const* levels, int thumbIndex, int numChans, int count);

    bool loadFrom(InputStream& input) override;
    void saveTo(OutputStream& output) const override;

    int getNumChannels() const override;
    double getTotalLength() const override;
    bool isFullyLoaded() const override;
    double getProportionComplete() const;
    int64_t getNumSamplesFinished() const override;
    float getApproximatePeak() const override;
    void getApproximateMinMax(double startTime, double endTime, int channel, float& minValue,
                              float& maxValue) const override;
    int64_t getHashCode() const override;

    int getSamplesPerThumbSample() const { return mSamplesPerThumbSample; }
    AudioThumbnailCache& cache() { return mCache; }
    // Told after new levels, after clearing and after a load from the cache.
    void setListener(std::function<void(AudioThumbnail&)> listener);

private:
    void createChannels(int length);
    void notify();

    AudioThumbnailCache& mCache;
    std::unique_ptr<LevelDataSource> mSource;
    std::vector<std::unique_ptr<ThumbData>> mChannels;
    int mSamplesPerThumbSample;
    std::atomic<int64_t> mTotalSamples{0};
    int64_t mNumSamplesFinished = 0;
    int mNumChannels = 0;
    double mSampleRate = 0;
    CriticalSection mLock;
    std::function<void(AudioThumbnail&)> mListener;
};

}  // namespace Tolvane::Audio
