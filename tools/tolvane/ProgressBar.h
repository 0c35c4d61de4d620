// Draws "LABEL[#####.....]  42%  0:12 elapsed, 0:16 left" over itself on stderr while a command
// works, only when stderr is a terminal (a redirected stderr gets no bar). Redraws only when the
// percentage or the elapsed second changes. The time left is the elapsed time scaled by the
// share of the work still to do.
#pragma once

#include <chrono>
#include <string>

namespace TolvaneHost {

class ProgressBar {
public:
    // `label` goes before the bar ("compose " or none); `width` is the bar's length in cells.
    // The elapsed time counts from here.
    ProgressBar(std::string label, int width);

    bool enabled() const { return mEnabled; }
    // Shows `fraction` of the work done, clamped to 0..1.
    void show(double fraction);
    // Ends the bar's line if it was drawn.
    void end();

    // The text of the bar for `fraction` done after `elapsedSeconds` (no leading "\r").
    static std::string line(const std::string& label, int width, double fraction,
                            double elapsedSeconds);
    // "M:SS", or "H:MM:SS" from an hour on.
    static std::string clock(double seconds);

private:
    std::string mLabel;
    int mWidth;
    bool mEnabled;
    std::chrono::steady_clock::time_point mStart;
    int mShown = -1;
    long long mShownSecond = -1;
};

}  // namespace TolvaneHost
