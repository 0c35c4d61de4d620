// Estimates the work of Clipper's sweep over a set of segments (the sides of a stroke's band, or
// a grown mask's) before running it, in units of about 0.42 ns of this machine's sweep. Clipper
// walks its list of active edges (the edges spanning the sweep's height) at every height where a
// point lies, at every crossing it handles and at every point it inserts; the estimate weighs
// the sums of the list's length at those places as fitted to measured strokes of repeated
// circles, concentric rings, rosettes, random walks, scribbles, combs, spirals and spiky stars:
//     186 x (the list at every distinct height) + the list at every crossing
//     + 5 x (the list at every point),
// which those strokes' times keep within a factor of four (a spiky star's, whose crossings
// split and join rings thousands of points long, run furthest above it).
// Estimating stops once the work passes maxWork (+infinity then), or where the grid of segments
// holds more than maxPairs close pairs to test for crossings (-1). With crossings, the crossings
// counted on the way are stored there (all of them when the estimate is finite); with seen, it
// is called with the x, y and number of every crossing counted; with tested, the grid entries
// filed and the pairs of segments tested for a crossing are added there.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Render/Geometry/EdgeCrossings.h"

namespace Tolvane::Core {

class SweepWork {
public:
    static double Estimate(
        std::vector<EdgeCrossings::Segment>& segments, double maxWork, int64_t maxPairs,
        int64_t* crossings = nullptr,
        const std::function<void(double x, double y, int64_t number)>* seen = nullptr,
        int64_t* tested = nullptr);

private:
    SweepWork() = delete;
    static constexpr double kPerHeight = 186.0;
    static constexpr double kPerCrossing = 1.0;
    static constexpr double kPerPoint = 5.0;
};

}  // namespace Tolvane::Core
