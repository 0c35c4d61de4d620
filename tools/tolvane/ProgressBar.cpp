#include "ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace TolvaneHost {

ProgressBar::ProgressBar(std::string label, int width)
    : mLabel(std::move(label)), mWidth(width), mEnabled(isatty(STDERR_FILENO) == 1) {}

void ProgressBar::show(double fraction) {
    if (!mEnabled) return;
    // A NaN or out-of-range report must not make a bar longer than its width.
    const double clamped = std::isfinite(fraction) ? std::min(std::max(fraction, 0.0), 1.0) : 0.0;
    const int percent = static_cast<int>(std::floor(clamped * 100));
    if (percent == mShown) return;
    mShown = percent;
    const int filled = percent * mWidth / 100;
    std::fprintf(stderr, "\r%s[%s%s] %3d%%", mLabel.c_str(), std::string(filled, '#').c_str(),
                 std::string(mWidth - filled, '.').c_str(), percent);
    std::fflush(stderr);
}

void ProgressBar::end() {
    if (mEnabled && mShown >= 0) std::fputc('\n', stderr);
}

}  // namespace TolvaneHost
