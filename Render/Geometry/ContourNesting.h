// Nests the rings of a strictly simple polygon union (Clipper's union with its strictly simple
// option, taken as a list of rings) into the tree Clipper's poly-tree output would give: outlines
// under the root or under the hole they lie in, holes under their outline, children in the order
// of the rings. Clipper builds that tree itself by re-checking every ring it has made whenever a
// ring splits (its "first left" links), which costs the square of the rings on unions of many
// outlines (thousands of touching holes: minutes); here a ring's parent is the smallest ring of
// the other kind around it, found by casting a ray from beside the middle of its longest edge
// through a grid of the other kind's edges (SegmentGrid), as far as the first ring found to hold
// it.
//
// Rings of a strictly simple union do not cross. They touch at shared points, and a hole may
// share edges with the island in it (two overlapping round holes under the non-zero rule: the
// part both cover is filled, bounded by edges of both); the ray starts a hair outside the ring,
// just inside such a hole. A ring's parent is of the other kind (a hole's an outline, an
// outline's a hole or the root). Where Clipper's own links pick another ring for rings that
// touch, the tree differs from Clipper's, never the rings. Rings of fewer than three points are
// dropped, as in Clipper's tree. Its steps count on Clipper's step counter
// (ClipperLib::CountSteps), which throws clipperException past its limit, the rings then left half
// nested.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Geometry/SegmentGrid.h"

namespace Tolvane::Core {

class ContourNesting {
public:
    // Builds the tree of rings (taken over); root() holds it until the next call.
    void nest(ClipperLib::Paths& rings);
    // The tree's root: no contour, a hole by convention (as Clipper's poly-tree), its children
    // the outermost rings.
    const ClipperLib::PolyNode& root() const { return mRoot; }

private:
    ClipperLib::PolyNode mRoot;
    std::vector<std::unique_ptr<ClipperLib::PolyNode>> mNodes;
    SegmentGrid mGrid[2];  // holes' edges, outlines' edges
    std::vector<uint32_t> mEdgeRing;
    std::vector<size_t> mLastColumn;
    std::vector<uint32_t> mPending;
    std::vector<uint32_t> mCrossings;
    std::vector<uint32_t> mTouched;
    std::vector<uint32_t> mSeen;
    uint32_t mSeenMark = 0;
};

}  // namespace Tolvane::Core
