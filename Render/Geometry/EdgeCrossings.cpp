#include "Render/Geometry/EdgeCrossings.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "Render/Geometry/SegmentGrid.h"

namespace Tolvane::Core {

namespace {

// Sign of the turn a -> b -> c. In long double the products of coordinates below 2^31 are
// exact; beyond, a near tie may read either way, which moves the count by a pair at most.
int turn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
         const ClipperLib::IntPoint& c) {
    const long double v =
        static_cast<long double>(b.X - a.X) * static_cast<long double>(c.Y - a.Y) -
        static_cast<long double>(b.Y - a.Y) * static_cast<long double>(c.X - a.X);
    return (v > 0) - (v < 0);
}

bool cross(const EdgeCrossings::Segment& e, const EdgeCrossings::Segment& f) {
    return turn(e.a, e.b, f.a) * turn(e.a, e.b, f.b) < 0 &&
           turn(f.a, f.b, e.a) * turn(f.a, f.b, e.b) < 0;
}

// Where two crossing segments cross.
void crossing(const EdgeCrossings::Segment& e, const EdgeCrossings::Segment& f, double& x,
              double& y) {
    const double ex = static_cast<double>(e.b.X - e.a.X), ey = static_cast<double>(e.b.Y - e.a.Y);
    const double fx = static_cast<double>(f.b.X - f.a.X), fy = static_cast<double>(f.b.Y - f.a.Y);
    const double t =
        ((static_cast<double>(f.a.X - e.a.X)) * fy - (static_cast<double>(f.a.Y - e.a.Y)) * fx) /
        (ex * fy - ey * fx);
    x = static_cast<double>(e.a.X) + t * ex;
    y = static_cast<double>(e.a.Y) + t * ey;
}

bool before(const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q) {
    return p.X < q.X || (p.X == q.X && p.Y < q.Y);
}

}  // namespace

void EdgeCrossings::AddRing(const ClipperLib::Path& ring, std::vector<Segment>& out) {
    for (size_t i = 0; i < ring.size(); ++i) out.push_back({ring[i], ring[(i + 1) % ring.size()]});
}

int64_t EdgeCrossings::Count(
    std::vector<Segment>& segments, int64_t maxCrossings, int64_t maxPairs,
    const std::function<bool(double x, double y, int64_t number)>* onCrossing, int64_t* tested) {
    // Each segment from its lesser end, sorted, copies merged with their number.
    for (Segment& s : segments) {
        if (before(s.b, s.a)) std::swap(s.a, s.b);
    }
    auto key = [](const Segment& s) { return std::make_tuple(s.a.X, s.a.Y, s.b.X, s.b.Y); };
    std::sort(segments.begin(), segments.end(),
              [&](const Segment& s, const Segment& t) { return key(s) < key(t); });
    std::vector<int64_t> copies;
    size_t distinct = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (distinct > 0 && key(segments[distinct - 1]) == key(segments[i])) {
            ++copies.back();
            continue;
        }
        segments[distinct++] = segments[i];
        copies.push_back(1);
    }
    segments.resize(distinct);
    if (distinct < 2) return 0;

    PointBox box;
    for (const Segment& s : segments) {
        for (const ClipperLib::IntPoint& p : {s.a, s.b})
            box.add(static_cast<double>(p.X), static_cast<double>(p.Y));
    }
    SegmentGrid grid;
    grid.reset(box, distinct);
    for (uint32_t i = 0; i < distinct; ++i) {
        const Segment& s = segments[i];
        grid.add(i, static_cast<double>(s.a.X), static_cast<double>(s.a.Y),
                 static_cast<double>(s.b.X), static_cast<double>(s.b.Y));
    }
    // Filing is work of its own: segments across the box are filed under many cells, each
    // entry costing about what three pair tests do (measured on paths crossing every row).
    if (tested != nullptr) *tested += 3 * static_cast<int64_t>(grid.entries());
    if (grid.pairs() > static_cast<double>(maxPairs)) return -1;
    int64_t crossings = 0;
    std::vector<uint32_t> cell;
    int64_t pairs = 0;
    grid.forEachCell(cell, [&](size_t at, const std::vector<uint32_t>& ids) {
        pairs += static_cast<int64_t>(ids.size() * (ids.size() - 1) / 2);
        for (size_t i = 0; i < ids.size(); ++i) {
            for (size_t j = i + 1; j < ids.size(); ++j) {
                const Segment& e = segments[ids[i]];
                const Segment& f = segments[ids[j]];
                if (!cross(e, f)) continue;
                // Counted in the one cell of the crossing, of the many the two may share.
                double x, y;
                crossing(e, f, x, y);
                if (grid.cellOf(x, y) != at) continue;
                const int64_t number = copies[ids[i]] * copies[ids[j]];
                crossings += number;
                if (onCrossing != nullptr && !(*onCrossing)(x, y, number)) {
                    crossings = std::max(crossings, maxCrossings + 1);
                    return false;
                }
                if (crossings > maxCrossings) return false;
            }
        }
        return true;
    });
    // A cell left part way counts whole: the difference is at most one cell's pairs.
    if (tested != nullptr) *tested += pairs;
    return crossings;
}

}  // namespace Tolvane::Core
