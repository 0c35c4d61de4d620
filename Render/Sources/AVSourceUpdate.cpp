// The per-frame entry of AVSource, file media (still images and image sequences), the texture
// handed to layers and the needs reported to the decode cache.
#include "Render/Sources/AVSource.h"

#include <cmath>

#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/SourceTextureUtil.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// Two update times closer than this decode once.
constexpr double kSameTime = 0.001;
// A frame rate below this (in single precision) means "the media's own rate".
constexpr float kRateEpsilon = 1e-6f;
// A clip end or start above this marks a clip as set.
constexpr double kClipSet = 0.001;
// A layer playing backwards asks for a hair before the time, so that a time exactly on a frame
// boundary shows the frame before it.
constexpr double kBackwardsNudge = 1e-5;

double nudgeFor(const RenderAVLayer* layer) {
    return layer != nullptr && layer->stretch() < 0.0 ? kBackwardsNudge : 0.0;
}

}  // namespace

void AVSource::update(RenderAVLayer* layer, const TimeUnit& time, bool draw) {
    if (mUsers.empty() || !mValid) return;
    mUnloadedUsers.erase(layer);
    const TimeUnit shifted(time.seconds() + mTimeOffset, time.fps());
    switch (mSourceType) {
        case kAVSourceTypeFile:
            // A file lost while drawing shows nothing and is not decoded again.
            if (mMediaLost) break;
            // Decoded at most once per distinct time however many layers draw the source.
            if (!ZeSecondsEqual(mLastTime.seconds(), time.seconds(), kSameTime)) {
                updateAVFile(layer, shifted);
                mLastTime = time;
            }
            break;
        case kAVSourceTypeComp: {
            if (mSourceComp == nullptr) break;
            const bool collapsed = layer != nullptr && layer->isCollapse();
            const bool changed = mChangeMarker.stateChanged(ChangeMarker::kChangedBit) || collapsed;
            mChangeMarker.removeChanged();
            // A collapsed layer draws the composition into its parent: the next update renders
            // it again, possibly for another layer.
            if (collapsed) mChangeMarker.markChanged();
            mSourceComp->setCurrentOwner(layer);
            if (mSourceComp->isContentDirty() || changed) {
                updateComp(layer, shifted, true, draw);
                mLastTime = shifted;
            } else if (!ZeSecondsEqual(mLastTime.seconds(), shifted.seconds(), kSameTime)) {
                updateComp(layer, shifted, false, draw);
                mLastTime = shifted;
            }
            break;
        }
        case kAVSourceTypeSolid:
            updateSolidColor(layer, shifted);
            break;
        case kAVSourceTypeCustom:
            updateCustomProvider(layer, shifted);
            break;
        case kAVSourceTypeText:
            updateText(layer, shifted);
            mLastTime = time;
            break;
        default:
            break;
    }
}

void AVSource::updateAVFile(RenderAVLayer* layer, const TimeUnit& time) {
    switch (mFileType) {
        case kAVFileTypeImage:
            updateImage(layer, time);
            break;
        case kAVFileTypeImageSequence:
            updateImageSequence(layer, time);
            break;
        case kAVFileTypeVideo:
        case kAVFileTypeVideoSequence:
            updateVideo(layer, time);
            break;
        case kAVFileTypeGif:
            updateGif(layer, time);
            break;
        default:
            break;
    }
}

TimeUnit AVSource::mediaTime(const RenderAVLayer* layer, const TimeUnit& time,
                             VideoSourceMetadata& metadata) const {
    double fps = metadata.fps;
    if (fps == 0.0 && metadata.duration > 0.0) fps = metadata.frameCount / metadata.duration;
    double length = metadata.duration;
    if (length == 0.0 && fps > 0.0) length = metadata.frameCount / fps;
    metadata.fps = fps;
    metadata.duration = length;
    // Interpreted at the source's rate: a 30 fps file in a 15 fps source plays at half speed.
    const double ratio = std::fabs(static_cast<float>(mFrameRate)) > kRateEpsilon && fps > 0.0
                             ? mFrameRate / fps
                             : 1.0;
    const double a = ratio * time.seconds();
    double offset = 0.0;
    const ZeReplaceableAssetInfo& clip = mExtraAttribute;
    if (clip.clipEnd > kClipSet || clip.clipStart > kClipSet) {
        offset = clip.clipStart;
        length = clip.clipEnd - clip.clipStart;
    }
    const double e = nudgeFor(layer);
    const double u =
        clip.loop == 1 ? ZeSecondsMod(a - e, length, true) : ZeSecondsClamp(a - e, 0.0, length);
    const double seconds = mPlayback ? offset + length - u : offset + u;
    return TimeUnit(seconds, fps);
}

int64_t AVSource::imageSequenceIndex(const RenderAVLayer* layer, const TimeUnit& time) const {
    const int64_t n = static_cast<int64_t>(mImageSequenceFiles.size());
    if (n == 0) return 0;
    double fps = mFrameRate;
    if (!(std::fabs(static_cast<float>(fps)) > kRateEpsilon)) {
        RenderComp* comp = layer != nullptr ? layer->parentComp() : nullptr;
        fps = comp != nullptr ? comp->frameRate() : RenderComp::kDefaultFrameRate;
    }
    if (!(fps > 0.0)) return 0;
    const double length = static_cast<double>(n) / fps;
    const double s = time.seconds() - nudgeFor(layer);
    const double u = mExtraAttribute.loop == 1 ? ZeSecondsMod(s, length, true)
                                               : ZeSecondsClamp(s, 0.0, length - 0.001);
    const int64_t frame = layer != nullptr && layer->stretch() < 0.0
                              ? static_cast<int64_t>(std::floor(fps * u + kBackwardsNudge))
                              : ZeSeconds2Frames(u, fps, false);
    int64_t index = ((frame % n) + n) % n;
    if (mPlayback) index = n - 1 - index;
    return index;
}

