/*
 * Lays the grid over a box and files segments in it. reset has to run before the first add: it
 * sizes mHeads, which starts without a single cell, and sets the cell sizes and margins that
 * forCells works with. Each add then pushes entries onto the lists that the lookups in the header
 * walk.
 */
#include "Render/Geometry/SegmentGrid.h"

namespace Tolvane::Core {

void SegmentGrid::reset(double minX, double minY, double maxX, double maxY, size_t cells) {
    mEntries.clear();
    const double w = std::max(maxX - minX, 0.0);
    const double h = std::max(maxY - minY, 0.0);
    cells = std::max<size_t>(cells, 1);
    // Columns : rows as width : height, about `cells` in all.
    double columns = 1.0, rows = 1.0;
    if (w > 0.0 && h > 0.0) {
        // For 100 cells over a box of 400 by 100 this gives sqrt(400) = 20 columns, then 100 / 20
        // = 5 rows.
        columns = std::sqrt(static_cast<double>(cells) * w / h);
        rows = static_cast<double>(cells) / std::max(columns, 1.0);
    } else if (w > 0.0) {
        columns = static_cast<double>(cells);
    } else if (h > 0.0) {
        rows = static_cast<double>(cells);
    }
    constexpr double kMaxSide = 4096.0;
    mColumns = static_cast<size_t>(std::clamp(std::ceil(columns), 1.0, kMaxSide));
    mRows = static_cast<size_t>(std::clamp(std::ceil(rows), 1.0, kMaxSide));
    mMinX = minX;
    mMinY = minY;
    mCellW = w > 0.0 ? w / static_cast<double>(mColumns) : 1.0;
    mCellH = h > 0.0 ? h / static_cast<double>(mRows) : 1.0;
    mInvW = 1.0 / mCellW;
    mInvH = 1.0 / mCellH;
    // Far above the rounding of a coordinate of this size, far below a cell.
    const double scaleX = std::max({std::fabs(minX), std::fabs(maxX), mCellW});
    const double scaleY = std::max({std::fabs(minY), std::fabs(maxY), mCellH});
    mMarginX = scaleX * 1e-9;
    mMarginY = scaleY * 1e-9;
    mHeads.assign(mColumns * mRows, kNone);
}

void SegmentGrid::add(uint32_t id, double ax, double ay, double bx, double by) {
    forCells(ax, ay, bx, by, [&](size_t cell) {
        // The new entry goes in front and links to the former head, so a lookup meets a cell's ids
        // newest first.
        mEntries.push_back({id, mHeads[cell]});
        mHeads[cell] = static_cast<uint32_t>(mEntries.size() - 1);
        return false;
    });
}

}  // namespace Tolvane::Core
