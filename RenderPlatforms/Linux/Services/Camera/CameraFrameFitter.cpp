/*
 * Fits pictures in two steps: centreCrop() works out the kept rectangle in whole pixels, and fit()
 * gives libswscale just that rectangle by moving the source pointer, so no cropped copy is made.
 * The scaler in mSws belongs to the object and is reused by each call that scales, so calls on one
 * fitter must not overlap.
 */
#include "RenderPlatforms/Linux/Services/Camera/CameraFrameFitter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

#include "Camera/CameraFrameBuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"

namespace Tolvane::Core {

CameraFrameFitter::~CameraFrameFitter() { ffmpeg().sws_freeContext(mSws); }

CameraFrameFitter::Crop CameraFrameFitter::centreCrop(int w, int h, int targetWidth,
                                                      int targetHeight) {
    Crop crop{0, 0, w, h};
    if (w <= 0 || h <= 0 || targetWidth <= 0 || targetHeight <= 0) return crop;
    // Compared as w x th against tw x h so that equal aspects keep the whole picture.
    const int64_t wide = static_cast<int64_t>(w) * targetHeight;
    const int64_t narrow = static_cast<int64_t>(targetWidth) * h;
    if (wide > narrow) {
        // Example: 1920 x 1080 for a 720 x 1280 target gives narrow = 720 * 1080 = 777600, a width
        // of 777600 / 1280 = 607.5, rounded to 608, and x = (1920 - 608) / 2 = 656.
        crop.width = static_cast<int>(std::lround(static_cast<double>(narrow) / targetHeight));
        crop.x = (w - crop.width) / 2;
    } else if (wide < narrow) {
        // Example: 1080 x 2400 for the same target gives wide = 1080 * 1280 = 1382400, a height of
        // 1382400 / 720 = 1920 and y = 240.
        crop.height = static_cast<int>(std::lround(static_cast<double>(wide) / targetWidth));
        crop.y = (h - crop.height) / 2;
    }
    return crop;
}

bool CameraFrameFitter::fit(const PixelBuffer& picture, int width, int height,
                            CameraFrameBuffer& out) {
    if (picture.empty() || !out.allocate(width, height)) {
        ZELogError("A camera picture cannot be fitted to %d x %d", width, height);
        return false;
    }
    const size_t row = static_cast<size_t>(width) * CameraFrameBuffer::kBytesPerPixel;
    if (picture.width() == width && picture.height() == height &&
        picture.format() == PixelFormat::BGRA) {
        // Copied row by row because the two strides may differ.
        for (int y = 0; y < height; ++y) std::memcpy(out.row(y), picture.row(y), row);
        return true;
    }
    if (!FFmpegLibrary::load()) return false;
    const Crop crop = centreCrop(picture.width(), picture.height(), width, height);
    const AVPixelFormat format =
        picture.format() == PixelFormat::BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    // Returns the old context while the sizes and formats stay the same; otherwise it frees that
    // one and makes another, so the result must replace mSws.
    mSws = ffmpeg().sws_getCachedContext(mSws, crop.width, crop.height, format, width, height,
                                         AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (mSws == nullptr) {
        ZELogError("No scaler for a camera picture of %d x %d", crop.width, crop.height);
        return false;
    }
    // The stride stays that of the whole picture, so each step to the next row skips the cropped
    // sides.
    const uint8_t* source[4] = {picture.row(crop.y) + static_cast<size_t>(crop.x) * 4, nullptr,
                                nullptr, nullptr};
    const int sourceStride[4] = {picture.stride(), 0, 0, 0};
    uint8_t* target[4] = {out.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {out.stride(), 0, 0, 0};
    ffmpeg().sws_scale(mSws, source, sourceStride, 0, crop.height, target, targetStride);
    return true;
}

}  // namespace Tolvane::Core