void AVSource::updateImage(RenderAVLayer*, const TimeUnit&) {
    // An image is loaded once (again after an unload).
    if (mMainTexture) return;
    if (sourceCache() != nullptr) {
        updateImageCached();
        return;
    }
    // A decode that fails is tried once more (the failed attempt's memory given back); an image
    // that fails again is lost.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mMainFile.empty() && mImageData != nullptr) {
            if (UpdateImageTexture(mImageData, static_cast<uint32_t>(mImageSize), mMainTexture)) {
                mOwnsMainTexture = true;
                return;
            }
        } else if (UpdateImageTexture(getFullFilePathWithResolutionRatio(0), mMainTexture,
                                      mExtraAttribute.matting)) {
            mOwnsMainTexture = true;
            return;
        } else {
            // The texture object made for the attempt (GL name 0) is dropped with it.
            mOwnsMainTexture = true;
            forceUnload(false, false);
        }
    }
    loseMedia("cannot be decoded, also on a second attempt");
}

void AVSource::updateImageSequence(RenderAVLayer* layer, const TimeUnit& time) {
    const int64_t index = imageSequenceIndex(layer, time);
    if (mLastSourceTime >= 0.0 && static_cast<int64_t>(std::llround(mLastSourceTime)) == index)
        return;
    if (sourceCache() != nullptr) {
        updateImageSequenceCached(index);
        return;
    }
    const bool hadTexture = mMainTexture != nullptr;
    UpdateImageTexture(getFullFilePathWithResolutionRatio(static_cast<unsigned long>(index)),
                       mMainTexture, false);
    if (!hadTexture) mOwnsMainTexture = true;
    mLastSourceTime = static_cast<double>(index);
}

std::shared_ptr<GLTexture> AVSource::glTexture() {
    std::shared_ptr<GLTexture> texture;
    if (mSourceType == kAVSourceTypeComp && mSourceComp != nullptr) {
        texture = mCacheCompTextureForOIT && !mCompTextureCache.empty()
                      ? mMainTexture
                      : mSourceComp->getOutputTexture();
    } else if (mRotatePass != nullptr) {
        texture = mRotatedTexture;
    } else {
        texture = mMainTexture;
    }
    if (texture) return texture;
    // Nothing to show: the tree's transparent placeholder (the handle does not delete it).
    std::shared_ptr<GLGlobalSettings> settings = mManager ? mManager->glGlobalSettings() : nullptr;
    return settings ? std::make_shared<GLTexture>(settings->mTransparentTexture)
                    : std::make_shared<GLTexture>();
}

void AVSource::generateSourceTime(RenderAVLayer* layer, const TimeUnit& time, SourceTimes& needs) {
    if (!mValid) return;
    const TimeUnit zero(static_cast<int64_t>(0), 0.0);
    if (mSourceType == kAVSourceTypeFile) {
        // The time the update will ask for: the layer time shifted by the offset.
        double seconds = 0.0;
        if (cacheSourceTime(layer, TimeUnit(time.seconds() + mTimeOffset, time.fps()), seconds))
            InputData(this, needs, seconds, zero);
        return;
    }
    if (mSourceType != kAVSourceTypeComp || mSourceComp == nullptr) return;
    const TimeUnit previous = mSourceComp->currentLocalTime();
    mSourceComp->setCurrentCompTime(compTime(time));
    const TimeUnit current = mSourceComp->currentLocalTime();
    // Put back with the composition's own rule, not an override.
    mSourceComp->RenderComp::setCurrentCompTime(previous);
    InputData(this, needs, current.seconds(), current);
}

bool AVSource::cacheSourceTime(const RenderAVLayer* layer, const TimeUnit& time, double& seconds) {
    if (mSourceType != kAVSourceTypeFile) return false;
    switch (mFileType) {
        case kAVFileTypeImage:
            seconds = 0.0;
            return true;
        case kAVFileTypeImageSequence:
            seconds = static_cast<double>(imageSequenceIndex(layer, time));
            return true;
        case kAVFileTypeVideoSequence: {
            VideoSourceMetadata metadata = sequenceMetadata();
            seconds = mediaTime(layer, time, metadata).seconds();
            return true;
        }
        case kAVFileTypeVideo:
        case kAVFileTypeGif: {
            VideoSourceMetadata* found = fileMetadata();
            if (found == nullptr) return false;
            VideoSourceMetadata metadata = *found;
            seconds = mediaTime(layer, time, metadata).seconds();
            return true;
        }
        default:
            return false;
    }
}

void InputData(AVSource* source, AVSource::SourceTimes& needs, double seconds,
               const TimeUnit& time) {
    if (source == nullptr) return;
    if (source->sourceType() == kAVSourceTypeComp && source->sourceComp() != nullptr) {
        source->sourceComp()->generateSourceTime(time, needs);
        return;
    }
    needs[source->key()].push_back(seconds);
}

}  // namespace Tolvane::Core
