// Triangulates a polygon with holes by ear clipping, with the call shape of the earcut library:
// rings of points in (ring 0 the outline, the others its holes), triangle indices out, counted
// over the points of all rings in order.
//
// Holes are joined to the outline by bridges from their leftmost points, which turns the polygon
// into one ring; ears are then cut off, with a z-order index of the vertices to keep the search
// for points inside a candidate ear short on large rings. When no ear is found the ring is
// cleaned (duplicate and collinear points dropped), small self-intersections are cured, and at
// last the ring is split along a valid diagonal. Input it cannot make sense of (fewer than three
// points, non-finite coordinates, zero area) gives no triangles, never a crash.
//
// Orientation of the rings does not matter. Not thread-safe: use one object per thread (the
// scratch storage is reused across calls).
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Geometry/SegmentGrid.h"

namespace Tolvane::Core {

class PolygonTriangulator {
public:
    // gridFrom: rings of more points than this use the grid of edges (kGridThreshold); the
    // triangles are the same whatever it is.
    explicit PolygonTriangulator(size_t gridFrom = kGridThreshold) : mGridFrom(gridFrom) {}

    using Ring = std::vector<Vec2T<double>>;

    // Appends nothing and returns false for degenerate input; otherwise replaces out by three
    // indices per triangle.
    bool triangulate(const std::vector<Ring>& rings, std::vector<uint32_t>& out);

    // Steps of work (points looked at) one call may take before it gives up, returning false
    // with gaveUp() true; unbounded unless set. The triangles of a call that keeps within it do
    // not depend on it.
    void setWorkLimit(uint64_t steps) { mWorkLimit = steps; }
    // Times one call may find no ear on a ring and split it before it gives up (each costs a
    // pass over the ring); unbounded unless set.
    void setSplitLimit(uint64_t splits) { mSplitLimit = splits; }
    bool gaveUp() const { return mGaveUp; }
    // Steps the last call took, and its splits.
    uint64_t work() const { return mWork; }
    uint64_t splits() const { return mSplits; }

    // One-shot form.
    static std::vector<uint32_t> Triangulate(const std::vector<Ring>& rings);

    // Rings of more points than this get the z-order index.
    static constexpr size_t kHashThreshold = 80;
    // A ring of more points than this is split, and holes are joined to it, with its edges in a
    // grid (SegmentGrid): a candidate diagonal or bridge is tested against the edges near it,
    // not against every edge.
    static constexpr size_t kGridThreshold = 64;
    // Most points accepted in one call (indices are 32-bit; the ear search is quadratic at worst).
    static constexpr size_t kMaxPoints = 1u << 22;

private:
    struct Node {
        uint32_t index;
        double x, y;
        int32_t prev = -1, next = -1;
        int32_t prevZ = -1, nextZ = -1;
        uint32_t z = 0;
        bool steiner = false;
        // The ring piece the node is in (pieces part when a ring is split).
        uint32_t piece = 0;
        // The point that kept this node from being an ear the last time it was tested, and the
        // neighbours of both then: while they are the same, it still does.
        int32_t blocker = -1;
        int32_t blockPrev = -1, blockNext = -1, blockerPrev = -1, blockerNext = -1;
    };

