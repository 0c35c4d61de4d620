// How much of each pixel of a box a set of outlines covers, by the area each pixel's cell holds,
// as CPU players rasterize: every edge adds, row by row, the signed area it bounds to the cells
// it crosses (and the rest of its height to the cell after), and a running sum along each row
// then gives every pixel its winding number weighted by area. The fill rule is applied to that
// sum: non-zero takes min(1, |sum|), even-odd folds it by 2. Windings are counted exactly, in 64
// bits, whatever their count: a pixel inside 256 or 100000 copies of one square is covered.
//
// The cost is each edge times the rows of the box it crosses (and the cells it crosses along a
// row), plus the box's pixels when resolving; the memory is the box's cells, whatever the number
// of edges. Edges are taken one by one and need not form closed outlines as handed in: an edge is
// clipped to the box as it comes, the parts above and below dropped, the parts left of the box
// moved onto its left side (they cover every pixel to their right) and the parts right of it
// dropped, which changes no pixel's sum inside the box.
//
// The cells are storage of the caller's (kept between uses, so that a drawing thread's
// rasterizer allocates once for its largest box); resolve leaves them zero for the next use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolvane::Core {

class CoverageRasterizer {
public:
    enum class Rule { kNonZero, kEvenOdd };

    // cells: storage kept zero between uses (it is grown by begin and zeroed by resolve).
    explicit CoverageRasterizer(std::vector<int64_t>& cells);

    // Starts a box of width x height pixels, row 0 first; false (and nothing to add to) when the
    // box is empty or its cells would pass kMaxCells.
    bool begin(int width, int height);
    // An edge from (x0, y0) to (x1, y1) in the box's pixels (x right, y the row, both from the
    // box's corner at row 0 and column 0); its direction gives its sign. Edges not finite, or
    // lying along a row, add nothing.
    void addEdge(double x0, double y0, double x1, double y1);
    // Writes each pixel's coverage (0 none, 255 full) by the rule, width bytes a row, rows
    // stride bytes apart from out, and zeroes the cells. Without antiAlias a pixel is covered
    // whole when at least half of it is, else not at all.
    void resolve(Rule rule, bool antiAlias, uint8_t* out, size_t stride);
    // Whether any edge added since begin reached the box.
    bool touched() const { return mRowEnd > mRowBegin; }

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // The most cells one box may take (8 bytes each): a 8192 x 8192 box.
    static constexpr int64_t kMaxCells = int64_t{8194} * 8192;

private:
    // Adds the part of an edge lying in one row's strip between y0 and y1 (y0 < y1 within the
    // row, x0 and x1 the edge's x there), with sign +1 or -1.
    void addSpan(int row, double x0, double x1, int64_t dy, int sign);
    // An edge already clipped to the box's rows, x within [0, width] (parts left of the box
    // already moved onto its left side).
    void addClipped(double x0, double y0, double x1, double y1);

    std::vector<int64_t>& mCells;
    int mWidth = 0;
    int mHeight = 0;
    // Cells per row: width + 2 (an edge on the right side writes one past the last pixel).
    int mStride = 0;
    // Rows any edge reached: [mRowBegin, mRowEnd).
    int mRowBegin = 0;
    int mRowEnd = 0;
};

}  // namespace Tolvane::Core
