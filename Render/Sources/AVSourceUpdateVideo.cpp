// The per-frame update of videos, video sequences and GIFs: each reads through a frame source
// of its own, made on the first update with the tree's GL context and kept until the source is
// unloaded; the layer's time is mapped to a media time (rate, clip, loop or hold, backwards)
// and a rotated video is drawn upright by the rotation pass.
//
// A video or GIF file whose decoder fails while a frame is drawn (out of memory, a damaged
// stream), or whose new frame cannot be put into a texture, gets a fresh decoder, the failed one
// and its memory released first, which tries the frame once more; when that fails too the file is
// lost (loseMedia): its layers show nothing from then on and the tree notes it with the media that
// cannot be used.
#include <memory>
#include <string>

#include "Render/Foundation/FileManager.h"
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
    if (mFileType == kAVFileTypeVideoSequence) {
        // A file of a sequence that gives no frame is a gap by design: nothing is retried.
        if (!readVideo(layer, time))
            ZELogError("Video not find or unsupport video format : %s", mMainFile.c_str());
        return;
    }
    readOrLose(&AVSource::readVideo, layer, time);
}

bool AVSource::readVideo(RenderAVLayer* layer, const TimeUnit& time) {
    if (!mProvider) {
        void* context = mManager != nullptr ? mManager->glContext() : nullptr;
        if (mFileType == kAVFileTypeVideoSequence) {
            if (!mVideoSequenceData) return true;
            mProvider = std::make_shared<VideoSequenceProvider>(*mVideoSequenceData, context,
                                                                mVideoSequenceDelegate);
        } else {
            auto video = std::make_shared<VideoSourceProvider>(
                getFullFilePathWithResolutionRatio(0), context);
            video->setMattingEnable(mExtraAttribute.matting);
            mProvider = video;
        }
    }
    if (!mProvider->isValid()) return false;
    VideoSourceMetadata& metadata = mProvider->getMetadata();
    prepareRotatePass(metadata);
    const TimeUnit sourceTime = mediaTime(layer, time, metadata);

    // A video sequence that moves to another file closes the previous one, and with it the
    // texture the previous frame was shown through: when the new file gives no frame, the
    // stale texture must not be drawn.
    const std::string fileBefore = mProvider->getFilePath();
    const bool read = mProvider->readFrame(mManager, sourceTime);
    // A decoder that meets an error while reading turns invalid.
    if (!mProvider->isValid()) return false;
    const bool fileChanged = mProvider->getFilePath() != fileBefore;
    const bool updated =
        read && mProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture);
    if (!updated) {
        if (fileChanged && !mOwnsMainTexture) mMainTexture.reset();
        // A new frame that could not be put into a texture (its storage refused) fails the read
        // of a video file; a sequence's file that gives no frame is a gap.
        return !read || mFileType == kAVFileTypeVideoSequence;
    }
    mOwnsMainTexture = !mProvider->ownTexture();
    if (mRotatePass != nullptr) rotate();
    return true;
}

void AVSource::updateGif(RenderAVLayer* layer, const TimeUnit& time) {
    if (sourceCache() != nullptr) {
        updateGifCached(layer, time);
        return;
    }
    readOrLose(&AVSource::readGif, layer, time);
}

bool AVSource::readGif(RenderAVLayer* layer, const TimeUnit& time) {
    if (!mProvider) {
        mProvider =
            std::make_shared<GifSourceProvider>(getFullFilePathWithResolutionRatio(0), true);
    }
    if (!mProvider->isValid()) return false;
    VideoSourceMetadata& metadata = mProvider->getMetadata();
    const TimeUnit sourceTime = mediaTime(layer, time, metadata);
    const bool read = mProvider->readFrame(mManager, sourceTime);
    if (!mProvider->isValid()) return false;
    if (read && mProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture)) {
        // The canvas goes into a texture the source owns and deletes when it unloads.
        mOwnsMainTexture = !mProvider->ownTexture();
    }
    return true;
}

void AVSource::readOrLose(Read read, RenderAVLayer* layer, const TimeUnit& time) {
    if ((this->*read)(layer, time)) return;
    ZELogInfo("%s could not be decoded; trying again with a fresh decoder", mMainFile.c_str());
    forceUnload(true, false);
    if (!(this->*read)(layer, time)) loseMedia("cannot be decoded, also with a fresh decoder");
}

void AVSource::loseMedia(const std::string& why) {
    mMediaLost = true;
    forceUnload(true, false);
    // The name the application knows the medium by: its file's name, or for an image held in
    // memory the source's key.
    std::string name = FileManager::getFileName(mMainFile, true);
    if (name.empty()) name = mKey;
    if (mManager != nullptr) {
        mManager->noteLostMedia(name, why);
    } else {
        ZELogWarn("%s %s: left out of the frames from here on", name.c_str(), why.c_str());
    }
}

}  // namespace Tolvane::Core
