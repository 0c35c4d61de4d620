// How much of each pixel of a box a set of outlines covers, found on the CPU by a scanline walk
// that counts every winding exactly (64 bits, any count) and applies the fill rule to the winding
// at each point, not to a pixel's mean: a pixel half at winding 0 and half at 2 is half covered
// under either rule. The coverage canvas owns one per tree and lays its result into its picture.
// A box may be any a picture holds (up to 16384 pixels a side): its rows are walked in strips of
// kStripRows, each as a box of its own would be (edges cut where they cross from one strip into
// the next), and written as they are walked, so that a caller may take them a strip of its own
// at a time (resolveRows) and hold that strip's bytes only, however large the box.
//
// addEdge clips each edge to the box and stores it (32 bytes, chained to the row it starts in):
// parts above or below the box are dropped, parts right of it dropped (the winding at a point
// depends only on the edges left of it), parts left of it moved onto its left side. Where such
// a part covers whole rows, its direction goes to a per-row count of the winding left of the box
// and costs nothing per row: stacked outlines far larger than the box cost their edges only.
//
// resolve walks the rows top to bottom with the edges crossing the row (the active list) in
// order of x, kept from row to row by insertion (its cost: the pairs that crossed). Edges lying
// on one another (the same ends: stacked copies, a path going back and forth along one line)
// are merged where they start into one whose direction is their sum, dropped where that is 0.
//   - A row that every active edge crosses from its top to its bottom, no two crossing inside
//     it, is one slab of constant windings between its edges: walking them left to right from
//     the winding left of the box, the edges where the rule's inside changes are the sides of
//     the covered region, and only those add their area to the row's cells (the area right of
//     the side in each cell it crosses, the rest to the cell after). The cells then hold the
//     covered region's area exactly.
//   - A row that edges start or end in (an outline's corners: every rectangle, every flattened
//     curve has them in many rows), no two crossing inside it, is cut at the heights where they
//     do into at most kMaxSlabs slabs. Every edge reaching a slab crosses it whole; each slab is
//     walked as a whole row is, in order of x at its top and bottom, its sides adding their area
//     over its height (rounded at each cut, so that the slabs sum to the row). Exact as well: a
//     rectangle's top at y = 36.72 covers 0.28 of row 36.
//   - Any other row (two edges cross in it, or edges start or end at more heights than
//     kMaxSlabs slabs take) is sampled on kSubLines lines: on each, the crossings are sorted
//     (insertion again, from the line before; a line too far out of order for that, and every
//     line after it in the row, is sorted whole, by the bits of x where it holds at least
//     kRadixItems crossings), the rule walked along them, and every covered
//     span adds its exact horizontal share of each pixel at weight 1 / kSubLines. x is exact, y
//     sampled: a near-level edge is off by up to 1/32 of a pixel, 8 of 255 along a level side.
// A running sum along the row gives every pixel its coverage. Against a fill sampled 64 x 64 a
// pixel at 320 x 240 (tests/GPU/CoverageRasterizerTest.cpp), rows with crossings in every one:
// 1000 overlapping circles of 64 points 81.9 dB non-zero and 45.5 dB even-odd, a self-crossing
// random path of 2000 points 52.8 dB non-zero and 45.0 dB even-odd; rows with corners cut into
// slabs: 256 stacked squares 67.7 dB (55.5 with those rows sampled), 255 stacked circles of 64
// points 78.6 dB (76.5), a star far larger than the box 72.7 dB (60.1), a five-pointed star
// drawn through every second point, its crossings sampled, 70.6 dB non-zero and 69.4 dB
// even-odd (64.1 and 62.9). What is left in rows cut into slabs is the reference's own sampling
// and the rounding to bytes: against exact areas they are within half a step of 255. No pixel
// the fill covers wholly is left short.
//
// Cost: each edge times the rows it crosses, times kSubLines in sampled rows and the slabs in
// rows cut into slabs, plus the pairs that cross and the box's pixels in rows any edge reaches.
// A row crowded with edges that cross one another in it sorts each line whole: its lines cost
// several times more than its edges (a path of 100,000 points alternating between the top and
// the bottom of 60 rows 320 px wide, 2.2 s here, 22 ns an edge a line). workEstimate does not
// weigh that; resolve counts it as it sorts (CoverageSortWork, kMovedWork and the weights
// after it) and stops the box where it passes what is allowed.
// Cutting rows into slabs costs about what sampling them did (instructions counted over one
// frame): the outlines of bench/CoverageRasterizerBench.cpp within 1%, but for the random path
// of 2000 points 1.5% more (its rows with few corners are cut, then found to cross); a lone
// circle of 256 points 19% less. A box of more than kStripRows rows adds an edge for each one
// crossing from one strip into the next. Memory: the stored edges, the active list (32 bytes an
// edge; twice while it is reordered, 24 bytes more while a row is cut into slabs), one row of cells
// (8 bytes a pixel of the width) and 12 bytes a row of the height (the first edge starting in it
// and the winding left of the box): at most 320 KiB beyond the edges for a box of 16384 a side. The
// coverage is written where the caller says, as few rows at a time as it asks. All of it is scratch
// of the rasterizer's own, kept between boxes so that a drawing thread allocates once; after a
// resolve whose scratch passed kKeptScratchBytes it is let go, so that a thread does not keep the
// largest shape's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Render/Common/WorkLimits.h"

