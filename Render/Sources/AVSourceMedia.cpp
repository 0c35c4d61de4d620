// Moving media of AVSource: information of video and GIF files, video sequences and custom
// frame providers, their durations and rates, and the per-frame update of custom providers.
#include "Render/Sources/AVSource.h"

#include <cmath>

#include "Render/GPU/RotateRenderPass.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/GifSourceProvider.h"
#include "Render/Sources/VideoSourceTiming.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// Loads what AVSource needs to know about its moving media and answers for its length and rate.
// The load functions judge validity and set size, colour format and, for file media and sequences,
// the clip; the duration and rate queries keep no result of their own and read the metadata again
// at each call. Metadata comes from the provider if there is one, else from the render settings,
// and for sequences from the sequence data. For custom providers the per-frame update turns layer
// time into source time, reads that frame, puts it into mMainTexture and then rotates it if a
// rotate pass exists.
constexpr float kRateEpsilon = 1e-6f;
// In seconds. A clip whose start and end are both at or below this counts as unset, and the whole
// media is used.
constexpr double kClipSet = 0.001;

// A quarter turn swaps the sides: 1920 x 1080 turned gives 1080 x 1920.
Vec2i sizeOf(const VideoSourceMetadata& metadata, bool turned) {
    return turned ? Vec2i(metadata.height, metadata.width) : Vec2i(metadata.width, metadata.height);
}

}  // namespace

// Built anew by value at each call, so a caller may alter the result freely. hasVideo is set
// whenever sequence data exists, even unusable data, so loadVideoSequenceInfo asks isVideoValid
// first.
VideoSourceMetadata AVSource::sequenceMetadata() const {
    VideoSourceMetadata metadata;
    if (!mVideoSequenceData) return metadata;
    metadata.width = mVideoSequenceData->width;
    metadata.height = mVideoSequenceData->height;
    metadata.fps = mVideoSequenceData->fps;
    metadata.rotation = mVideoSequenceData->rotation;
    metadata.duration = mVideoSequenceData->duration();
    metadata.pixelAspectRatio = 1.0f;
    metadata.hasVideo = true;
    return metadata;
}

// The pointer leads to the provider's or the settings' own entry, not a copy: writing through it
// changes what later readers see, so cacheSourceTime copies it before mediaTime fills in rate and
// length. Callers must handle null.
VideoSourceMetadata* AVSource::fileMetadata() {
    if (mProvider) return &mProvider->getMetadata();
    std::shared_ptr<RenderSettings> settings = mManager ? mManager->renderSettings() : nullptr;
    if (!settings) return nullptr;
    const std::string path = getFullFilePathWithResolutionRatio(0);
    return mFileType == kAVFileTypeGif ? settings->findGifMetaData(path)
                                       : settings->findVideoMetaData(path);
}

void AVSource::loadMovingMediaInfo(bool gif, const std::string& path, bool updateSize) {
    std::shared_ptr<RenderSettings> settings = mManager ? mManager->renderSettings() : nullptr;
    if (!gif) {
        mFileType = kAVFileTypeVideo;
        VideoSourceMetadata* found = settings ? settings->findVideoMetaData(path) : nullptr;
        VideoSourceMetadata metadata = found != nullptr ? *found : VideoSourceMetadata();
        // Dropped before the check, so that a file that fails to load leaves no pass behind from
        // an earlier one.
        dropRotatePass();
        if (!metadata.hasVideo) {
            mValid = false;
            ZELogError("Unsupported file:%s", mMainFile.c_str());
            return;
        }
        mValid = true;
        // Must come before the size is set, since its answer decides whether width and height
        // swap.
        const bool turned = prepareRotatePass(metadata);
        if (updateSize) mSize = sizeOf(metadata, turned);
        mColorFormat = ColorFormatRGBA;
        mPixelAspectRatio = metadata.pixelAspectRatio;
        normaliseClip(MetadataDuration(metadata));
        return;
    }
    mFileType = kAVFileTypeGif;
    const std::string file = getFullFilePathWithResolutionRatio(0);
    // Lives only for this call: size, validity and colour format are taken from it, while the
    // length below comes from the settings' entry.
    GifSourceProvider probe(file, false);
    const VideoSourceMetadata& metadata = probe.getMetadata();
    if (!metadata.hasVideo && !metadata.hasAudio) {
        mValid = false;
        ZELogError("Gif(%s) not valid", mMainFile.c_str());
        return;
    }
    mValid = true;
    if (updateSize) mSize = Vec2i(metadata.width, metadata.height);
    mColorFormat = probe.outputColorFormat();
    VideoSourceMetadata* cached = settings ? settings->findGifMetaData(file) : nullptr;
    normaliseClip(cached != nullptr ? MetadataDuration(*cached) : 0.0);
}