    int32_t insertNode(uint32_t index, double x, double y, int32_t last);
    void removeNode(int32_t p);
    int32_t linkedList(const Ring& ring, uint32_t base, bool outline);
    int32_t filterPoints(int32_t start, int32_t end);
    // Drops repeated points and points in line with their neighbours at p and just after it;
    // a node of the ring that is left.
    int32_t filterNear(int32_t p);
    void earcutLinked(int32_t ear);
    // Whether ear can be cut off; remembers what blocks it.
    bool earAt(int32_t ear);
    bool isEar(int32_t ear, int32_t& blocker) const;
    bool isEarHashed(int32_t ear, int32_t& blocker) const;
    // After the ring was split along a - b (splitPolygon) into the pieces through a and through
    // bCopy: gives the smaller piece a number of its own and, with the z-order index on, parts
    // the index between the two.
    void partPieces(int32_t a, int32_t b, int32_t aCopy, int32_t bCopy);
    int32_t cureLocalIntersections(int32_t start);
    bool splitEarcut(int32_t start, int32_t& first, int32_t& second);
    // Files the edges of the ring through start in mRingGrid when it has more than
    // mGridFrom points; whether it did.
    bool indexRing(int32_t start);
    // Marks of the nodes a grid lookup has met (a node's edge may be filed in several cells).
    void nextSighting() const;
    bool firstSight(uint32_t node) const;
    int32_t eliminateHoles(const std::vector<Ring>& rings, int32_t outer);
    int32_t eliminateHole(int32_t hole, int32_t outer);
    int32_t findHoleBridge(int32_t hole, int32_t outer) const;
    // The outline's node at the hole's point whose corner holds the hole's corner there; -1 for
    // none.
    int32_t touchingNode(int32_t hole, int32_t outer) const;
    // Files the outline's edges in mGrid when the rings have more than mGridFrom points;
    // whether it did.
    bool indexOutline(const std::vector<Ring>& rings, int32_t outer);
    // Files the edges of the nodes from `from` up to (not including) `to` in mGrid; the whole
    // ring when they are the same.
    void fileEdges(int32_t from, int32_t to);
    // Still linked in its ring (removeNode takes a node out for good).
    bool live(int32_t p) const;
    // Orders distinct nodes of one ring as a walk along it from `from` meets them.
    void sortAlong(std::vector<int32_t>& nodes, int32_t from) const;
    int32_t getLeftmost(int32_t start) const;
    bool isValidDiagonal(int32_t a, int32_t b) const;
    bool intersectsPolygon(int32_t a, int32_t b) const;
    bool locallyInside(int32_t a, int32_t b) const;
    // Whether q lies strictly inside the corner prev -> at -> next (the side the ring's inside
    // is on).
    bool strictlyInCorner(int32_t prev, int32_t at, int32_t next, int32_t q) const;
    // Whether a and b, at one point, can be joined there (a hole to the outline, or a ring split
    // in two) without the two corners it makes overlapping.
    bool cornersApart(int32_t a, int32_t b) const;
    bool middleInside(int32_t a, int32_t b) const;
    bool sectorContainsSector(int32_t m, int32_t p) const;
    int32_t splitPolygon(int32_t a, int32_t b);
    void indexCurve(int32_t start);
    void sortLinked(int32_t list);
    uint32_t zOrder(double x, double y) const;
    // Twice the signed area of p, q, r: positive when r lies left of p -> q (y up).
    double cross(int32_t p, int32_t q, int32_t r) const {
        const Node& a = n(p);
        const Node& b = n(q);
        const Node& c = n(r);
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }
    bool equals(int32_t p, int32_t q) const { return n(p).x == n(q).x && n(p).y == n(q).y; }
    bool segmentsIntersect(int32_t p1, int32_t q1, int32_t p2, int32_t q2) const;
    void emit(int32_t a, int32_t b, int32_t c);

    Node& n(int32_t i) { return mNodes[static_cast<size_t>(i)]; }
    const Node& n(int32_t i) const { return mNodes[static_cast<size_t>(i)]; }

    bool spent() const { return mWork > mWorkLimit || mSplits > mSplitLimit; }

    size_t mGridFrom;
    uint64_t mWorkLimit = UINT64_MAX;
    uint64_t mSplitLimit = UINT64_MAX;
    uint64_t mSplits = 0;
    uint32_t mNextPiece = 1;
    mutable uint64_t mWork = 0;
    bool mGaveUp = false;
    std::vector<Node> mNodes;
    // The edges of the ring splitEarcut works on (from the first split on, kept up to date) while
    // mRingGridded, of the outline the holes are joined to while mOuterGridded.
    SegmentGrid mGrid;
    bool mRingGridded = false;
    bool mOuterGridded = false;
    mutable std::vector<int32_t> mScratch;
    mutable std::vector<uint32_t> mSeen;
    mutable uint32_t mSeenMark = 0;
    std::vector<uint32_t>* mOut = nullptr;
    bool mHashing = false;
    double mMinX = 0, mMinY = 0, mInvSize = 0;
};

}  // namespace Tolvane::Core
