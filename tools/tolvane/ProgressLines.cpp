/*
 * Writes a progress line when the whole percentage differs from the last one written, and flushes
 * it so a reader of the log sees it at once.
 */
#include "ProgressLines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace TolvaneHost {

ProgressLines::ProgressLines(std::string label, int64_t frames, std::FILE* out)
    : mLabel(std::move(label)), mFrames(frames), mOut(out) {}

bool ProgressLines::show(double fraction) {
    const double done = std::isfinite(fraction) ? std::min(std::max(fraction, 0.0), 1.0) : 0.0;
    const int percent = static_cast<int>(std::floor(done * 100));
    // The initial -1 lets the first call write even at 0%.
    if (percent == mShown) return false;
    mShown = percent;
    // 0.425 of 50 frames gives 42% and, from 21.25, 21 frames.
    std::fprintf(mOut, "%s %3d%% (%lld/%lld frames)\n", mLabel.c_str(), percent,
                 static_cast<long long>(std::llround(done * static_cast<double>(mFrames))),
                 static_cast<long long>(mFrames));
    std::fflush(mOut);
    return true;
}

}  // namespace TolvaneHost
