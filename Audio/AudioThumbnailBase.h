// What a waveform summary of a sound answers, whatever fills it.
#pragma once

#include <cstdint>

namespace Tolvane::Audio {

class AudioReader;
class InputStream;
class OutputStream;

class AudioThumbnailBase {
public:
    virtual ~AudioThumbnailBase() = default;
    virtual void clear() = 0;
    // Takes the reader (owned) and fills the summary from it in the background; hash names the
    // sound in the cache.
    virtual bool setReader(AudioReader* reader, int64_t hash) = 0;
    virtual bool loadFrom(InputStream& input) = 0;
    virtual void saveTo(OutputStream& output) const = 0;
    virtual int getNumChannels() const = 0;
    virtual double getTotalLength() const = 0;
    virtual bool isFullyLoaded() const = 0;
    virtual int64_t getNumSamplesFinished() const = 0;
    virtual float getApproximatePeak() const = 0;
    virtual void getApproximateMinMax(double startTime, double endTime, int channel,
                                      float& minValue, float& maxValue) const = 0;
    virtual int64_t getHashCode() const = 0;
};

}  // namespace Tolvane::Audio
