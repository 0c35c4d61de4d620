// Counts the points where segments cross one another: the work a union of outlines does beyond
// sorting their points, for a sweep over the plane processes every crossing. Only proper
// crossings count (each segment strictly on both sides of the other's line): segments that touch
// or run along one another cost the sweep nothing more. Copies of one segment are counted once
// with their number (outlines piled exactly on one another cross nowhere). The distinct segments
// are filed in a grid of about one cell per segment (SegmentGrid) and the pairs filed under one
// cell are tested, each crossing counted in the cell it lies in.
//
// Counting stops past a cap, and so does testing past a cap of pairs (outlines piled on one
// another are refused without testing every pair).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

namespace Tolvane::Core {

class EdgeCrossings {
public:
    struct Segment {
        ClipperLib::IntPoint a, b;
    };

    // Appends the edges of a closed ring (the last point joins the first).
    static void AddRing(const ClipperLib::Path& ring, std::vector<Segment>& out);

    // Where the segments cross, counted up to maxCrossings + 1; -1 when more than maxPairs
    // pairs of distinct segments share cells of the grid (not tested then). Reorders segments.
    // With onCrossing, calls it with the x and y of each crossing and its number (of pairs of
    // copies);
    // counting stops where it returns false (the count returned is then maxCrossings + 1).
    // With tested, the entries filed in the grid and the pairs tested for a crossing are added
    // there (the counting's own work).
    static int64_t Count(
        std::vector<Segment>& segments, int64_t maxCrossings, int64_t maxPairs,
        const std::function<bool(double x, double y, int64_t number)>* onCrossing = nullptr,
        int64_t* tested = nullptr);
};

}  // namespace Tolvane::Core
