// The per-frame update of file media through the tree's decode cache: the source asks the cache
// for the frame of its source time (decoded ahead by the cache's workers, or decoded now) and
// copies it into its own texture only when the frame changes. The source time comes from
// cacheSourceTime, the function the cache's prediction uses too.
#include <cmath>

#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/SourceTextureUtil.h"
#include "Render/Sources/TLPixelData.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"

namespace Tolvane::Core {

namespace {
// Two frame time stamps closer than this are the same frame.
constexpr double kSameFrame = 1e-6;
}  // namespace

bool AVSource::cachedFileMetadata(VideoSourceMetadata& metadata) {
    if (mFileType == kAVFileTypeVideoSequence) {
        metadata = sequenceMetadata();
        return true;
    }
    VideoSourceMetadata* found = fileMetadata();
    if (found == nullptr) return false;
    metadata = *found;
    return true;
}

void AVSource::updateVideoCached(RenderAVLayer* layer, const TimeUnit& time) {
    SourceManager* cache = sourceCache();
    VideoSourceMetadata metadata;
    if (!cachedFileMetadata(metadata)) return;
    prepareRotatePass(metadata);
    double seconds = 0.0;
    if (!cacheSourceTime(layer, time, seconds)) return;
    std::shared_ptr<TLPixelData> frame = cache->getDataFromManager(mKey, seconds);
    if (!frame) {
        if (cache->isLost(mKey)) {
            mMediaLost = true;
            forceUnload(false, false);
            return;
        }
        // No frame for this time: the picture goes; an earlier rotated picture stays.
        if (mMainTexture && mOwnsMainTexture) DeleteTexture(*mMainTexture);
        mMainTexture.reset();
        mOwnsMainTexture = false;
        return;
    }
    const double stamp = frame->timestamp.seconds();
    if (mMainTexture && ZeSecondsEqual(stamp, mLastSourceTime, kSameFrame)) return;
    mLastSourceTime = stamp;
    if (!showCachedFrame(frame)) return;
    if (mRotatePass != nullptr) rotate();
}

bool AVSource::showCachedFrame(const std::shared_ptr<TLPixelData>& frame) {
    if (UpdatePixelDataTexture(mMainTexture, frame, mFileType)) {
        mOwnsMainTexture = true;
        return true;
    }
    // The texture's storage was refused: what the cache holds goes, and the frame (held here)
    // is put into a texture once more.
    SourceManager* cache = sourceCache();
    forceUnload(false, false);
    const int64_t givenBack = cache->giveBack();
    if (UpdatePixelDataTexture(mMainTexture, frame, mFileType)) {
        mOwnsMainTexture = true;
        return true;
    }
    forceUnload(false, false);
    mMediaLost = true;
    cache->loseSource(mKey, givenBack, "cannot be put into a texture");
    return false;
}

void AVSource::updateGifCached(RenderAVLayer* layer, const TimeUnit& time) {
    double seconds = 0.0;
    if (!cacheSourceTime(layer, time, seconds)) return;
    std::shared_ptr<TLPixelData> frame = sourceCache()->getDataFromManager(mKey, seconds);
    if (!frame) {
        // The picture shown stays, unless the file is lost.
        if (sourceCache()->isLost(mKey)) {
            mMediaLost = true;
            forceUnload(false, false);
        }
        return;
    }
    const double stamp = frame->timestamp.seconds();
    if (mMainTexture && ZeSecondsEqual(stamp, mLastSourceTime, kSameFrame)) return;
    mLastSourceTime = stamp;
    showCachedFrame(frame);
}

void AVSource::updateImageCached() {
    std::shared_ptr<TLPixelData> frame = sourceCache()->getDataFromManager(mKey, 0.0);
    if (frame && showCachedFrame(frame)) return;
    if (mMediaLost || sourceCache()->isLost(mKey)) {
        mMediaLost = true;
    } else if (!mMainFile.empty()) {
        // As without the cache: a file that cannot be decoded is tried once per load (an empty
        // texture object stays); bytes in memory are tried again at the next update.
        mMainTexture = std::make_shared<GLTexture>();
        mOwnsMainTexture = true;
    }
}

void AVSource::updateImageSequenceCached(int64_t index) {
    std::shared_ptr<TLPixelData> frame =
        sourceCache()->getDataFromManager(mKey, static_cast<double>(index));
    if (frame && UpdatePixelDataTexture(mMainTexture, frame, mFileType)) mOwnsMainTexture = true;
    mLastSourceTime = static_cast<double>(index);
}

}  // namespace Tolvane::Core
