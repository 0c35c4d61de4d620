#include "Render/GPU/CoverageRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Render/GPU/CoverageSortWork.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

using Rule = CoverageRasterizer::Rule;

// Units of a cell: a whole pixel is kFull, a sample line's share of it kLineUnit.
constexpr int64_t kLineUnit = int64_t{1} << 20;
constexpr int64_t kFull = kLineUnit * CoverageRasterizer::kSubLines;

// The most edges one box stores (their index is 32 bits).
constexpr size_t kMaxEdges = static_cast<size_t>(std::numeric_limits<int32_t>::max());

template <Rule kRule>
inline bool Inside(int64_t winding) {
    return kRule == Rule::kNonZero ? winding != 0 : (winding & 1) != 0;
}

// v within [0, w], without branches (maxsd and minsd).
inline double Clamp(double v, double w) { return std::min(std::max(v, 0.0), w); }

// The point at parameter t of the segment from a to b, exact at both ends and finite for any
// finite a and b (a + t (b - a) could overflow where b - a does).
inline double Lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// Toward zero: one instruction. Amounts are truncated from exact totals and the last cell an edge
// reaches takes what is left, so that every edge adds exactly its height to a row.
inline int64_t Truncate(double v) { return static_cast<int64_t>(v); }

// A vertical edge of height h (signed) at x: the area right of it in its column to that column's
// cell, the rest of its height to the cell after.
inline void AddVertical(int64_t* cells, double x, int64_t h) {
    const int c = static_cast<int>(x);
    const int64_t right = Truncate(static_cast<double>(h) * ((c + 1) - x));
    cells[c] += right;
    cells[c + 1] += h - right;
}

// A segment crossing a strip of height h (signed), from xa at its top to xb at its bottom.
// Every pixel right of the segment takes h, a pixel it crosses the area right of it: covered(c)
// for column c. The cells take the differences covered(c) - covered(c - 1), each covered(c)
// rounded from its exact value, so that the row's cells sum to h exactly.
//
// With xl < xr the segment's ends and d = xr - xl, the share of column c right of the segment
// is the mean over the column of clamp((x - xl) / d, 0, 1): in its first column c0 (width
// w0 = c0 + 1 - xl) w0^2 / 2d, in the columns it crosses wholly (c + 1/2 - xl) / d, in its last
// column c1 (w1 = xr - c1 reached) 1 - w1^2 / 2d.
inline void AddSegment(int64_t* cells, double xa, double xb, int64_t h) {
    const double xl = std::min(xa, xb), xr = std::max(xa, xb);
    const int c0 = static_cast<int>(xl);
    const int c1 = static_cast<int>(xr);
    const double hd = static_cast<double>(h);
    if (c0 == c1) {
        const int64_t right = Truncate(hd * ((c0 + 1) - 0.5 * (xl + xr)));
        cells[c0] += right;
        cells[c0 + 1] += h - right;
        return;
    }
    const double perX = hd / (xr - xl);
    const double w0 = (c0 + 1) - xl;
    int64_t before = Truncate(0.5 * perX * w0 * w0);
    cells[c0] += before;
    for (int c = c0 + 1; c < c1; ++c) {
        const int64_t covered = Truncate(perX * ((c + 0.5) - xl));
        cells[c] += covered - before;
        before = covered;
    }
    const double w1 = xr - c1;
    const int64_t last = h - Truncate(0.5 * perX * w1 * w1);
    cells[c1] += last - before;
    cells[c1 + 1] += h - last;
}

// Walks the edges of one slab (a strip every one of them crosses whole, none crossing another
// inside it) in order of x from the winding left of the box: between two neighbouring edges the
// winding is the same all through the slab, and an edge where the rule's inside changes is a side
// of the covered region: entering it adds the area right of the edge, leaving takes it away.
// Sides lying on one another are summed before being added, so that those that cancel cost
// nothing beyond the walk.
template <Rule kRule>
struct SideWalk {
    int64_t* cells;
    // The slab's height in cell units.
    int64_t height;
    int64_t winding;
    bool inside = Inside<kRule>(winding);
    bool added = false;
    double pendingTop = 0.0, pendingBottom = 0.0;
    int64_t pending = 0;

