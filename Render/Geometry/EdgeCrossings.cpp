#include "Render/Geometry/EdgeCrossings.h"

#include <algorithm>

#include "Render/Geometry/SegmentGrid.h"

namespace Tolvane::Core {

namespace {

struct Edge {
    ClipperLib::IntPoint a, b;
    uint32_t ring, index, ringSize;
};

// Sign of the turn a -> b -> c. In long double the products of coordinates below 2^31 are
// exact; beyond, a near tie may read either way, which moves the count by a pair at most.
int turn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
         const ClipperLib::IntPoint& c) {
    const long double v = static_cast<long double>(b.X - a.X) * static_cast<long double>(c.Y - a.Y) -
                          static_cast<long double>(b.Y - a.Y) * static_cast<long double>(c.X - a.X);
    return (v > 0) - (v < 0);
}

bool within(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
            const ClipperLib::IntPoint& p) {
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
}

bool meet(const Edge& e, const Edge& f) {
    const int o1 = turn(e.a, e.b, f.a), o2 = turn(e.a, e.b, f.b);
    const int o3 = turn(f.a, f.b, e.a), o4 = turn(f.a, f.b, e.b);
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && within(e.a, e.b, f.a)) || (o2 == 0 && within(e.a, e.b, f.b)) ||
           (o3 == 0 && within(f.a, f.b, e.a)) || (o4 == 0 && within(f.a, f.b, e.b));
}

bool neighbours(const Edge& e, const Edge& f) {
    if (e.ring != f.ring) return false;
    const uint32_t gap = e.index > f.index ? e.index - f.index : f.index - e.index;
    return gap == 1 || gap + 1 == e.ringSize;
}

}  // namespace

int64_t EdgeCrossings::Count(const std::vector<const ClipperLib::Path*>& rings,
                             int64_t maxCrossings, int64_t maxPairs) {
    std::vector<Edge> edges;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (uint32_t r = 0; r < rings.size(); ++r) {
        const ClipperLib::Path& ring = *rings[r];
        const uint32_t size = static_cast<uint32_t>(ring.size());
        for (uint32_t i = 0; i < size; ++i) {
            const ClipperLib::IntPoint& p = ring[i];
            edges.push_back({p, ring[(i + 1) % size], r, i, size});
            const double x = static_cast<double>(p.X), y = static_cast<double>(p.Y);
            minX = any ? std::min(minX, x) : x;
            minY = any ? std::min(minY, y) : y;
            maxX = any ? std::max(maxX, x) : x;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
    }
    if (edges.size() < 2) return 0;
    SegmentGrid grid;
    grid.reset(minX, minY, maxX, maxY, edges.size());
    for (uint32_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        grid.add(i, static_cast<double>(e.a.X), static_cast<double>(e.a.Y),
                 static_cast<double>(e.b.X), static_cast<double>(e.b.Y));
    }
    if (grid.pairs() > static_cast<double>(maxPairs)) return -1;
    int64_t crossings = 0;
    std::vector<uint32_t> cell;
    grid.forEachCell(cell, [&](const std::vector<uint32_t>& ids) {
        for (size_t i = 0; i < ids.size(); ++i) {
            for (size_t j = i + 1; j < ids.size(); ++j) {
                const Edge& e = edges[ids[i]];
                const Edge& f = edges[ids[j]];
                if (!neighbours(e, f) && meet(e, f) && ++crossings > maxCrossings) return false;
            }
        }
        return true;
    });
    return crossings;
}

}  // namespace Tolvane::Core