namespace Tolvane::Core {

class CoverageRasterizer {
public:
    enum class Rule { kNonZero, kEvenOdd };

    // Starts a box of width x height pixels, row 0 first; false (and nothing to add to) when the
    // box is empty or a side passes kMaxSide (the picture bound: every box a picture holds is
    // taken). Edges of a box not resolved are dropped.
    bool begin(int width, int height);
    // An edge from (x0, y0) to (x1, y1) in the box's pixels (x right, y the row, both from the
    // box's corner at row 0 and column 0); its direction gives its sign. Edges not finite, or
    // lying along a row, add nothing; nor does any edge outside a begin .. resolve, or once
    // resolveRows has written rows of the box.
    void addEdge(double x0, double y0, double x1, double y1);
    // Writes each pixel's coverage (0 none, 255 full) by the rule, width bytes a row, rows
    // stride bytes apart from out. Without antiAlias a pixel is covered whole when at least half
    // of it is, else not at all. Once per begin: the box is closed after it.
    void resolve(Rule rule, bool antiAlias, uint8_t* out, size_t stride);
    // Writes the next rows of the box as resolve does, at most rows of them from out on (the
    // first of them at out, the others stride bytes apart), so that a caller may take a large
    // box strip by strip through a strip's bytes. The same rule and antiAlias for every strip
    // of a box. Returns how many rows were written (0 once the box is closed); the box is
    // closed after its last row.
    int resolveRows(Rule rule, bool antiAlias, int rows, uint8_t* out, size_t stride);
    // Closes the box without writing it, letting go of scratch as resolve does.
    void drop();
    // Whether the box's resolve stopped: the sorting of its sample lines passed what
    // CoverageSortWork allows, and the rows after the one it passed in were written empty.
    bool stopped() const { return mStopped; }
    // Whether any edge added since begin reached the box (an edge left of it does: it covers
    // the pixels to its right).
    bool touched() const { return mTouched; }

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // What resolving the box as it stands would cost at most, before it is resolved: every edge
    // stored times the rows it reaches, times kSubLines (as if each of those rows were sampled),
    // plus the box's pixels; edges lying on one another count once, or not at all where their
    // directions cancel (resolve merges them first). Sorts each row's starting edges in the
    // scratch resolve sorts them in: a small part of what resolve costs.
    double workEstimate();

    // Frees every scratch buffer (and closes the box).
    void releaseScratch();
    // Bytes of scratch held now.
    size_t scratchBytes() const;