    // The next edge, from xTop at the slab's top to xBottom at its bottom.
    void edge(double xTop, double xBottom, int32_t dir) {
        winding += dir;
        const bool now = Inside<kRule>(winding);
        if (now == inside) return;
        inside = now;
        if (pending != 0 && (xTop != pendingTop || xBottom != pendingBottom)) {
            AddSegment(cells, pendingTop, pendingBottom, pending * height);
            added = true;
            pending = 0;
        }
        if (pending == 0) {
            pendingTop = xTop;
            pendingBottom = xBottom;
        }
        pending += now ? 1 : -1;
    }
    // Adds the last side; whether any side was added.
    bool finish() {
        if (pending != 0) {
            AddSegment(cells, pendingTop, pendingBottom, pending * height);
            added = true;
            pending = 0;
        }
        return added;
    }
};

// Sorts a range that is nearly in order (the order of the row or sample line before) by
// insertion: its cost is the number of pairs out of order. Where that passes a few moves an item
// (edges crossing everywhere), it stops with the range partly sorted (done false), for the
// caller to sort whole. Its work, as CoverageSortWork counts it: kMovedWork for each item out of
// order (the branch that finds it is mispredicted), kMoveWork for each place an item moved.
struct Insertion {
    double work;
    bool done;
};
template <typename T, typename Before>
Insertion SortByInsertion(T* first, T* last, Before before) {
    const ptrdiff_t start = 8 * (last - first) + 64;
    ptrdiff_t budget = start, moved = 0;
    bool done = true;
    for (T* i = first + 1; i < last; ++i) {
        if (!before(*i, i[-1])) continue;
        const T item = *i;
        T* j = i;
        do {
            *j = j[-1];
            --j;
        } while (j > first && before(item, j[-1]));
        *j = item;
        ++moved;
        budget -= i - j;
        if (budget < 0) {
            done = false;
            break;
        }
    }
    return {static_cast<double>(moved) * CoverageRasterizer::kMovedWork +
                static_cast<double>(start - budget) * CoverageRasterizer::kMoveWork,
            done};
}

// SortByInsertion, the rest left to std::sort where it stops. Returns its work, a std::sort of n
// weighing kSortStepWork for each of its n log2 n steps.
template <typename T, typename Before>
double SortNearlySorted(T* first, T* last, Before before) {
    const Insertion insertion = SortByInsertion(first, last, before);
    if (insertion.done) return insertion.work;
    std::sort(first, last, before);
    const double n = static_cast<double>(last - first);
    return insertion.work + n * std::log2(n) * CoverageRasterizer::kSortStepWork;
}

// A double's bits as an unsigned key in the same order (-0.0 just before 0.0).
inline uint64_t OrderedBits(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

}  // namespace

bool CoverageRasterizer::begin(int width, int height) {
    mOpen = false;
    mTouched = false;
    mEdgesLeftOut = false;
    mStopped = false;
    mSortWork = 0.0;
    mWidth = 0;
    mHeight = 0;
    mNextRow = 0;
    mStripTop = 0;
    mWinding = 0;
    mEdges.clear();
    mActive.clear();
    if (width <= 0 || height <= 0) return false;
    if (width > kMaxSide || height > kMaxSide) {
        ZELogWarn("Coverage box of %d x %d pixels passes the bound of %d pixels a side", width,
                  height, kMaxSide);
        return false;
    }
    mWidth = width;
    mHeight = height;
    mFirst.assign(static_cast<size_t>(height), -1);
    mLeft.assign(static_cast<size_t>(height) + 1, 0);
    // The cells are zero between rows; only new ones need it.
    if (mCells.size() < static_cast<size_t>(width) + 2)
        mCells.resize(static_cast<size_t>(width) + 2, 0);
    mOpen = true;
    return true;
}

inline void CoverageRasterizer::addInStrip(double xa, double ya, double xb, double yb, int dir,
                                           int stripTop) {
    const double w = mWidth;
    if (xa >= w && xb >= w) return;
    if (xa <= 0.0 && xb <= 0.0) {
        storeLeft(ya, yb, dir, stripTop);
        return;
    }
    if (xa >= 0.0 && xb >= 0.0 && xa <= w && xb <= w) {
        store(xa, ya, xb, yb, dir, stripTop);
        return;
    }
    // The edge crosses x = 0 or x = width: cut there, each piece lying wholly left of the box
    // (moved onto its left side), inside it, or right of it (dropped). The pieces on both sides
    // of a cut share its y, so that their heights still sum to the edge's.
    struct Cut {
        double t, x;
    } cuts[2];
    int n = 0;
    for (const double side : {0.0, w}) {
        if ((xa < side) != (xb < side)) {
            cuts[n++] = {std::clamp((side - xa) / (xb - xa), 0.0, 1.0), side};
        }
    }
    if (n == 2 && cuts[1].t < cuts[0].t) std::swap(cuts[0], cuts[1]);
    double ts = 0.0, xs = xa, ys = ya;
    for (int i = 0; i <= n; ++i) {
        const double te = i < n ? cuts[i].t : 1.0;
        const double xe = i < n ? cuts[i].x : xb;
        const double ye = i < n ? Lerp(ya, yb, te) : yb;
        const double xm = Lerp(xa, xb, 0.5 * (ts + te));
        if (xm <= 0.0) {
            storeLeft(ys, ye, dir, stripTop);
        } else if (xm < w) {
            store(Clamp(xs, w), ys, Clamp(xe, w), ye, dir, stripTop);
        }
        ts = te;
        xs = xe;
        ys = ye;
    }
}

