/*
 * Serves a video file's description, frames and texture from one object. describe may leave an
 * opened demuxer behind, which ensureReader passes to the reader on the first read; both read
 * methods go through it and decode into mCurrent, which the time, pixel, copy and texture methods
 * then use. mValid starts true and is never set back once cleared, so after a failure every later
 * read returns false at once. Since the next read reuses mCurrent, what is taken from it by
 * pointer lasts only until then.
 */
#include "RenderPlatforms/Linux/Services/Video/VideoSourceProviderPrivate.h"

#include <cmath>

#include "Render/GPU/GLTexture.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {

namespace {

constexpr int kErrorLevel = 5;

std::unique_ptr<VideoFrameDecoder> makeDecoder(const std::string& path, void* glContext) {
    return std::make_unique<VideoSourceProviderPrivate>(path, glContext);
}

// Installs the decoder for the engine's video frame source when the library loads.
const bool kRegistered = (setVideoFrameDecoderFactory(&makeDecoder), true);

}  // namespace

VideoSourceProviderPrivate::VideoSourceProviderPrivate(const std::string& path, void* glContext)
    : mPath(path), mGLContext(glContext) {}

// Defined here because the header only forward-declares MediaInput and VideoReader, and unique_ptr
// needs the complete types to delete them.
VideoSourceProviderPrivate::~VideoSourceProviderPrivate() = default;

// The demuxer is kept only if it opened. Without a video track just the two track flags are filled
// in, and the other metadata fields keep the values the caller gave them.
void VideoSourceProviderPrivate::describe(VideoSourceMetadata& metadata) {
    MediaInfo info;
    auto input = std::make_unique<MediaInput>();
    if (input->open(mPath)) {
        input->describe(info);
        mProbed = std::move(input);
    }
    metadata.hasVideo = info.hasVideo;
    metadata.hasAudio = info.hasAudio;
    if (!info.hasVideo) {
        mValid = false;
        TLCommon::printLog("no video track: " + mPath, kErrorLevel);
        return;
    }
    metadata.width = info.width;
    metadata.height = info.height;
    metadata.bitRate = info.bitRate;
    metadata.fps = info.fps;
    metadata.pixelAspectRatio = info.pixelAspectRatio;
    if (info.durationTime.isValid()) {
        metadata.duration = info.durationTime.seconds();
        metadata.timeBase =
            TimeUnit(info.durationTime.value, static_cast<double>(info.durationTime.timescale));
    } else {
        metadata.duration = info.duration;
    }
    // atan2(b, a) of the display transform, in single precision: (0, 1, -1, 0) is 90 degrees.
    const float a = static_cast<float>(info.transform[0]);
    const float b = static_cast<float>(info.transform[1]);
    // 57.29578 turns radians into degrees. The result lies between -180 and 180: a = 0, b = -1
    // gives -90, not 270.
    metadata.rotation = static_cast<double>(std::atan2(b, a) * 57.29578f);
}

// The thread count is read only here, so setDecoderThreads has no effect once the reader exists. A
// failed open clears mValid, which keeps the read methods from trying again.
bool VideoSourceProviderPrivate::ensureReader() {
    if (mReader) return true;
    auto reader = std::make_unique<VideoReader>();
    VideoReaderOptions options;
    options.pixelFormat = PixelFormat::BGRA;
    options.decoderThreads = mDecoderThreads;
    // The demuxer the description probed, else the file opened afresh.
    const bool opened =
        mProbed ? reader->open(std::move(mProbed), options) : reader->open(mPath, options);
    if (!opened) {
        mValid = false;
        TLCommon::printLog("Failed to read asset, error: cannot open " + mPath, kErrorLevel);
        return false;
    }
    mReader = std::move(reader);
    return true;
}

void VideoSourceProviderPrivate::readFailed() {
    mValid = false;
    TLCommon::printLog("video reading failed: " + mPath, kErrorLevel);
}

// False means either the end of the track or a failure; valid() tells which, as only a failure
// clears it.
bool VideoSourceProviderPrivate::readNextFrame() {
    if (!mValid || !ensureReader()) return false;
    if (mReader->readNextFrame(mCurrent)) {
        mHasCurrent = true;
        return true;
    }
    // The end of the track keeps the last frame current; a failed decoder ends the provider.
    if (!mReader->isValid()) readFailed();
    return false;
}

bool VideoSourceProviderPrivate::readFrameAt(double seconds) {
    if (!mValid || !ensureReader()) return false;
    switch (mReader->readFrameAt(seconds, mCurrent)) {
        case VideoReader::FrameResult::NewFrame:
            mHasCurrent = true;
            return true;
        // Not an error: the picture already held covers this time, so the caller has nothing new
        // to upload.
        case VideoReader::FrameResult::SameFrame:
            return false;
        case VideoReader::FrameResult::Error:
            break;
    }
    readFailed();
    return false;
}

// The zero time is also given for a frame whose own timestamp is invalid, so it does not prove
// that no frame was read.
MediaTime VideoSourceProviderPrivate::currentTime() const {
    return mHasCurrent && mCurrent.pts.isValid() ? mCurrent.pts : MediaTime(0, 1);
}

bool VideoSourceProviderPrivate::updateTexture(std::shared_ptr<GLTexture>& texture) {
    // Without a GL context there is nothing to make textures for (the decode cache's readers).
    if (!mHasCurrent || !canMakeTextures()) return false;
    if (!mTexture.upload(mCurrent.pixels)) {
        TLCommon::printLog("Error at texture upload of " + mPath, kErrorLevel);
        // After a failed upload, a texture that still exists is handed out with the size it had,
        // and the result is true. Name 0 means its storage was refused and there is nothing to
        // show.
        if (mTexture.name() == 0) return false;
    }
    // Rows go up top first, so the texture is upside down for GL.
    if (texture) {
        // The caller's object is changed in place, so all who share it see the new name and size.
        // The name still belongs to mTexture and must not be used after this provider is gone.
        texture->id = mTexture.name();
        texture->width = mTexture.width();
        texture->height = mTexture.height();
        texture->upsideDown = true;
    } else {
        texture = std::make_shared<GLTexture>(mTexture.name(), mTexture.width(), mTexture.height(),
                                              true, ColorFormatRGBA);
    }
    return true;
}

// On null the three outputs are left untouched. Rows are stride bytes apart, which may be more
// than the width needs, so step by stride.
uint8_t* VideoSourceProviderPrivate::currentPixels(int& width, int& height, int& stride) {
    if (!mHasCurrent || mCurrent.pixels.empty()) return nullptr;
    width = mCurrent.pixels.width();
    height = mCurrent.pixels.height();
    stride = mCurrent.pixels.stride();
    return mCurrent.pixels.data();
}

// The copy is independent of later reads; the caller owns it and releases it with free.
uint8_t* VideoSourceProviderPrivate::copyCurrentFrame() const {
    if (!mHasCurrent) return nullptr;
    return mCurrent.pixels.mallocPackedCopy();
}

}  // namespace Tolvane::Core
