// Draws "LABEL[#####.....]  42%" over itself on stderr while a command works, only when stderr
// is a terminal (a redirected stderr gets no bar). Redraws only when the percentage changes.
#pragma once

#include <string>

namespace TolvaneHost {

class ProgressBar {
public:
    // `label` goes before the bar ("compose " or none); `width` is the bar's length in cells.
    ProgressBar(std::string label, int width);

    bool enabled() const { return mEnabled; }
    // Shows `fraction` of the work done, clamped to 0..1.
    void show(double fraction);
    // Ends the bar's line if it was drawn.
    void end();

private:
    std::string mLabel;
    int mWidth;
    bool mEnabled;
    int mShown = -1;
};

}  // namespace TolvaneHost