void AVSource::loadVideoSequenceInfo(bool updateSize) {
    dropRotatePass();
    mValid = mVideoSequenceData && mVideoSequenceData->isVideoValid();
    if (!mValid) {
        // front() on an empty list is undefined, so the path is logged only when there is a first
        // video.
        const bool any = mVideoSequenceData && !mVideoSequenceData->videos.empty();
        ZELogError("Video sequence invalid :%s",
                   any ? mVideoSequenceData->videos.front().path.c_str() : "");
        return;
    }
    VideoSourceMetadata metadata = sequenceMetadata();
    const bool turned = prepareRotatePass(metadata);
    if (updateSize) mSize = sizeOf(metadata, turned);
    mColorFormat = ColorFormatRGBA;
    mPixelAspectRatio = 1.0f;
    normaliseClip(metadata.duration);
}

// Unlike the file loaders this sets no clip, and customDuration likewise reports the provider's
// full length.
void AVSource::loadCustomInfo(bool updateSize) {
    if (!mProvider) {
        mValid = false;
        return;
    }
    VideoSourceMetadata metadata = mProvider->getMetadata();
    dropRotatePass();
    if (!metadata.hasVideo) {
        mValid = false;
        return;
    }
    mValid = true;
    const bool turned = prepareRotatePass(metadata);
    if (updateSize) mSize = sizeOf(metadata, turned);
    mColorFormat = ColorFormatRGBA;
    mPixelAspectRatio = metadata.pixelAspectRatio;
}

// The full length in seconds, ignoring any clip; zero without metadata.
double AVSource::movingMediaLength() {
    VideoSourceMetadata* metadata = fileMetadata();
    return metadata != nullptr ? MetadataDuration(*metadata) : 0.0;
}

// Clip and own rate act separately: a clip from 2 to 5 gives 3 seconds, and an own rate replaces
// only the rate, without stretching the length. A 10 second file at 30 fps in a 15 fps source is
// reported as 10 seconds at 15 fps.
TimeUnit AVSource::movingMediaDuration() {
    const bool ownRate = std::fabs(static_cast<float>(mFrameRate)) > kRateEpsilon;
    const bool clipSet = mExtraAttribute.clipEnd > kClipSet || mExtraAttribute.clipStart > kClipSet;
    const double clipLength = mExtraAttribute.clipEnd - mExtraAttribute.clipStart;
    if (mFileType == kAVFileTypeVideoSequence) {
        const double length =
            clipSet ? clipLength : (mVideoSequenceData ? mVideoSequenceData->duration() : 0.0);
        const double rate = ownRate
                                ? mFrameRate
                                : (mVideoSequenceData ? mVideoSequenceData->fps
                                                      : (mManager ? mManager->frameRate() : 0.0));
        return TimeUnit(length, rate);
    }
    VideoSourceMetadata* metadata = fileMetadata();
    if (metadata == nullptr) return TimeUnit();
    const double length = clipSet ? clipLength : MetadataDuration(*metadata);
    return TimeUnit(length, ownRate ? mFrameRate : MetadataFps(*metadata));
}

