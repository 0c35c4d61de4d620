// The switches and the resolution ratio a template's Config carries for the tree built from it:
// audio, the decode-ahead cache and its budget, asset looping, compositor mipmapping and the ratio
// with its integer and scalar conversions. The tree's RenderSettings extends these with the media
// metadata cache, the remaining conversions and the font registry, and is built from a copy of
// them when the tree is built. A plain value: no lock, copied freely.
#pragma once

#include <cstdint>

namespace Tolvane::Public {
// The resolution ratio in whole percent (the interface layer names the values).
enum ResolutionRatio : uint32_t;
}  // namespace Tolvane::Public

namespace Tolvane::Core {

class RenderOptions {
public:
    // 300 MiB.
    static constexpr int64_t kDefaultSourceCacheSize = 314572800;

    bool audioEnabled() const { return mAudioEnabled; }
    void enableAudio(bool enable) { mAudioEnabled = enable; }
    bool sourceCacheEnabled() const { return mSourceCacheEnabled; }
    void enableSourceCache(bool enable) { mSourceCacheEnabled = enable; }
    int64_t sourceCacheSize() const { return mSourceCacheSize; }
    void setSourceCacheSize(int64_t bytes) { mSourceCacheSize = bytes; }
    bool loopAsset() const { return mLoopAsset; }
    void setLoopAsset(bool loop) { mLoopAsset = loop; }
    bool mipmapEnabled() const { return mMipmapEnabled; }
    void enableMipmap(bool enable) { mMipmapEnabled = enable; }

    // ratio = value / 100.
    void setResolutionRatio(Public::ResolutionRatio ratio);
    // Taken only when 0 < ratio <= 2; any other value (NaN included) is ignored.
    void setResolutionRatio(float ratio);
    float resolutionRatio() const { return mResolutionRatio; }

    // v at ratio 1; else ratio x v, rounded when within 0.001 of an integer, else floored
    // (0.65 x 180 = 116.99999 gives 117; 0.5 x 333 = 166.5 gives 166).
    int convertByResolutionRatio(int value) const;
    float convertByResolutionRatio(float value) const;

protected:
    float mResolutionRatio = 1.0f;

private:
    bool mAudioEnabled = true;
    bool mSourceCacheEnabled = false;
    int64_t mSourceCacheSize = kDefaultSourceCacheSize;
    bool mLoopAsset = false;
    bool mMipmapEnabled = false;
};

}  // namespace Tolvane::Core