    // The longest side of a box: that of the largest picture, 16384 pixels (a row's cells and
    // the per-row counts take 20 bytes a pixel of a side, so one box takes at most 320 KiB
    // beyond its edges).
    static constexpr int kMaxSide = static_cast<int>(WorkLimits::kPictureLimit.maxSide);
    // Rows of a strip: a box of more rows is walked as boxes of this many rows one under
    // another, each edge cut where it crosses from one into the next, so that y kept in float
    // from its strip's top is as fine (2^-11 of a pixel) in any row of any box.
    static constexpr int kStripRows = 8192;
    // Sample lines across a row where edges cross, or start or end at more heights than
    // kMaxSlabs slabs take: the vertical resolution of those rows (16: a near-level edge is off
    // by at most 1/32 of a pixel).
    static constexpr int kSubLines = 16;
    // The most slabs a row where edges start or end is cut into (at the heights where they do):
    // a row where they do at more heights is sampled. Each slab walks the row's edges again: at
    // 8 rows cut cost about what sampling them does; 16 leaves fewer rows sampled where many
    // outlines share a row (10 lines of 40 small shapes) but costs 8% more where few do (4 of
    // 20); 4 leaves a circle's rows near its top and bottom sampled.
    static constexpr int kMaxSlabs = 8;
    // The work of sorting a row's edges or a sample line's crossings, in workEstimate's units,
    // as CoverageSortWork counts it. By insertion: kMovedWork for each item out of order,
    // kMoveWork for each place it moves. A line of crossings too far out of order for that, at
    // least kRadixItems of them, is sorted by the bits of x, kRadixBits a pass (its cost the
    // same however disordered the line): kRadixPassWork for each crossing in each pass and in
    // the walk that counts the digits. Fewer, and a row's edges, by std::sort: kSortStepWork
    // for each of the n log2 n steps of n. Measured against the time of rows crowded with
    // crossings by bench/CrowdedRowBench.cpp.
    static constexpr double kMovedWork = 1.0;
    static constexpr double kMoveWork = 0.1;
    static constexpr double kSortStepWork = 0.3;
    static constexpr double kRadixPassWork = 0.25;
    static constexpr size_t kRadixItems = 1024;
    static constexpr int kRadixBits = 11;
    // Scratch kept after a resolve: 16 MiB (half a million stored edges).
    static constexpr size_t kKeptScratchBytes = size_t{16} << 20;

private:
    // An edge clipped to the box: from (x, yTop) down to (x + (yBottom - yTop) dxdy, yBottom),
    // x within [0, width], 0 <= yTop < yBottom <= height. dir: its direction, or the sum of the
    // directions of edges lying on one another (they are merged into one where they start).
    struct Edge {
        double x;
        double dxdy;
        float yTop;
        float yBottom;
        int32_t dir;
        // While stored: the next edge whose first row is the same (-1: none).
        int32_t next;
    };
    // An active edge on a sampled row's lines: x on line k is base + k step; it holds lines
    // [first, end).
    struct LineEdge {
        double base;
        double step;
        int32_t dir;
        int16_t first;
        int16_t end;
    };
    // An active edge's crossing of a sample line: its x and direction (0 where the edge does
    // not reach the line), and its place in the active list.
    struct Crossing {
        double x;
        int32_t dir;
        uint32_t index;
    };
    // An edge within one slab of a row: x at the slab's top and bottom, its direction and its
    // place in the active list.
    struct SlabEdge {
        double xTop;
        double xBottom;
        int32_t dir;
        uint32_t index;
    };
    // How a row was walked as one slab, or cut into slabs.
    enum class Slab {
        kUniform,  // No side of the covered region: every pixel as left of the box.
        kDrawn,    // The sides are in the cells.
        // An edge starts or ends inside the row (one slab), or edges do at more heights than
        // kMaxSlabs slabs take (cut).
        kNotWhole,
        // Two edges are out of order at the top or bottom of the row or of a slab.
        kOutOfOrder,
    };

