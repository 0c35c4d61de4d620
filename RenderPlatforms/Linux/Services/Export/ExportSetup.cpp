/*
 * Turns an output size, frame rate and frame count into the numbers an export needs: even
 * dimensions, a bit rate, a frame range and an audio block size. Bits per pixel and bit rate are
 * two views of one setting, so setting either derives the other.
 */
#include "RenderPlatforms/Linux/Services/Export/ExportSetup.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// Clearing the lowest bit rounds odd sizes down, so 1081 becomes 1080. Negative sizes and a rate
// that is not a number become 0.
ExportSetup::ExportSetup(int outputWidth, int outputHeight, double frameRate, int64_t frames)
    : mWidth(std::max(0, outputWidth) & ~1),
      mHeight(std::max(0, outputHeight) & ~1),
      mFrameRate(frameRate > 0 ? frameRate : 0),
      mFrames(std::max<int64_t>(0, frames)) {
    setBpp(kDefaultBpp);
}

void ExportSetup::setBpp(float bpp) {
    mBpp = bpp;
    const float pixels = static_cast<float>(mWidth) * static_cast<float>(mHeight);
    mBitRate = static_cast<int>(static_cast<float>(mFrameRate) * pixels * bpp);
}

bool ExportSetup::setBitRate(int bitRate) {
    if (bitRate <= 0) {
        ZELogError("TLTemplateRender: bit rate %d refused", bitRate);
        return false;
    }
    mBitRate = bitRate;
    const float perSecond =
        static_cast<float>(mFrameRate) * static_cast<float>(mWidth) * static_cast<float>(mHeight);
    mBpp = perSecond > 0 ? static_cast<float>(bitRate) / perSecond : 0.0f;
    return true;
}

bool ExportSetup::setRange(float startSeconds, float durationSeconds) {
    if (mFrames == 0) {
        ZELogError("TLTemplateRender: _tlTemplate realDuration error");
        return false;
    }
    const float fps = static_cast<float>(mFrameRate);
    // The start is cut to a whole frame before the duration is added. At 30 fps, a start of 1.25 s
    // and a duration of 2 s give 37.5 and 97, so frames 37 to 96 are kept, 60 in all.
    const float startFrames = fps * startSeconds;
    const float endFrames =
        fps * durationSeconds + static_cast<float>(static_cast<int>(startFrames));
    // Values outside int (or not numbers) are refused rather than converted.
    const bool inRange =
        startFrames >= 0 && startFrames < 2.0e9f && endFrames >= 0 && endFrames < 2.0e9f;
    const int start = inRange ? static_cast<int>(startFrames) : 0;
    const int end = inRange ? static_cast<int>(endFrames) : 0;
    if (!inRange || start >= end || start >= mFrames) {
        ZELogError("TLTemplateRender: setRenderTimeRangeStartTime error");
        return false;
    }
    mStartIndex = start;
    // A range running past the last frame is shortened, not refused.
    mEndIndex = static_cast<int>(std::min<int64_t>(end, mFrames));
    return true;
}

int ExportSetup::audioBlockFrames() const {
    const float fps = static_cast<float>(mFrameRate);
    // The fraction is dropped: 44100 Hz at 30 fps gives 1470 samples per channel.
    return fps > 0 ? static_cast<int>(static_cast<float>(kAudioSampleRate) / fps) : 0;
}

bool ExportSetup::usable() const { return mWidth >= 2 && mHeight >= 2 && problem().empty(); }

std::string ExportSetup::problem() const {
    std::string reason = WorkLimits::sizeProblem(PictureKind::kVideo, mWidth, mHeight);
    if (reason.empty()) reason = WorkLimits::lengthProblem(mFrameRate, frameCount());
    return reason;
}

}  // namespace Tolvane::Core
