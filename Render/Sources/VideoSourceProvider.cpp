/*
 * Serves the frames of one video file by handing the work to the platform decoder, adding time
 * clamping and optional matting. The constructor lets the decoder fill the metadata, which the
 * validity check, the clamp and the matting orientation rely on. A read makes a frame current; the
 * texture and copy methods then hand out that frame. With no decoder, reads return false and
 * copies are null.
 */
#include "Render/Sources/VideoSourceProvider.h"

#include <algorithm>

#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Sources/VideoFrameDecoder.h"
#include "Render/Sources/VideoSourceTiming.h"

namespace Tolvane::Core {

namespace {
constexpr int kMattingPixelFormatBGRA = 1;
}

VideoSourceProvider::VideoSourceProvider(const std::string& path, void* glContext)
    : mPath(path), d(makeVideoFrameDecoder(path, glContext)) {
    if (d) d->describe(mMetadata);
    // Must follow describe(), since outputColorFormat() calls isValid(), which needs hasVideo
    // filled in.
    mMetadata.colorFormat = outputColorFormat();
}

// Defined here because deleting the decoder through unique_ptr needs its full type, which the
// header only declares.
VideoSourceProvider::~VideoSourceProvider() = default;

void VideoSourceProvider::setMattingEnable(bool enabled) { mMattingEnabled = enabled; }

void VideoSourceProvider::setDecoderThreads(int threads) {
    if (d) d->setDecoderThreads(threads);
}

int VideoSourceProvider::mattingOrientation(double rotation) {
    // Brings negative and large angles into 0 to 359: -90 becomes 270 and gives 8, 450 becomes 90
    // and gives 6. Angles from 316 through 45 count as upright.
    const int r = ((static_cast<int>(rotation) % 360) + 360) % 360;
    if (r < 46 || r > 315) return 1;
    if (r <= 135) return 6;
    if (r < 226) return 3;
    return 8;
}

void VideoSourceProvider::matting(unsigned char* pixels, int stride) {
    mattingWithSize(pixels, mMetadata.width, mMetadata.height, stride);
}

void VideoSourceProvider::mattingWithSize(unsigned char* pixels, int width, int height,
                                          int stride) const {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    // The result does not matter: without a segmentation the frame stays as decoded.
    runPortraitMatting(pixels, width, height, mattingOrientation(mMetadata.rotation),
                       kMattingPixelFormatBGRA, stride);
}

bool VideoSourceProvider::isValid() const { return mMetadata.hasVideo && d && d->valid(); }

std::string VideoSourceProvider::getFilePath() const { return mPath; }

bool VideoSourceProvider::readNextFrame(RenderManager*) { return d && d->readNextFrame(); }

bool VideoSourceProvider::readFrame(RenderManager*, const TimeUnit& time) {
    if (!d || !d->valid()) return false;
    // In a file of 10 seconds, -1 becomes 0 and 12 becomes 10.
    double seconds = std::max(time.seconds(), 0.0);
    // A file that does not tell its length is not clamped at the end: the reader holds the last
    // frame past it anyway.
    const double duration = MetadataDuration(mMetadata);
    if (duration > 0) seconds = std::min(seconds, duration);
    return d->readFrameAt(seconds);
}

bool VideoSourceProvider::updateTextureWithCurrentFrameData(RenderManager*,
                                                            std::shared_ptr<GLTexture>& texture) {
    if (!d || !d->hasCurrentFrame() || !d->canMakeTextures()) return false;
    if (mMattingEnabled) {
        int width = 0, height = 0, stride = 0;
        // Edits the decoder's own picture, so it has to happen before updateTexture() for the
        // texture to carry the mask.
        unsigned char* pixels = d->currentPixels(width, height, stride);
        mattingWithSize(pixels, width, height, stride);
    }
    return d->updateTexture(texture);
}

uint8_t* VideoSourceProvider::getCurrentFrameData() {
    uint8_t* copy = d ? d->copyCurrentFrame() : nullptr;
    if (copy != nullptr && mMattingEnabled) {
        int width = 0, height = 0, stride = 0;
        // Called only for the size. The copy has packed rows, so the stride of the decoder's
        // picture does not apply to it and 0 is passed instead.
        d->currentPixels(width, height, stride);
        mattingWithSize(copy, width, height, 0);
    }
    return copy;
}

TimeUnit VideoSourceProvider::getCurrentTimeStamp() const {
    const MediaTime t = d ? d->currentTime() : MediaTime(0, 1);
    return TimeUnit(t.value, static_cast<double>(t.timescale));
}

ColorFormat VideoSourceProvider::outputColorFormat() const {
    return isValid() ? ColorFormatRGBA : ColorFormatNone;
}

}  // namespace Tolvane::Core
