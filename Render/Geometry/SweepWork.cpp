/*
 * Estimates the cost of sweeping a set of edges from bottom to top, weighing the edges active at
 * each height, point and crossing. The cheap sums over heights come first, and crossings are
 * searched for only if those stay within the limit.
 */
#include "Render/Geometry/SweepWork.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace Tolvane::Core {

// Gives infinity once the work exceeds maxWork, and -1 when EdgeCrossings::Count reports a
// negative result, which is checked first.
double SweepWork::Estimate(std::vector<EdgeCrossings::Segment>& segments, double maxWork,
                           int64_t maxPairs, int64_t* crossings,
                           const std::function<void(double, double, int64_t)>* seen,
                           int64_t* tested) {
    // The span of every edge that is not level, and the height of every point.
    std::vector<double> low, high, heights;
    low.reserve(segments.size());
    high.reserve(segments.size());
    heights.reserve(segments.size() * 2);
    for (const EdgeCrossings::Segment& s : segments) {
        const double a = static_cast<double>(s.a.Y), b = static_cast<double>(s.b.Y);
        heights.push_back(a);
        heights.push_back(b);
        // A level edge is never active, but its heights still count as stops of the sweep.
        if (a == b) continue;
        low.push_back(std::min(a, b));
        high.push_back(std::max(a, b));
    }
    std::sort(low.begin(), low.end());
    std::sort(high.begin(), high.end());
    // Edges active at height y: begun at or before it and not yet ended.
    auto active = [&](double y) {
        // An edge from 0 to 10 is active at 0 but no longer at 10. Both lists must be sorted by
        // now.
        return static_cast<double>(std::upper_bound(low.begin(), low.end(), y) - low.begin()) -
               static_cast<double>(std::upper_bound(high.begin(), high.end(), y) - high.begin());
    };
    // Both sums in one walk up the sorted heights: the edges begun and ended by each.
    double atPoints = 0.0, atHeights = 0.0;
    std::sort(heights.begin(), heights.end());
    size_t begun = 0, ended = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        const double y = heights[i];
        while (begun < low.size() && low[begun] <= y) ++begun;
        while (ended < high.size() && high[ended] <= y) ++ended;
        const double count = static_cast<double>(begun) - static_cast<double>(ended);
        atPoints += count;
        // Equal heights are neighbours after sorting, so each counts once here but once per point
        // above. Two edges from 0 to 10 give atPoints = 4 and atHeights = 2.
        if (i == 0 || heights[i - 1] != y) atHeights += count;
    }
    double work = kPerHeight * atHeights + kPerPoint * atPoints;
    int64_t counted = 0;
    if (crossings != nullptr) *crossings = 0;
    if (work > maxWork) return std::numeric_limits<double>::infinity();
    const std::function<bool(double, double, int64_t)> onCrossing = [&](double x, double y,
                                                                        int64_t number) {
        // A crossing costs as many units as there are edges active at its height, times its
        // number. Returning false asks the search to stop once the limit is passed.
        work += kPerCrossing * active(y) * static_cast<double>(number);
        counted += number;
        if (seen != nullptr) (*seen)(x, y, number);
        return work <= maxWork;
    };
    // The huge count limit leaves maxWork and maxPairs as the practical bounds.
    const int64_t found = EdgeCrossings::Count(segments, std::numeric_limits<int64_t>::max() - 1,
                                               maxPairs, &onCrossing, tested);
    if (crossings != nullptr) *crossings = counted;
    if (found < 0) return -1.0;
    return work > maxWork ? std::numeric_limits<double>::infinity() : work;
}

}  // namespace Tolvane::Core
