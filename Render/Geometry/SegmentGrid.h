// A uniform grid of cells over a box that files the ids of line segments under every cell a
// segment passes through, so that "which segments may touch this one" looks at the segments near
// it instead of all of them. Filing and lookup both take every cell whose closed box the segment
// meets, widened by a margin far above the rounding of the arithmetic: two segments that share a
// point always share a cell, so a test run on the ids found is exact. Ids may be found more than
// once (a segment over several cells); callers that count them mark what they have seen.
//
// Cells hold singly linked entries in one array, so filing more segments after a lookup costs
// nothing more than the first ones. Points outside the box fall into its border cells.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/PointBox.h"

namespace Tolvane::Core {

class SegmentGrid {
public:
    void reset(const PointBox& box, size_t cells) {
        reset(box.minX, box.minY, box.maxX, box.maxY, cells);
    }
    // Empties the grid and lays about `cells` cells, near square, over the box. A box of no
    // width or height gets one row or column.
    void reset(double minX, double minY, double maxX, double maxY, size_t cells);
    // Files id under every cell the segment (ax, ay) - (bx, by) meets.
    void add(uint32_t id, double ax, double ay, double bx, double by);

    // Calls visit(id) for the ids filed under the cells the segment meets until visit returns
    // true; whether it did.
    template <class Visit>
    bool findOnSegment(double ax, double ay, double bx, double by, Visit&& visit) const {
        return forCells(ax, ay, bx, by, [&](size_t cell) {
            for (uint32_t e = mHeads[cell]; e != kNone; e = mEntries[e].next) {
                if (visit(mEntries[e].id)) return true;
            }
            return false;
        });
    }
    // Calls visit(id) for the ids filed under the cells of the row of y from the column of x0 to
    // the column of x1 (x0 <= x1), widened by one column each way.
    template <class Visit>
    void visitRow(double y, double x0, double x1, Visit&& visit) const {
        const size_t r = row(y);
        const size_t c0 = column(x0) > 0 ? column(x0) - 1 : 0;
        const size_t c1 = std::min(column(x1) + 1, mColumns - 1);
        for (size_t c = c0; c <= c1; ++c) visitCell(r * mColumns + c, visit);
    }
    // Column by column from the column of x (widened by one) rightwards: calls
    // visitColumn(the column's index), and while that returns true visit(id) for the ids of the
    // column's cell in the row of y.
    template <class VisitColumn, class Visit>
    void visitRightward(double y, double x, VisitColumn&& visitColumn, Visit&& visit) const {
        const size_t r = row(y);
        for (size_t c = column(x) > 0 ? column(x) - 1 : 0; c < mColumns; ++c) {
            if (!visitColumn(c)) return;
            visitCell(r * mColumns + c, visit);
        }
    }
    // The column of x (points outside the box fall into its border columns).
    size_t columnOf(double x) const { return column(x); }
    // Column by column from the column of x (widened by one) leftwards: calls
    // visitColumn(x of the column's right border), and while that returns true visit(id) for
    // the ids of the column's cells in the rows of y0..y1 (widened by one).
    template <class VisitColumn, class Visit>
    void visitLeftward(double x, double y0, double y1, VisitColumn&& visitColumn,
                       Visit&& visit) const {
        const size_t r0 = row(y0) > 0 ? row(y0) - 1 : 0;
        const size_t r1 = std::min(row(y1) + 1, mRows - 1);
        for (size_t c = std::min(column(x) + 1, mColumns - 1) + 1; c-- > 0;) {
            if (!visitColumn(mMinX + static_cast<double>(c + 1) * mCellW)) return;
            for (size_t r = r0; r <= r1; ++r) visitCell(r * mColumns + c, visit);
        }
    }
    // Calls visit(id) for the ids of the cells meeting the box, widened by one cell each way.
    template <class Visit>
    void visitBox(double x0, double y0, double x1, double y1, Visit&& visit) const {
        const size_t c0 = column(x0) > 0 ? column(x0) - 1 : 0;
        const size_t c1 = std::min(column(x1) + 1, mColumns - 1);
        const size_t r0 = row(y0) > 0 ? row(y0) - 1 : 0;
        const size_t r1 = std::min(row(y1) + 1, mRows - 1);
        for (size_t r = r0; r <= r1; ++r)
            for (size_t c = c0; c <= c1; ++c) visitCell(r * mColumns + c, visit);
    }

