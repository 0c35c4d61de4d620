// Progress for a stderr that is not a terminal (a log file, a pipe): one plain line each time the
// whole percentage changes, "LABEL 42% (21/50 frames)", so a log holds at most 101 lines and
// never the same one twice in a row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace TolvaneHost {

class ProgressLines {
public:
    // `frames` is the count the fraction refers to; lines go to `out`.
    ProgressLines(std::string label, int64_t frames, std::FILE* out = stderr);
    // Shows `fraction` (clamped to 0..1) of the frames done; true when a line was written.
    bool show(double fraction);

private:
    std::string mLabel;
    int64_t mFrames;
    std::FILE* mOut;
    int mShown = -1;
};

}  // namespace TolvaneHost