void CoverageRasterizer::addEdge(double x0, double y0, double x1, double y1) {
    if (!mOpen || mNextRow != 0 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1)) {
        return;
    }
    // Edges are kept downwards (y growing); one drawn upwards counts negatively.
    int dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    } else if (y0 == y1) {
        return;
    }
    const double h = mHeight;
    if (y1 <= 0.0 || y0 >= h) return;
    // The rows of the box, both cuts from the edge as given.
    double xa = x0, ya = y0, xb = x1, yb = y1;
    if (y0 < 0.0) {
        xa = Lerp(x0, x1, std::clamp(-y0 / (y1 - y0), 0.0, 1.0));
        ya = 0.0;
    }
    if (y1 > h) {
        xb = Lerp(x0, x1, std::clamp((h - y0) / (y1 - y0), 0.0, 1.0));
        yb = h;
    }
    if (mHeight <= kStripRows) {
        addInStrip(xa, ya, xb, yb, dir, 0);
        return;
    }
    // Cut where it crosses from one strip into the next, each piece taken as a box of the
    // strip's rows would take it (both pieces share the cut's x).
    int strip = static_cast<int>(ya) / kStripRows;
    double xs = xa, ys = ya;
    for (;;) {
        const int top = strip * kStripRows;
        const double bottom = static_cast<double>(top) + kStripRows;
        if (yb <= bottom) {
            addInStrip(xs, ys - top, xb, yb - top, dir, top);
            return;
        }
        const double xe = Lerp(xa, xb, std::clamp((bottom - ya) / (yb - ya), 0.0, 1.0));
        addInStrip(xs, ys - top, xe, bottom - top, dir, top);
        xs = xe;
        ys = bottom;
        ++strip;
    }
}

void CoverageRasterizer::store(double x0, double y0, double x1, double y1, int dir, int stripTop) {
    // y is kept in float from the strip's top (exact to 2^-11 of a pixel in a strip of 8192
    // rows); both ends are rounded before the slope is taken, so that the edge still runs from
    // x0 to x1 and meets the edges next to it, which round the same ends alike.
    const float yTop = static_cast<float>(y0), yBottom = static_cast<float>(y1);
    if (!(yTop < yBottom)) return;
    if (mEdges.size() >= kMaxEdges) {
        if (!mEdgesLeftOut) {
            ZELogWarn(
                "Coverage box of %d x %d pixels holds %zu edges, the most it stores: the "
                "edges after them are left out",
                mWidth, mHeight, mEdges.size());
        }
        mEdgesLeftOut = true;
        return;
    }
    const double dxdy = (x1 - x0) / (static_cast<double>(yBottom) - static_cast<double>(yTop));
    const size_t row = static_cast<size_t>(stripTop) + static_cast<size_t>(yTop);
    mEdges.push_back({x0, dxdy, yTop, yBottom, dir, mFirst[row]});
    mFirst[row] = static_cast<int32_t>(mEdges.size() - 1);
    mTouched = true;
}

void CoverageRasterizer::storeLeft(double y0, double y1, int dir, int stripTop) {
    const float yTop = static_cast<float>(y0), yBottom = static_cast<float>(y1);
    if (!(yTop < yBottom)) return;
    mTouched = true;
    // Whole rows [first, end) take the direction into their winding left of the box; a part
    // row at either end stays an edge along the left side.
    const int first = static_cast<int>(std::ceil(yTop));
    const int end = static_cast<int>(std::floor(yBottom));
    if (first >= end) {
        store(0.0, yTop, 0.0, yBottom, dir, stripTop);
        return;
    }
    mLeft[static_cast<size_t>(stripTop + first)] += dir;
    mLeft[static_cast<size_t>(stripTop + end)] -= dir;
    if (yTop < first) store(0.0, yTop, 0.0, first, dir, stripTop);
    if (yBottom > end) store(0.0, end, 0.0, yBottom, dir, stripTop);
}