// The media's own rate; mFrameRate is not considered here.
double AVSource::movingMediaFrameRate() {
    if (mFileType == kAVFileTypeVideoSequence) {
        if (mVideoSequenceData) return mVideoSequenceData->fps;
        return mManager ? mManager->frameRate() : 0.0;
    }
    VideoSourceMetadata* metadata = fileMetadata();
    return metadata != nullptr ? MetadataFps(*metadata) : 0.0;
}

TimeUnit AVSource::customDuration() {
    if (!mProvider) return TimeUnit();
    VideoSourceMetadata& metadata = mProvider->getMetadata();
    const bool ownRate = std::fabs(static_cast<float>(mFrameRate)) > kRateEpsilon;
    return TimeUnit(MetadataDuration(metadata), ownRate ? mFrameRate : MetadataFps(metadata));
}

double AVSource::customFrameRate() {
    return mProvider ? MetadataFps(mProvider->getMetadata()) : 0.0;
}

void AVSource::updateCustomProvider(RenderAVLayer*, const TimeUnit& time) {
    if (!mProvider) return;
    VideoSourceMetadata& metadata = mProvider->getMetadata();
    // Written through the reference into the provider's metadata. A count that is still zero
    // afterwards selects the live path.
    if (metadata.frameCount == 0)
        metadata.frameCount = ZeSeconds2Frames(metadata.duration, metadata.fps, true);
    if (metadata.frameCount == 0) {
        // A live provider without a length (the camera): frames as they come, one per drawn
        // frame however many layers show the source, so that they all show the same picture.
        if (mManager != nullptr) {
            const uint64_t drawn = mManager->drawnFrames();
            if (drawn == mLivePulledFrame) return;
            // Noted before reading, so a failed read also uses up this drawn frame's attempt.
            mLivePulledFrame = drawn;
        }
        bool ok = mProvider->readFrame(mManager, time);
        if (!ok) {
            // A provider that refuses the asked time is tried at time zero, and the running count
            // restarts from there.
            const TimeUnit first(static_cast<int64_t>(0), metadata.fps);
            ok = mProvider->readFrame(mManager, first);
            mLastTime = first;
            if (!ok) return;
        }
        if (mLandmarkGraph != nullptr) feedLandmarkGraph(metadata);
        // A running frame count.
        mLastTime = TimeUnit(mLastTime.frame(false) + 1, metadata.fps);
        // Ownership changes only when the update succeeds; the source then owns the texture unless
        // the provider says it does.
        if (mProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture)) {
            mOwnsMainTexture = !mProvider->ownTexture();
        }
        return;
    }
    if (!mProvider->isValid()) {
        ZELogError("Video not find or unsupported video format");
        return;
    }
    prepareRotatePass(metadata);
    const double fps = MetadataFps(metadata);
    // With a source rate of 15 and media at 30 fps the ratio is 0.5, so layer time 4 s reads
    // source time 2 s. A zero media rate would divide by zero and falls back to 1.
    const double ratio = std::fabs(static_cast<float>(mFrameRate)) > kRateEpsilon && fps != 0.0
                             ? mFrameRate / fps
                             : 1.0;
    TimeUnit sourceTime(ratio * time.seconds(), fps);
    // Looping wraps the time: 12 s in a 10 s media reads 2 s. Without it, a time past the end goes
    // to the provider unclamped.
    if (mExtraAttribute.loop == 1) {
        sourceTime =
            TimeUnit(ZeSecondsMod(sourceTime.seconds(), MetadataDuration(metadata), true), fps);
    }
    // On a failed read the texture and any rotated picture stay as they were.
    if (!mProvider->readFrame(mManager, sourceTime)) return;
    if (mProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture)) {
        mOwnsMainTexture = !mProvider->ownTexture();
    }
    // Comes last because rotate draws from mMainTexture.
    if (mRotatePass != nullptr) rotate();
}

}  // namespace Tolvane::Core