    // How far beyond a segment filing and lookups reach, across and along x.
    double marginX() const { return mMarginX; }
    // Calls visit(cell, ids) with the ids filed under each cell that holds two or more, ids
    // being scratch storage, while visit returns true; whether it went through every cell.
    template <class Visit>
    bool forEachCell(std::vector<uint32_t>& ids, Visit&& visit) const {
        for (size_t cell = 0; cell < mHeads.size(); ++cell) {
            const uint32_t head = mHeads[cell];
            if (head == kNone || mEntries[head].next == kNone) continue;
            ids.clear();
            for (uint32_t e = head; e != kNone; e = mEntries[e].next) ids.push_back(mEntries[e].id);
            if (!visit(cell, static_cast<const std::vector<uint32_t>&>(ids))) return false;
        }
        return true;
    }
    // The cell of the point (a point on a filed segment is in a cell the segment is filed under).
    size_t cellOf(double x, double y) const { return row(y) * mColumns + column(x); }
    // Pairs of entries filed under the same cell, summed over the cells.
    double pairs() const {
        double sum = 0.0;
        for (uint32_t head : mHeads) {
            double count = 0.0;
            for (uint32_t e = head; e != kNone; e = mEntries[e].next) ++count;
            sum += count * (count - 1.0) / 2.0;
        }
        return sum;
    }
    // Entries filed since the last reset (a measure of the grid's memory).
    size_t entries() const { return mEntries.size(); }

private:
    struct Entry {
        uint32_t id;
        uint32_t next;
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    size_t column(double x) const { return index(x, mMinX, mInvW, mColumns); }
    size_t row(double y) const { return index(y, mMinY, mInvH, mRows); }
    static size_t index(double v, double min, double inv, size_t count) {
        const double f = std::floor((v - min) * inv);
        if (!(f > 0.0)) return 0;
        if (f >= static_cast<double>(count - 1)) return count - 1;
        return static_cast<size_t>(f);
    }
    template <class Visit>
    void visitCell(size_t cell, Visit& visit) const {
        for (uint32_t e = mHeads[cell]; e != kNone; e = mEntries[e].next) visit(mEntries[e].id);
    }
    // Calls f(cell) for every cell the widened segment meets, column by column, until f returns
    // true; whether it did.
    template <class F>
    bool forCells(double ax, double ay, double bx, double by, F&& f) const {
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const size_t c0 = column(ax - mMarginX);
        const size_t c1 = column(bx + mMarginX);
        const double dx = bx - ax;
        for (size_t c = c0; c <= c1; ++c) {
            double y0 = ay, y1 = by;
            if (dx > 0.0 && c0 != c1) {
                // The segment's y at the column's borders, clamped to its ends.
                const double left = std::max(ax, mMinX + static_cast<double>(c) * mCellW);
                const double right = std::min(bx, mMinX + static_cast<double>(c + 1) * mCellW);
                y0 = ay + (by - ay) * ((std::min(left, bx) - ax) / dx);
                y1 = ay + (by - ay) * ((std::max(right, ax) - ax) / dx);
            }
            if (y0 > y1) std::swap(y0, y1);
            const size_t r0 = row(y0 - mMarginY);
            const size_t r1 = row(y1 + mMarginY);
            for (size_t r = r0; r <= r1; ++r) {
                if (f(r * mColumns + c)) return true;
            }
        }
        return false;
    }

    double mMinX = 0.0, mMinY = 0.0;
    double mCellW = 1.0, mCellH = 1.0;
    double mInvW = 1.0, mInvH = 1.0;
    double mMarginX = 0.0, mMarginY = 0.0;
    size_t mColumns = 1, mRows = 1;
    std::vector<uint32_t> mHeads;
    std::vector<Entry> mEntries;
};

}  // namespace Tolvane::Core
