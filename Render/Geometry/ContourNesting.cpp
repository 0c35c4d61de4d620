#include "Render/Geometry/ContourNesting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tolvane::Core {

void ContourNesting::nest(ClipperLib::Paths& rings) {
    mRoot.Childs.clear();
    mNodes.clear();
    rings.erase(std::remove_if(rings.begin(), rings.end(),
                               [](const ClipperLib::Path& r) { return r.size() < 3; }),
                rings.end());
    const size_t count = rings.size();
    if (count == 0) return;

    // Every edge in the grid, under its ring.
    PointBox box;
    size_t edges = 0;
    for (const ClipperLib::Path& ring : rings) {
        for (const ClipperLib::IntPoint& p : ring)
            box.add(static_cast<double>(p.X), static_cast<double>(p.Y));
        edges += ring.size();
    }
    // Its work counts on Clipper's step counter: a step per edge filed, per edge a ray meets and
    // per column it walks (ClipperLib::Area counts its own).
    ClipperLib::CountSteps(edges);
    std::vector<double> area(count);
    for (size_t r = 0; r < count; ++r) area[r] = ClipperLib::Area(rings[r]);
    // Far below the fixed-point unit, far above the rounding of coordinates of this size.
    const double nudge = 1e-3 + 1e-12 * std::max({std::fabs(box.minX), std::fabs(box.minY),
                                                  std::fabs(box.maxX), std::fabs(box.maxY)});
    std::vector<int64_t> parent(count, -1);
    // Edges of outlines (positive area) and of holes in two grids: a ring's parent is of the
    // other kind, so its ray looks only at the other kind's edges (an arrangement of islands
    // without holes casts no ray through anything).
    size_t kindEdges[2] = {0, 0};
    for (size_t r = 0; r < count; ++r) kindEdges[area[r] > 0 ? 1 : 0] += rings[r].size();
    if (count > 1 && kindEdges[0] > 0 && kindEdges[1] > 0) {
        std::vector<const ClipperLib::IntPoint*> starts;
        starts.reserve(edges);
        mEdgeRing.clear();
        for (int kind = 0; kind < 2; ++kind) mGrid[kind].reset(box, kindEdges[kind]);
        mLastColumn.resize(count);
        for (uint32_t r = 0; r < count; ++r) {
            const ClipperLib::Path& ring = rings[r];
            SegmentGrid& grid = mGrid[area[r] > 0 ? 1 : 0];
            ClipperLib::cInt right = ring[0].X;
            for (size_t i = 0; i < ring.size(); ++i) {
                const ClipperLib::IntPoint& a = ring[i];
                const ClipperLib::IntPoint& b = ring[(i + 1) % ring.size()];
                grid.add(static_cast<uint32_t>(mEdgeRing.size()), static_cast<double>(a.X),
                         static_cast<double>(a.Y), static_cast<double>(b.X),
                         static_cast<double>(b.Y));
                mEdgeRing.push_back(r);
                starts.push_back(&a);
                right = std::max(right, a.X);
            }
            mLastColumn[r] = grid.columnOf(static_cast<double>(right));
        }
        auto endOf = [&](uint32_t e) {
            const ClipperLib::Path& ring = rings[mEdgeRing[e]];
            const size_t i = static_cast<size_t>(starts[e] - ring.data());
            return &ring[(i + 1) % ring.size()];
        };
        mCrossings.assign(count, 0);
        mSeen.assign(edges, 0);
        mSeenMark = 0;
        // Rings met by the ray, the one whose edges all lie in the columns walked first on top.
        auto laterLast = [this](uint32_t a, uint32_t b) { return mLastColumn[a] > mLastColumn[b]; };
        for (uint32_t r = 0; r < count; ++r) {
            // From just outside the middle of the ring's longest edge towards +x: a ring crossed
            // an odd number of times holds that point. (A hole and an island in it may share an
            // edge: just outside the island is inside the hole.)
            const ClipperLib::Path& ring = rings[r];
            ClipperLib::CountSteps(ring.size());
            size_t longest = 0;
            double best = -1.0;
            for (size_t i = 0; i < ring.size(); ++i) {
                const ClipperLib::IntPoint& a = ring[i];
                const ClipperLib::IntPoint& b = ring[(i + 1) % ring.size()];
                const double dx = static_cast<double>(b.X - a.X);
                const double dy = static_cast<double>(b.Y - a.Y);
                if (dx * dx + dy * dy > best) {
                    best = dx * dx + dy * dy;
                    longest = i;
                }
            }
            const ClipperLib::IntPoint& a = ring[longest];
            const ClipperLib::IntPoint& b = ring[(longest + 1) % ring.size()];
            // Inside lies left of the edges of a ring of positive area, right of a hole's.
            const double side = area[r] > 0 ? nudge : -nudge;
            const double ex = static_cast<double>(b.X - a.X), ey = static_cast<double>(b.Y - a.Y);
            const double length = std::sqrt(ex * ex + ey * ey);
            const double px =
                (static_cast<double>(a.X) + static_cast<double>(b.X)) / 2 + side * ey / length;
            const double py =
                (static_cast<double>(a.Y) + static_cast<double>(b.Y)) / 2 - side * ex / length;
            if (++mSeenMark == 0) {
                std::fill(mSeen.begin(), mSeen.end(), 0);
                mSeenMark = 1;
            }
            mTouched.clear();
            mPending.clear();
            double smallest = std::numeric_limits<double>::infinity();
            // The smallest ring of the other kind holding the point is the one right around the
            // ring. Once the ray has passed every column of a ring it crossed an odd number of
            // times, that ring holds the point, and so does any smaller ring that does: rings of
            // the union do not cross, so a smaller one holding the point lies within it and
            // has been passed too. The walk stops there.
            auto settle = [&](size_t column) {
                bool found = false;
                while (!mPending.empty() && mLastColumn[mPending.front()] < column) {
                    std::pop_heap(mPending.begin(), mPending.end(), laterLast);
                    const uint32_t other = mPending.back();
                    mPending.pop_back();
                    if ((mCrossings[other] & 1u) == 0) continue;
                    found = true;
                    if (std::fabs(area[other]) < smallest) {
                        smallest = std::fabs(area[other]);
                        parent[r] = other;
                    }
                }
                return found;
            };
            bool held = false;
            mGrid[area[r] > 0 ? 0 : 1].visitRightward(
                py, px,
                [&](size_t column) {
                    ClipperLib::CountSteps(1);
                    return !(held = settle(column));
                },
                [&](uint32_t e) {
                    ClipperLib::CountSteps(1);
                    if (mSeen[e] == mSeenMark) return;
                    mSeen[e] = mSeenMark;
                    const uint32_t other = mEdgeRing[e];
                    const ClipperLib::IntPoint& p = *starts[e];
                    const ClipperLib::IntPoint& q = *endOf(e);
                    const double y0 = static_cast<double>(p.Y), y1 = static_cast<double>(q.Y);
                    if ((y0 > py) == (y1 > py)) return;
                    const double x = static_cast<double>(p.X) +
                                     (py - y0) * static_cast<double>(q.X - p.X) / (y1 - y0);
                    if (!(x > px)) return;
                    if (mCrossings[other]++ == 0) {
                        mTouched.push_back(other);
                        mPending.push_back(other);
                        std::push_heap(mPending.begin(), mPending.end(), laterLast);
                    }
                });
            if (!held) settle(std::numeric_limits<size_t>::max());
            for (uint32_t other : mTouched) mCrossings[other] = 0;
        }
    }

    mNodes.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        mNodes.push_back(std::make_unique<ClipperLib::PolyNode>());
        mNodes.back()->Contour.swap(rings[r]);
    }
    for (size_t r = 0; r < count; ++r) {
        ClipperLib::PolyNode* node = mNodes[r].get();
        ClipperLib::PolyNode* above =
            parent[r] >= 0 ? mNodes[static_cast<size_t>(parent[r])].get() : &mRoot;
        node->Parent = above;
        above->Childs.push_back(node);
    }
}

}  // namespace Tolvane::Core