template <Rule kRule, bool kDropEnded>
CoverageRasterizer::Slab CoverageRasterizer::walkSlab(int row, int64_t left) {
    const double top = row, bottom = row + 1.0, w = mWidth;
    Edge* active = mActive.data();
    const size_t count = mActive.size();
    size_t kept = 0, i = 0;
    SideWalk<kRule> sides{mCells.data(), kFull, left};
    double lastTop = 0.0, lastBottom = 0.0;
    Slab slab = Slab::kUniform;
    for (; i < count; ++i) {
        const Edge& e = active[i];
        if (kDropEnded) {
            if (e.yBottom <= top) continue;
            if (kept != i) active[kept] = e;
            ++kept;
        }
        if (e.yTop > top || e.yBottom < bottom) {
            slab = Slab::kNotWhole;
            ++i;
            break;
        }
        const double xTop = Clamp(e.x + (top - e.yTop) * e.dxdy, w);
        const double xBottom = Clamp(e.x + (bottom - e.yTop) * e.dxdy, w);
        // In order at the top, then at the bottom (edges meeting at the top or the bottom do
        // not cross inside the row).
        if (xTop < lastTop || xBottom < lastBottom) {
            slab = Slab::kOutOfOrder;
            ++i;
            break;
        }
        lastTop = xTop;
        lastBottom = xBottom;
        sides.edge(xTop, xBottom, e.dir);
    }
    if (slab != Slab::kUniform) {
        if (kDropEnded) {
            for (; i < count; ++i) {
                if (active[i].yBottom > top) active[kept++] = active[i];
            }
        }
        if (sides.added) std::fill(mCells.begin(), mCells.begin() + mWidth + 2, 0);
    } else {
        const bool added = sides.finish();
        // Covered from the box's left side on.
        if (added && Inside<kRule>(left)) mCells[0] += kFull;
        slab = added ? Slab::kDrawn : Slab::kUniform;
    }
    if (kDropEnded) mActive.resize(kept);
    return slab;
}

template <Rule kRule>
CoverageRasterizer::Slab CoverageRasterizer::walkSlabs(int row, int64_t left) {
    // The heights inside the row where edges start or end, sorted, each once: the cuts between
    // the slabs. Every edge reaching a slab then crosses it whole. The row's bottom ends the
    // last slab.
    const float rowTop = static_cast<float>(row), rowBottom = static_cast<float>(row + 1);
    float cuts[kMaxSlabs];
    int cutCount = 0;
    const auto cut = [&](float y) {
        int at = cutCount;
        while (at > 0 && cuts[at - 1] > y) --at;
        if (at > 0 && cuts[at - 1] == y) return true;
        if (cutCount == kMaxSlabs - 1) return false;
        for (int j = cutCount; j > at; --j) cuts[j] = cuts[j - 1];
        cuts[at] = y;
        ++cutCount;
        return true;
    };
    const Edge* active = mActive.data();
    const size_t count = mActive.size();
    for (size_t i = 0; i < count; ++i) {
        const Edge& e = active[i];
        if (e.yTop > rowTop && !cut(e.yTop)) return Slab::kNotWhole;
        if (e.yBottom < rowBottom && !cut(e.yBottom)) return Slab::kNotWhole;
    }
    cuts[cutCount] = rowBottom;

    const double w = mWidth;
    mSlabEdges.resize(count);
    SlabEdge* slab = mSlabEdges.data();
    size_t inSlab = 0;
    bool added = false;
    double top = row;
    int64_t unitsTop = 0;
    for (int s = 0; s <= cutCount; ++s) {
        const double bottom = cuts[s];
        // Heights in cell units are rounded at each cut, so that the slabs sum to the row.
        const int64_t unitsBottom = s < cutCount ? std::llround((bottom - row) * kFull) : kFull;
        // The slab's edges in order of x at its top, then at its bottom, each put in its place as
        // it comes (the active list is nearly in that order already). One whose x at the bottom
        // is out of order with its neighbours' crosses one of them inside the slab: the row is
        // sampled, found as soon as the second of the first two edges that cross comes. So is a
        // row whose list is too far out of order to sort by insertion (budget as
        // SortNearlySorted's).
        inSlab = 0;
        ptrdiff_t budget = 8 * static_cast<ptrdiff_t>(count) + 64;
        for (size_t i = 0; i < count; ++i) {
            const Edge& e = active[i];
            if (e.yTop > top || e.yBottom < bottom) continue;
            const SlabEdge item{Clamp(e.x + (top - e.yTop) * e.dxdy, w),
                                Clamp(e.x + (bottom - e.yTop) * e.dxdy, w), e.dir,
                                static_cast<uint32_t>(i)};
            size_t at = inSlab;
            while (at > 0 &&
                   (item.xTop < slab[at - 1].xTop ||
                    (item.xTop == slab[at - 1].xTop && item.xBottom < slab[at - 1].xBottom))) {
                slab[at] = slab[at - 1];
                --at;
            }
            slab[at] = item;
            budget -= static_cast<ptrdiff_t>(inSlab - at);
            mSortWork += static_cast<double>(inSlab - at) * kMoveWork;
            ++inSlab;
            if ((at > 0 && slab[at - 1].xBottom > item.xBottom) ||
                (at + 1 < inSlab && slab[at + 1].xBottom < item.xBottom) || budget < 0) {
                if (added) std::fill(mCells.begin(), mCells.begin() + mWidth + 2, 0);
                return Slab::kOutOfOrder;
            }
        }
        SideWalk<kRule> sides{mCells.data(), unitsBottom - unitsTop, left};
        for (size_t i = 0; i < inSlab; ++i) sides.edge(slab[i].xTop, slab[i].xBottom, slab[i].dir);
        added |= sides.finish();
        top = bottom;
        unitsTop = unitsBottom;
    }
    // The next row starts from the order of the last slab, which holds every edge that did not
    // end in the row.
    mReordered.resize(inSlab);
    for (size_t i = 0; i < inSlab; ++i) mReordered[i] = active[slab[i].index];
    mActive.swap(mReordered);
    if (!added) return Slab::kUniform;
    // Covered from the box's left side on, in every slab.
    if (Inside<kRule>(left)) mCells[0] += kFull;
    return Slab::kDrawn;
}

