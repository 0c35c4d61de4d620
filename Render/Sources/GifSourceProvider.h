// The frame source of an animated GIF: turns source times into frame indexes, composes the
// frame on a canvas (bytes R, G, B, A) with the installed GifFrameDecoder, uploads it into a
// texture the caller owns, and hands out copies of it. Without a decoder it is invalid.
//
// Made without decoding, it only describes the GIF (the media source and the render settings
// probe metadata that way); the first draw then decodes lazily anyway.
//
// Timing: one play lasts the sum of the frame delays (a delay of 0 counts as 100 ms; a single
// frame lasts 100 ms). A GIF with loop count L plays L + 1 times: the metadata holds that many
// times the frames and the length, and a source time is divided by the number of plays to find
// the frame. A time exactly at the start of a frame still shows the frame before it.
//
// One thread at a time; the texture upload needs the GL context current.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Render/Sources/BaseVideoSourceProvider.h"

namespace Tolvane::Core {

class GifFrameDecoder;

class GifSourceProvider : public BaseVideoSourceProvider {
public:
    GifSourceProvider(const std::string& path, bool decode);
    ~GifSourceProvider() override;
    GifSourceProvider(const GifSourceProvider&) = delete;
    GifSourceProvider& operator=(const GifSourceProvider&) = delete;

    // Composes frame index (clamped to the frames of all plays, then taken within one play);
    // true when the canvas changed.
    bool readNextFrame(long long index);
    // Composes the frame shown at the time.
    bool seekToMicroseconds(long long time);
    // Start time in milliseconds of every frame within one play.
    std::map<uint64_t, int32_t> getTimeMap() const { return mFrameStarts; }
    bool initParams() { return true; }
    // The frame the canvas shows, -1 for none.
    int currentFrame() const { return mCurrentFrame; }
    uint32_t playCount() const { return mPlayCount; }
    int64_t totalMilliseconds() const { return mTotalMilliseconds; }

    bool isValid() const override;
    std::string getFilePath() const override { return mPath; }
    bool readNextFrame(RenderManager* manager) override;
    bool readFrame(RenderManager* manager, const TimeUnit& time) override;
    // Skipped (false) before any frame was composed.
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& texture) override;
    uint8_t* getCurrentFrameData() override;
    TimeUnit getCurrentTimeStamp() const override;
    ColorFormat outputColorFormat() const override { return mMetadata.colorFormat; }

private:
    int32_t mCurrentFrame = -1;
    int64_t mTotalMilliseconds = 0;
    uint32_t mPlayCount = 1;
    std::string mPath;
    std::map<uint64_t, int32_t> mFrameStarts;
    std::unique_ptr<GifFrameDecoder> mDecoder;  // null when no decoder is installed
    uint32_t* mCanvas = nullptr;                // malloc'd, width x height words
};

}  // namespace Tolvane::Core
