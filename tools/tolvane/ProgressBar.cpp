/*
 * Draws a one-line bar that overwrites itself. show() drops a call when drawing is off or nothing
 * visible has changed, and otherwise prints what line() builds. line() and clock() depend on their
 * arguments alone, so the text can be had without a terminal. The last percentage drawn also tells
 * end() whether a line is open.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace TolvaneHost {

namespace {

// A NaN or out-of-range report must not make a bar longer than its width.
double clamped(double fraction) {
    // Infinity counts as no work done, like NaN, so it gives 0 and not 1.
    return std::isfinite(fraction) ? std::min(std::max(fraction, 0.0), 1.0) : 0.0;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, int width)
    : mLabel(std::move(label)),
      mWidth(width),
      mEnabled(isatty(STDERR_FILENO) == 1),
      mStart(std::chrono::steady_clock::now()) {}

std::string ProgressBar::clock(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 gives "1:00" and never "0:60".
    const long long total = std::llround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

std::string ProgressBar::line(const std::string& label, int width, double fraction,
                              double elapsedSeconds) {
    const double done = clamped(fraction);
    // Rounding down keeps 100% for finished work: 0.999 shows 99%.
    const int percent = static_cast<int>(std::floor(done * 100));
    // Taken from the whole percentage, so bar and number agree: 42% of 20 cells fills 8. It cannot
    // pass width, which keeps the count of dots from going negative.
    const int filled = percent * width / 100;
    char head[16];
    std::snprintf(head, sizeof head, "] %3d%%  ", percent);
    std::string text = label + "[" + std::string(filled, '#') + std::string(width - filled, '.') +
                       head + clock(elapsedSeconds) + " elapsed";
    // Nothing is known of the time left before the first report of work done.
    if (done > 0) text += ", " + clock(elapsedSeconds * (1 - done) / done) + " left";
    return text;
}

void ProgressBar::show(double fraction) {
    if (!mEnabled) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    const int percent = static_cast<int>(std::floor(clamped(fraction) * 100));
    const long long second = static_cast<long long>(elapsed);
    // mShown starts at -1, which no percentage equals, so the first call draws.
    if (percent == mShown && second == mShownSecond) return;
    mShown = percent;
    mShownSecond = second;
    // "\033[K" clears what a longer earlier line left to the right.
    std::fprintf(stderr, "\r%s\033[K", line(mLabel, mWidth, fraction, elapsed).c_str());
    std::fflush(stderr);
}

void ProgressBar::end() {
    if (mEnabled && mShown >= 0) std::fputc('\n', stderr);
}

}  // namespace TolvaneHost
