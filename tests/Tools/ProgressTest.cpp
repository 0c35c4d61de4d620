// The host's progress: the terminal bar with its elapsed time and estimate of the time left, and
// the plain lines of a redirected stderr, one per change of the whole percentage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ProgressBar.h"
#include "ProgressLines.h"

using TolvaneHost::ProgressBar;
using TolvaneHost::ProgressLines;

TEST(HostProgress, BarShowsElapsedTimeAndTheTimeLeft) {
    const struct {
        const char* label;
        int width;
        double fraction;
        double elapsed;
        const char* line;
    } kCases[] = {
        // A quarter done in 10 s leaves three quarters: 30 s.
        {"render ", 8, 0.25, 10, "render [##......]  25%  0:10 elapsed, 0:30 left"},
        // Nothing done yet: no estimate.
        {"", 4, 0.0, 5, "[....]   0%  0:05 elapsed"},
        {"x ", 4, 1.0, 3725, "x [####] 100%  1:02:05 elapsed, 0:00 left"},
        // Seconds are rounded: 59.6 s shows as a minute either way.
        {"", 10, 0.5, 59.6, "[#####.....]  50%  1:00 elapsed, 1:00 left"},
        // Reports outside 0..1 are clamped; a NaN counts as nothing done.
        {"", 4, 1.5, 2, "[####] 100%  0:02 elapsed, 0:00 left"},
        {"", 4, std::nan(""), 0, "[....]   0%  0:00 elapsed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProgressBar::line(c.label, c.width, c.fraction, c.elapsed), c.line);
    }
}

TEST(HostProgress, LinesOnlyWhenThePercentageChanges) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressLines lines("render", 200, out);
    const struct {
        double fraction;
        bool written;
    } kSteps[] = {{0.001, true}, {0.004, false}, {0.01, true}, {0.0199, false},
                  {0.5, true},   {0.5, false},   {1.0, true},  {1.0, false}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.fraction);
        EXPECT_EQ(lines.show(step.fraction), step.written);
    }
    std::rewind(out);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
    std::fclose(out);
    EXPECT_EQ(text,
              "render   0% (0/200 frames)\n"
              "render   1% (2/200 frames)\n"
              "render  50% (100/200 frames)\n"
              "render 100% (200/200 frames)\n");
}
