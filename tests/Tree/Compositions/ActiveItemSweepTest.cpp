#include "Render/Tree/Compositions/ActiveItemSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Tolvane::Core;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Span {
    double start;
    double end;
    int64_t count;
};

}  // namespace

// The most items at one time, the first time it is reached and the span at which the sum first
// passes a cap of 10.
TEST(ActiveItemSweep, TheMostItemsAtOneTime) {
    const struct Case {
        const char* what;
        std::vector<Span> spans;
        int64_t items;
        double time;
        size_t passing;
    } cases[] = {
        {"nothing", {}, 0, 0.0, ActiveItemSweep::kNone},
        {"one span", {{1, 2, 4}}, 4, 1.0, ActiveItemSweep::kNone},
        // Frame by frame: each span ends where the next begins, so one at a time counts.
        {"adjacent", {{0, 1, 8}, {1, 2, 8}, {2, 3, 8}}, 8, 0.0, ActiveItemSweep::kNone},
        // An end and a start that differ by rounding still meet.
        {"adjacent after rounding",
         {{0, 1.0 / 3, 8}, {0.33333333333, 1, 8}},
         8,
         0.0,
         ActiveItemSweep::kNone},
        {"overlap", {{0, 2, 6}, {1, 3, 6}}, 12, 1.0, 1},
        {"three, two at a time", {{0, 2, 6}, {1, 3, 3}, {2, 4, 6}}, 9, 1.0, ActiveItemSweep::kNone},
        // All at one time passes at the one added last among those starting together.
        {"together", {{0, 1, 4}, {0, 1, 4}, {0, 1, 4}}, 12, 0.0, 2},
        // The span passing first in time, not in the order added.
        {"later added, earlier passing", {{5, 6, 11}, {1, 2, 11}}, 11, 1.0, 1},
        // A span shorter than a microsecond holds no time.
        {"too short", {{0, 1, 6}, {0.5, 0.5000001, 6}}, 6, 0.0, ActiveItemSweep::kNone},
        {"empty, reversed, NaN and no items",
         {{1, 1, 20}, {2, 1, 20}, {std::nan(""), 1, 20}, {0, 1, 0}, {0, 1, -5}},
         0,
         0.0,
         ActiveItemSweep::kNone},
        // Held to the nested composition's first or last frame: unbounded ends.
        {"unbounded", {{-kInf, 1, 6}, {0.5, kInf, 6}, {100, 101, 1}}, 12, 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveItemSweep sweep;
        for (const Span& span : c.spans) sweep.add(span.start, span.end, span.count);
        const ActiveItemSweep::Peak peak = sweep.peak(10);
        EXPECT_EQ(peak.items, c.items);
        EXPECT_DOUBLE_EQ(peak.time, c.time);
        EXPECT_EQ(peak.passing, c.passing);
    }
}
