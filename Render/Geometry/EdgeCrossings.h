// Counts where the edges of closed outlines (fixed-point rings, as the Clipper polygon library
// takes them) meet one another: the work a union of the outlines does beyond sorting its
// points, for a sweep over the plane processes every crossing. Edges are filed in a grid of
// about one cell per edge (SegmentGrid) and the pairs filed under one cell are tested; a pair
// that meets in several cells counts in each (an upper bound, never below the crossings). Two
// edges one after the other on a ring do not count.
//
// Counting stops past a cap, and so does testing past a cap of pairs (outlines piled on one
// another are refused without testing every pair).
#pragma once

#include <cstdint>
#include <vector>

#include <polyclipping/clipper.hpp>

namespace Tolvane::Core {

class EdgeCrossings {
public:
    // Where the edges of the rings meet, counted up to maxCrossings + 1; -1 when more than
    // maxPairs pairs of edges share cells of the grid (not tested then).
    static int64_t Count(const std::vector<const ClipperLib::Path*>& rings, int64_t maxCrossings,
                         int64_t maxPairs);
};

}  // namespace Tolvane::Core