bool CoverageRasterizer::sortRow(int row) {
    const double top = row, bottom = row + 1.0, w = mWidth;
    bool whole = true;
    size_t kept = 0;
    for (const Edge& e : mActive) {
        if (e.yBottom <= top) continue;
        // Edges here began above the row.
        whole &= e.yBottom >= bottom;
        mActive[kept++] = e;
    }
    mActive.resize(kept);

    // The edges starting in the row. Edges lying on one another (the same ends) become one
    // whose direction is their sum, dropped where that is 0: the regions between them have no
    // area, so that only the winding on either side of the group counts. A path going back and
    // forth along one line hands them in one after another: those are summed as they come.
    // The list keeps its capacity from row to row.
    mStarting.clear();
    for (int32_t i = mFirst[static_cast<size_t>(mStripTop + row)]; i >= 0;
         i = mEdges[static_cast<size_t>(i)].next) {
        const Edge& e = mEdges[static_cast<size_t>(i)];
        if (!mStarting.empty() && OnOneAnother(mStarting.back(), e)) {
            mStarting.back().dir += e.dir;
            if (mStarting.back().dir == 0) mStarting.pop_back();
        } else {
            mStarting.push_back(e);
        }
    }
    // Sorted by x at the row's top (an edge starting in the row: its own top), then at the
    // bottom of its part in the row; the rest of the order puts equal edges together.
    const auto bottomX = [=](const Edge& e) {
        return Clamp(e.x + (std::min<double>(e.yBottom, bottom) - e.yTop) * e.dxdy, w);
    };
    std::sort(mStarting.begin(), mStarting.end(), [&](const Edge& a, const Edge& b) {
        if (a.x != b.x) return a.x < b.x;
        const double aBottom = bottomX(a), bBottom = bottomX(b);
        if (aBottom != bBottom) return aBottom < bBottom;
        if (a.yTop != b.yTop) return a.yTop < b.yTop;
        if (a.yBottom != b.yBottom) return a.yBottom < b.yBottom;
        return a.dxdy < b.dxdy;
    });
    size_t starting = 0;
    for (size_t i = 0; i < mStarting.size();) {
        Edge group = mStarting[i];
        for (++i; i < mStarting.size() && OnOneAnother(mStarting[i], group); ++i) {
            group.dir += mStarting[i].dir;
        }
        if (group.dir == 0) continue;
        whole &= group.yTop == top && group.yBottom >= bottom;
        mStarting[starting++] = group;
    }
    mStarting.resize(starting);

    // The active list sorted by the same order (nearly sorted already: the order of the row
    // before). A row that cannot be one slab is sampled, and sorted on each line: there the
    // order of the row before is as good.
    const auto topX = [=](const Edge& e) {
        return Clamp(e.x + (std::max<double>(e.yTop, top) - e.yTop) * e.dxdy, w);
    };
    const auto before = [&](const Edge& a, const Edge& b) {
        const double aTop = topX(a), bTop = topX(b);
        return aTop < bTop || (aTop == bTop && bottomX(a) < bottomX(b));
    };
    if (whole) mSortWork += SortNearlySorted(mActive.data(), mActive.data() + kept, before);
    if (starting == 0) return whole;
    if (kept == 0) {
        mActive.swap(mStarting);
        return whole;
    }
    mReordered.resize(kept + starting);
    const Edge *a = mActive.data(), *aEnd = a + kept;
    const Edge *b = mStarting.data(), *bEnd = b + starting;
    Edge* to = mReordered.data();
    while (a < aEnd && b < bEnd) *to++ = before(*b, *a) ? *b++ : *a++;
    to = std::copy(a, aEnd, to);
    std::copy(b, bEnd, to);
    mActive.swap(mReordered);
    return whole;
}

