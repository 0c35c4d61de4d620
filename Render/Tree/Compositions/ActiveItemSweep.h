// The most items drawn at one time, for things each drawn over a span of time with a count of
// items: the shape layers of a tree, each over the times of the main composition at which it
// is drawn. Spans are added with their counts; peak sweeps them in time order.
//
// A span holds its start and not its end, as a layer is visible from its in point up to its
// out point. Times are seconds, compared at whole microseconds: a span that ends where the
// next begins does not overlap it even when the two ends differ by rounding, and a span
// shorter than that holds no time a frame is drawn at. Ends may be infinite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolvane::Core {

class ActiveItemSweep {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    struct Peak {
        // The largest sum of the counts of the spans that hold one time, and the first time
        // that holds it (0 when no span holds any time).
        int64_t items = 0;
        double time = 0.0;
        // The span (in the order added) at whose start the sum first passes the cap given to
        // peak; kNone when it never does. Spans that start at one time are taken in the order
        // added.
        size_t passing = kNone;
    };

    // A span from start up to end holding count items; empty, reversed and NaN spans and
    // counts of 0 or less add nothing.
    void add(double start, double end, int64_t count);
    Peak peak(int64_t cap) const;
    size_t size() const { return mSpans.size(); }

private:
    struct Span {
        int64_t start;  // microseconds
        int64_t end;
        int64_t count;
        size_t index;  // in the order added
    };
    std::vector<Span> mSpans;
    size_t mAdded = 0;
};

}  // namespace Tolvane::Core