    // Adds a piece of an edge within the rows of the strip from row stripTop, y from its top
    // (ya < yb): cut at the box's left and right sides, and stored.
    void addInStrip(double xa, double ya, double xb, double yb, int dir, int stripTop);
    // Whether two stored edges lie on one another (the same ends): resolve merges them into one
    // where they start, and workEstimate weighs them once.
    static bool OnOneAnother(const Edge& a, const Edge& b);
    // Stores an edge within the box's columns and a strip's rows (y0 < y1, from its top).
    void store(double x0, double y0, double x1, double y1, int dir, int stripTop);
    // A part left of the box, from y0 to y1 (y0 < y1, from the strip's top) on its left side.
    void storeLeft(double y0, double y1, int dir, int stripTop);
    // The row's sides in the cells (or none), by one slab, by slabs or by sample lines; the
    // active edges brought to the row first. Here and below row counts from the strip's top.
    template <Rule kRule>
    Slab walkRow(int row, int64_t left);
    // Walks the active edges in their order as one slab, adding the sides of the covered region
    // to the cells; stops at the first edge that does not cross the row whole or is out of
    // order (the cells then left zero). kDropEnded: edges ended above the row are dropped on the
    // way (and all of them when the walk stops).
    template <Rule kRule, bool kDropEnded>
    Slab walkSlab(int row, int64_t left);
    // Cuts a row that edges start or end in at the heights where they do, and walks each slab
    // between two cuts as walkSlab walks a whole row, the cells taking its height's share; leaves
    // the active list in the order of the last slab. kNotWhole: more than kMaxSlabs slabs;
    // kOutOfOrder: two edges cross inside a slab, or the list is too far out of order to sort
    // by insertion (the cells then left zero).
    template <Rule kRule>
    Slab walkSlabs(int row, int64_t left);
    // Drops edges ended above the row, merges in the edges starting in it, and sorts the list
    // by x at the row's top and bottom where the row may be one slab. Returns whether every
    // edge crosses the row whole.
    bool sortRow(int row);
    // Adds the row's coverage on kSubLines lines to the cells; leaves the active list in the
    // order of the last line.
    template <Rule kRule>
    void walkSampled(int row, int64_t left);
    // The sorting passed what CoverageSortWork allows in the row (from the strip's top): the
    // rows after it are not worked out. Said once a box.
    void stop(int row);
    // Sorts the first count of mCrossings by x whole (by the bits of x where there are at
    // least kRadixItems of them); returns its work.
    double sortCrossings(size_t count);
    // Writes the row's coverage from the cells and zeroes them.
    template <bool kAntiAlias>
    void writeRow(uint8_t* line);

    int mWidth = 0;
    int mHeight = 0;
    // The next row resolveRows writes, the first row of its strip, and the winding left of the
    // box in the row before it.
    int mNextRow = 0;
    int mStripTop = 0;
    int64_t mWinding = 0;
    bool mOpen = false;
    bool mTouched = false;
    // Edges were left out of the box: it held the most it can store (said once a box).
    bool mEdgesLeftOut = false;
    bool mStopped = false;
    // The work of sorting in the row being walked, not yet counted.
    double mSortWork = 0.0;

    std::vector<Edge> mEdges;
    // The first stored edge of each row (-1: none), chained through Edge::next.
    std::vector<int32_t> mFirst;
    // Per row, the change of the winding left of the box from the row before (one more entry
    // than rows).
    std::vector<int64_t> mLeft;
    // The edges crossing the row being walked, in order of x.
    std::vector<Edge> mActive;
    // The active list as it is merged or reordered, then swapped in.
    std::vector<Edge> mReordered;
    // The edges starting in a row, sorted before they are merged into the active list.
    std::vector<Edge> mStarting;
    std::vector<LineEdge> mLineEdges;
    std::vector<Crossing> mCrossings;
    // Where sortCrossings moves the crossings in its passes, and its counts of each digit.
    std::vector<Crossing> mRadixScratch;
    std::vector<uint32_t> mRadixCounts;
    // The edges of one slab of a row cut where edges start or end, sorted by x.
    std::vector<SlabEdge> mSlabEdges;
    // One row's cells (width + 2): each pixel's coverage less the one before, zero between rows.
    std::vector<int64_t> mCells;
};

}  // namespace Tolvane::Core
