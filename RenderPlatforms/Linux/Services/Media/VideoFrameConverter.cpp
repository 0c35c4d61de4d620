/*
 * Converts one decoded frame at a time, in two stages: swscale changes the pixel format at
 * unchanged size, then a separate pass turns the picture if quarter turns were asked for. The
 * scaler context is cached along with the frame properties it was built from, and is rebuilt when
 * one of them or the output format changes. Output settings can therefore change between frames
 * and take effect at the next conversion.
 */
#include "RenderPlatforms/Linux/Services/Media/VideoFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/PixelRotation.h"

namespace Tolvane::Core {

namespace {

// The swscale coefficient set of a frame's colour matrix. Untagged pictures taller than
// standard definition are taken as BT.709, as players generally do.
int swsColorspace(int colorspace, int height) {
    // Tagged frames follow their tag. For the rest the height decides: 720 rows give BT.709, while
    // 576 rows still give BT.601.
    switch (colorspace) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        default:
            return height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// Full-range input: JPEG-range YUV tags, and the deprecated "J" formats that imply it.
bool fullRange(const AVFrame* f) {
    // The J formats are full range whatever color_range says, so the tag is consulted just for
    // other formats.
    switch (f->format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
            return true;
        default:
            return f->color_range == AVCOL_RANGE_JPEG;
    }
}

}  // namespace

VideoFrameConverter::~VideoFrameConverter() { ffmpeg().sws_freeContext(mSws); }

void VideoFrameConverter::setOutput(PixelFormat format, int clockwiseQuarterTurns) {
    mFormat = format;
    // Brings any count into 0..3, negative ones included: -1 gives (-1 + 4) % 4 = 3, and 5 gives
    // 1.
    mQuarterTurns = ((clockwiseQuarterTurns % 4) + 4) % 4;
}

bool VideoFrameConverter::prepare(const AVFrame* f) {
    const int range = fullRange(f) ? 1 : 0;
    // The quarter turns are not compared, because turning happens after scaling and does not
    // affect the context.
    if (mSws && f->width == mSrcWidth && f->height == mSrcHeight && f->format == mSrcFormat &&
        f->colorspace == mColorspace && range == mRange && mFormat == mPreparedFormat)
        return true;
    if (!FFmpegLibrary::load()) return false;

    const AVPixelFormat dstFormat =
        mFormat == PixelFormat::BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    // The old context goes first. If the new one cannot be made, mSws is null, so the stale
    // properties below cannot match and the next frame tries again.
    ffmpeg().sws_freeContext(mSws);
    mSws = ffmpeg().sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                   f->width, f->height, dstFormat, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr);
    if (!mSws) {
        const char* name = ffmpeg().av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format));
        ZELogError("Media: cannot convert %dx%d %s frames", f->width, f->height,
                   name ? name : "unknown");
        return false;
    }
    const int cs = swsColorspace(f->colorspace, f->height);
    // The source range follows the frame, while the output is always full range (the 1).
    // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
    // leaves the picture unadjusted.
    ffmpeg().sws_setColorspaceDetails(mSws, ffmpeg().sws_getCoefficients(cs), range,
                                      ffmpeg().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                      1 << 16);
    mSrcWidth = f->width;
    mSrcHeight = f->height;
    mSrcFormat = f->format;
    mColorspace = f->colorspace;
    mRange = range;
    mPreparedFormat = mFormat;
    return true;
}

bool VideoFrameConverter::convert(const AVFrame* f, PixelBuffer& out) {
    if (!f || f->width <= 0 || f->height <= 0 || !prepare(f)) return false;
    // An unturned picture is scaled straight into out; a turned one needs mScratch as the source
    // of the rotation, and keeps the size before turning.
    PixelBuffer& target = mQuarterTurns == 0 ? out : mScratch;
    if (!target.allocate(f->width, f->height, mFormat)) {
        ZELogError("Media: out of memory for a %dx%d frame", f->width, f->height);
        return false;
    }
    // BGRA and RGBA are packed, so just the first plane and stride are used.
    uint8_t* dst[4] = {target.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {target.stride(), 0, 0, 0};
    const int rows = ffmpeg().sws_scale(mSws, f->data, f->linesize, 0, f->height, dst, dstStride);
    // Fewer rows than the frame has would leave part of the target unwritten, so that counts as
    // failure.
    if (rows != f->height) {
        ZELogError("Media: frame conversion failed");
        return false;
    }
    if (mQuarterTurns != 0 && !rotatePixelsClockwise(mScratch, mQuarterTurns, out)) {
        ZELogError("Media: out of memory for a turned %dx%d frame", f->width, f->height);
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
