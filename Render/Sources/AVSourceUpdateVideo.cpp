// The per-frame update of videos, video sequences and GIFs: each reads through a frame source
// of its own, made on the first update with the tree's GL context and kept until the source is
// unloaded; the layer's time is mapped to a media time (rate, clip, loop or hold, backwards)
// and a rotated video is drawn upright by the rotation pass.
#include <memory>
#include <string>

#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/GifSourceProvider.h"
#include "Render/Sources/VideoSequenceProvider.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

void AVSource::updateVideo(RenderAVLayer* layer, const TimeUnit& time) {
    if (sourceCache() != nullptr) {
        updateVideoCached(layer, time);
        return;
    }
    if (!mProvider) {
        void* context = mManager != nullptr ? mManager->glContext() : nullptr;
        if (mFileType == kAVFileTypeVideoSequence) {
            if (!mVideoSequenceData) return;
            mProvider = std::make_shared<VideoSequenceProvider>(*mVideoSequenceData, context,
                                                                mVideoSequenceDelegate);
        } else {
            auto video = std::make_shared<VideoSourceProvider>(
                getFullFilePathWithResolutionRatio(0), context);
            video->setMattingEnable(mExtraAttribute.matting);
            mProvider = video;
        }
    }
    if (!mProvider->isValid()) {
        // The decoder is kept: the message repeats at every new time until the source unloads.
        ZELogError("Video not find or unsupport video format : %s", mMainFile.c_str());
        return;
    }
    VideoSourceMetadata& metadata = mProvider->getMetadata();
    prepareRotatePass(metadata);
    const TimeUnit sourceTime = mediaTime(layer, time, metadata);

    // A video sequence that moves to another file closes the previous one, and with it the
    // texture the previous frame was shown through: when the new file gives no frame, the
    // stale texture must not be drawn.
    const std::string fileBefore = mProvider->getFilePath();
    const bool read = mProvider->readFrame(mManager, sourceTime);
    const bool fileChanged = mProvider->getFilePath() != fileBefore;
    const bool updated =
        read && mProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture);
    if (!updated) {
        if (fileChanged && !mOwnsMainTexture) mMainTexture.reset();
        return;
    }
    mOwnsMainTexture = !mProvider->ownTexture();
    if (mRotatePass != nullptr) rotate();
}

void AVSource::updateGif(RenderAVLayer* layer, const TimeUnit& time) {
    if (sourceCache() != nullptr) {
        updateGifCached(layer, time);
        return;
    }
    if (!mProvider) {
        mProvider =
            std::make_shared<GifSourceProvider>(getFullFilePathWithResolutionRatio(0), true);
    }
    if (!mProvider->isValid()) {
        ZELogError("Gif(%s) not valid", mMainFile.c_str());
        return;
    }
    VideoSourceMetadata& metadata = mProvider->getMetadata();
    const TimeUnit sourceTime = mediaTime(layer, time, metadata);
    if (mProvider->readFrame(mManager, sourceTime) &&
        mProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture)) {
        // The canvas goes into a texture the source owns and deletes when it unloads.
        mOwnsMainTexture = !mProvider->ownTexture();
    }
}

}  // namespace Tolvane::Core
