#include "Render/Tree/Compositions/ActiveItemSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tolvane::Core {

namespace {

// Seconds to whole microseconds; infinite and far times to the ends of the range.
int64_t microseconds(double seconds) {
    constexpr double kFar = 1e12;  // seconds: far beyond any template's length
    if (seconds <= -kFar) return std::numeric_limits<int64_t>::min();
    if (seconds >= kFar) return std::numeric_limits<int64_t>::max();
    return std::llround(seconds * 1e6);
}

}  // namespace

void ActiveItemSweep::add(double start, double end, int64_t count) {
    const size_t index = mAdded++;
    if (std::isnan(start) || std::isnan(end) || count <= 0) return;
    const int64_t from = microseconds(start);
    const int64_t to = microseconds(end);
    if (from >= to) return;
    mSpans.push_back(Span{from, to, count, index});
}

ActiveItemSweep::Peak ActiveItemSweep::peak(int64_t cap) const {
    struct Event {
        int64_t time;
        bool starts;
        size_t span;
    };
    std::vector<Event> events;
    events.reserve(mSpans.size() * 2);
    for (size_t i = 0; i < mSpans.size(); ++i) {
        events.push_back(Event{mSpans[i].start, true, i});
        events.push_back(Event{mSpans[i].end, false, i});
    }
    // At one time the spans that end go first (they do not hold it), then those that start, in
    // the order added.
    std::sort(events.begin(), events.end(), [this](const Event& a, const Event& b) {
        if (a.time != b.time) return a.time < b.time;
        if (a.starts != b.starts) return !a.starts;
        return mSpans[a.span].index < mSpans[b.span].index;
    });
    Peak peak;
    int64_t running = 0;
    for (const Event& event : events) {
        const Span& span = mSpans[event.span];
        if (!event.starts) {
            running -= span.count;
            continue;
        }
        // Counts are bounded by the items a tree may hold: no overflow.
        running += span.count;
        if (running > cap && peak.passing == kNone) peak.passing = span.index;
        if (running > peak.items) {
            peak.items = running;
            peak.time = event.time == std::numeric_limits<int64_t>::min()
                            ? -std::numeric_limits<double>::infinity()
                            : static_cast<double>(event.time) / 1e6;
        }
    }
    return peak;
}

}  // namespace Tolvane::Core