template <Rule kRule>
void CoverageRasterizer::walkSampled(int row, int64_t left) {
    int64_t* cells = mCells.data();
    const bool leftInside = Inside<kRule>(left);
    const double w = mWidth;
    const Edge* active = mActive.data();
    const size_t count = mActive.size();
    // Line k lies at y = row + (k + 1/2) / kSubLines; an edge holds the lines from its top down
    // to (not with) its bottom, and has a place on every line, along its own line beyond its
    // ends, where it counts nothing.
    mLineEdges.resize(count);
    mCrossings.resize(count);
    LineEdge* lines = mLineEdges.data();
    Crossing* crossings = mCrossings.data();
    const auto firstLine = [row](float y) {
        return static_cast<int16_t>(
            std::clamp(std::ceil((y - static_cast<double>(row)) * kSubLines - 0.5), 0.0,
                       static_cast<double>(kSubLines)));
    };
    for (size_t i = 0; i < count; ++i) {
        const Edge& e = active[i];
        lines[i] = {e.x + (row + 0.5 / kSubLines - e.yTop) * e.dxdy, e.dxdy / kSubLines, e.dir,
                    firstLine(e.yTop), firstLine(e.yBottom)};
        crossings[i].index = static_cast<uint32_t>(i);
    }
    bool crowded = false;
    for (int k = 0; k < kSubLines; ++k) {
        // x is clamped to the box where a span starts or ends (clamping keeps the order).
        for (size_t i = 0; i < count; ++i) {
            Crossing& c = crossings[i];
            const LineEdge& e = lines[c.index];
            c.x = e.base + k * e.step;
            const bool holds =
                static_cast<uint32_t>(k - e.first) < static_cast<uint32_t>(e.end - e.first);
            c.dir = e.dir & -static_cast<int32_t>(holds);
        }
        // A line too far out of order to sort by insertion (edges crossing one another
        // everywhere) is sorted whole, and so is every line after it in the row.
        if (!crowded) {
            const Insertion insertion =
                SortByInsertion(crossings, crossings + count,
                                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            mSortWork += insertion.work;
            crowded = !insertion.done;
        }
        if (crowded) mSortWork += sortCrossings(count);
        int64_t winding = left;
        bool inside = leftInside;
        double start = 0.0;
        for (size_t i = 0; i < count; ++i) {
            winding += crossings[i].dir;
            const bool now = Inside<kRule>(winding);
            if (now == inside) continue;
            inside = now;
            const double x = Clamp(crossings[i].x, w);
            if (now) {
                start = x;
            } else if (x != start) {
                AddVertical(cells, start, kLineUnit);
                AddVertical(cells, x, -kLineUnit);
            }
        }
        if (inside) AddVertical(cells, start, kLineUnit);
    }
    // The next row starts from the order of this one's last line.
    mReordered.resize(count);
    for (size_t i = 0; i < count; ++i) mReordered[i] = active[crossings[i].index];
    mActive.swap(mReordered);
}

double CoverageRasterizer::sortCrossings(size_t count) {
    Crossing* items = mCrossings.data();
    if (count < kRadixItems) {
        std::sort(items, items + count,
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        const double n = static_cast<double>(count);
        return count > 1 ? n * std::log2(n) * kSortStepWork : 0.0;
    }
    // Least significant digit first, kRadixBits a pass, each pass stable: the order of x's
    // bits is that of x. The counts of every pass are taken in one walk; a pass whose digit is
    // the same for every item moves nothing and is left out.
    constexpr int kBuckets = 1 << kRadixBits;
    constexpr int kPasses = (64 + kRadixBits - 1) / kRadixBits;
    constexpr uint64_t kMask = kBuckets - 1;
    mRadixCounts.assign(static_cast<size_t>(kPasses) * kBuckets, 0);
    uint32_t* counts = mRadixCounts.data();
    for (size_t i = 0; i < count; ++i) {
        const uint64_t key = OrderedBits(items[i].x);
        for (int p = 0; p < kPasses; ++p)
            ++counts[p * kBuckets + ((key >> (p * kRadixBits)) & kMask)];
    }
    if (mRadixScratch.size() < count) mRadixScratch.resize(count);
    Crossing* from = items;
    Crossing* to = mRadixScratch.data();
    int passes = 0;
    for (int p = 0; p < kPasses; ++p) {
        uint32_t* pass = counts + p * kBuckets;
        const uint64_t firstDigit = (OrderedBits(from[0].x) >> (p * kRadixBits)) & kMask;
        if (pass[firstDigit] == count) continue;
        uint32_t offset = 0;
        for (int d = 0; d < kBuckets; ++d) {
            const uint32_t n = pass[d];
            pass[d] = offset;
            offset += n;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint64_t digit = (OrderedBits(from[i].x) >> (p * kRadixBits)) & kMask;
            to[pass[digit]++] = from[i];
        }
        std::swap(from, to);
        ++passes;
    }
    if (from != items) std::copy(from, from + count, items);
    return static_cast<double>(count) * (1 + passes) * kRadixPassWork;
}

template <Rule kRule>
CoverageRasterizer::Slab CoverageRasterizer::walkRow(int row, int64_t left) {
    if (mFirst[static_cast<size_t>(mStripTop + row)] < 0) {
        // No edge starts here: most rows are one slab in the order of the row before, found in
        // one walk that also drops the edges ended.
        if (mActive.empty()) return Slab::kUniform;
        const Slab slab = walkSlab<kRule, true>(row, left);
        if (slab == Slab::kUniform || slab == Slab::kDrawn) return slab;
    }
    if (sortRow(row)) {
        // Every edge crosses the row whole: one slab, unless two cross in it (the walk above
        // may only have found them out of order at the row's top).
        const Slab slab = walkSlab<kRule, false>(row, left);
        if (slab == Slab::kUniform || slab == Slab::kDrawn) return slab;
    } else {
        // Edges start or end in the row: a slab between each two heights where they do.
        const Slab slab = walkSlabs<kRule>(row, left);
        if (slab == Slab::kUniform || slab == Slab::kDrawn) return slab;
    }
    if (mActive.empty()) return Slab::kUniform;
    walkSampled<kRule>(row, left);
    return Slab::kDrawn;
}

template <bool kAntiAlias>
void CoverageRasterizer::writeRow(uint8_t* line) {
    int64_t* cells = mCells.data();
    int64_t sum = 0;
    for (int x = 0; x < mWidth; ++x) {
        sum += cells[x];
        cells[x] = 0;
        const int64_t c = std::min(std::max(sum, int64_t{0}), kFull);
        if (kAntiAlias) {
            line[x] = static_cast<uint8_t>((c * 255 + kFull / 2) / kFull);
        } else {
            line[x] = c >= kFull / 2 ? 255 : 0;
        }
    }
    cells[mWidth] = 0;
    cells[mWidth + 1] = 0;
}

void CoverageRasterizer::resolve(Rule rule, bool antiAlias, uint8_t* out, size_t stride) {
    resolveRows(rule, antiAlias, mHeight, out, stride);
}

int CoverageRasterizer::resolveRows(Rule rule, bool antiAlias, int rows, uint8_t* out,
                                    size_t stride) {
    if (!mOpen || rows <= 0) return 0;
    const int first = mNextRow;
    const int end = std::min(mHeight, first + std::min(rows, mHeight));
    const auto walk = [&](auto ruleTag) {
        constexpr Rule kRule = decltype(ruleTag)::value;
        for (int row = first; row < end; ++row) {
            if (row == mStripTop + kStripRows) {
                // Every edge of the strip above ends at its bottom: the rows from here are
                // walked as a box of their own.
                mStripTop = row;
                mActive.clear();
            }
            mWinding += mLeft[static_cast<size_t>(row)];
            uint8_t* line = out + static_cast<size_t>(row - first) * stride;
            if (mStopped) {
                // Past what its sorting may take: the rest of the box is not worked out.
                std::memset(line, 0, static_cast<size_t>(mWidth));
                continue;
            }
            const Slab slab = walkRow<kRule>(row - mStripTop, mWinding);
            if (mSortWork != 0.0) {
                if (!CoverageSortWork::take(mSortWork)) stop(row);
                mSortWork = 0.0;
            }
            if (slab == Slab::kUniform) {
                // No side of the covered region in the row: it is all as left of the box.
                std::memset(line, Inside<kRule>(mWinding) ? 255 : 0, static_cast<size_t>(mWidth));
            } else if (antiAlias) {
                writeRow<true>(line);
            } else {
                writeRow<false>(line);
            }
        }
    };
    if (rule == Rule::kNonZero) {
        walk(std::integral_constant<Rule, Rule::kNonZero>());
    } else {
        walk(std::integral_constant<Rule, Rule::kEvenOdd>());
    }
    mNextRow = end;
    if (end == mHeight) drop();
    return end - first;
}

void CoverageRasterizer::stop(int row) {
    mStopped = true;
    ZELogWarn(
        "Coverage box of %d x %d pixels stopped after %d of its rows: sorting their crowded "
        "lines passes the work allowed (%.4g units)",
        mWidth, mHeight, row + 1, CoverageSortWork::taken());
}

void CoverageRasterizer::drop() {
    mOpen = false;
    mEdges.clear();
    mActive.clear();
    if (scratchBytes() > kKeptScratchBytes) releaseScratch();
}

bool CoverageRasterizer::OnOneAnother(const Edge& a, const Edge& b) {
    return a.x == b.x && a.dxdy == b.dxdy && a.yTop == b.yTop && a.yBottom == b.yBottom;
}

double CoverageRasterizer::workEstimate() {
    // Edges lying on one another count once, and not at all where their directions cancel, as
    // resolve merges them where they start: each row's starting edges are sorted (in the scratch
    // resolve sorts them in) so that such edges come together.
    double rows = 0.0;
    for (int row = 0; row < mHeight; ++row) {
        mStarting.clear();
        for (int32_t i = mFirst[static_cast<size_t>(row)]; i >= 0;
             i = mEdges[static_cast<size_t>(i)].next) {
            mStarting.push_back(mEdges[static_cast<size_t>(i)]);
        }
        std::sort(mStarting.begin(), mStarting.end(), [](const Edge& a, const Edge& b) {
            if (a.x != b.x) return a.x < b.x;
            if (a.dxdy != b.dxdy) return a.dxdy < b.dxdy;
            if (a.yTop != b.yTop) return a.yTop < b.yTop;
            return a.yBottom < b.yBottom;
        });
        for (size_t i = 0; i < mStarting.size();) {
            const Edge& group = mStarting[i];
            int64_t dir = 0;
            for (; i < mStarting.size() && OnOneAnother(mStarting[i], group); ++i)
                dir += mStarting[i].dir;
            if (dir != 0) {
                rows += std::ceil(static_cast<double>(group.yBottom)) -
                        std::floor(static_cast<double>(group.yTop));
            }
        }
    }
    mStarting.clear();
    return rows * kSubLines + static_cast<double>(mWidth) * static_cast<double>(mHeight);
}

size_t CoverageRasterizer::scratchBytes() const {
    return mEdges.capacity() * sizeof(Edge) + mFirst.capacity() * sizeof(int32_t) +
           mLeft.capacity() * sizeof(int64_t) +
           (mActive.capacity() + mReordered.capacity()) * sizeof(Edge) +
           mStarting.capacity() * sizeof(Edge) + mLineEdges.capacity() * sizeof(LineEdge) +
           (mCrossings.capacity() + mRadixScratch.capacity()) * sizeof(Crossing) +
           mRadixCounts.capacity() * sizeof(uint32_t) + mSlabEdges.capacity() * sizeof(SlabEdge) +
           mCells.capacity() * sizeof(int64_t);
}

void CoverageRasterizer::releaseScratch() {
    mOpen = false;
    std::vector<Edge>().swap(mEdges);
    std::vector<int32_t>().swap(mFirst);
    std::vector<int64_t>().swap(mLeft);
    std::vector<Edge>().swap(mActive);
    std::vector<Edge>().swap(mReordered);
    std::vector<Edge>().swap(mStarting);
    std::vector<LineEdge>().swap(mLineEdges);
    std::vector<Crossing>().swap(mCrossings);
    std::vector<Crossing>().swap(mRadixScratch);
    std::vector<uint32_t>().swap(mRadixCounts);
    std::vector<SlabEdge>().swap(mSlabEdges);
    std::vector<int64_t>().swap(mCells);
}

}  // namespace Tolvane::Core
