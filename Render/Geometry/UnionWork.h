// Measures, before it runs, what a polygon union may cost: Clipper's union or boolean operation
// of closed outlines (a fill, a mask cut into the coverage), or its offsetter's union of the band
// along polylines (a stroke, a mask grown or shrunk), together with the triangulation of the
// result. The measure is a cheap sieve: the mesher sends a shape whose measures pass their bounds
// (or whose work passes what is left of the frame's budget) to the coverage route before any
// union. It bounds nothing: a union's work is counted as it runs and stopped past what it is
// allowed (PLMeshConstruct, Clipper's step counter), and classes the measures miss (edges lying
// within a few pixels of one another all along, never on one another) rely on that alone. All
// measures are taken from the input alone, in n log n of its points (the crossings in time of
// the close pairs of edges a grid holds, itself bounded):
//   - points and outlines, and the longest outline;
//   - crossings: proper crossings of the edges (EdgeCrossings), through SweepWork, which weighs
//     Clipper's sweep (its list of active edges at every height, crossing and point);
//   - overlaps: pairs of edges that lie on one another, identical or collinear and overlapping,
//     within kOnLine of one line. Clipper joins such edges one pair at a time, each join walking
//     the rings it touches (JoinCommonEdges), and the crossings near-coincident edges make split
//     and merge rings as long: the work grows with the square of the pairs on one line, so that
//     is summed line by line (overlapWork). Edges are filed by their line, direction and distance
//     from the origin each rounded in the one of two staggered lattices that holds the value
//     away from a border, so that copies a rounding apart file together;
//   - holes: the result's rings are at most the outlines plus one for every crossing on the
//     result's outline and every overlap (each can close one face of the plane's division), and
//     its points at most the points plus two for each of them. Under the even-odd rule, and for
//     a difference or an exclusive or, every crossing lies on the result's outline; under the
//     non-zero rule only those with filled and empty area round them do (outlines piled on one
//     another cross deep inside the filled area), and their share is read off a fixed sample of
//     the crossings (the winding number just beside each, kSamples of them spread over the
//     count), widened by its error, so that the same input always gives the same measure.
// The work sums the estimate in SweepWork's units (about 0.42 ns of this machine):
//     kPerOutline x outlines + sweep (kBandSweep x sweep for a band)
//     + kPerOverlap2 x overlapWork + kPerRingPoint x holes x resultPoints,
// the last term being the splitting and merging of rings along the crossings, bounded by rings
// times points. A counted step of the union route weighs kPerStep of these units. WorkLimits
// holds the bounds and the measured figures they come from.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Geometry/EdgeCrossings.h"
#include "Render/Geometry/SegmentGrid.h"

namespace Tolvane::Core {

class UnionWork {
public:
    // The measure that passed its bound, in the order they are checked. kEvenOddCrossings is
    // checked by the fill's mesher on the sum over its clusters (WorkLimits::kMaxEvenOddCrossings).
    enum class Passed {
        kNone,
        kPoints,
        kContour,
        kOverlaps,
        kPairs,
        kCrossings,
        kHoles,
        kWork,
        kEvenOddCrossings
    };

    struct Measures {
        int64_t outlines = 0;
        int64_t points = 0;
        int64_t longest = 0;
        int64_t crossings = 0;
        int64_t overlaps = 0;
        // Sum over the lines of the square of the overlapping pairs on each.
        double overlapWork = 0.0;
        int64_t holes = 0;
        int64_t resultPoints = 0;
        // SweepWork's estimate of the sweep.
        double sweep = 0.0;
        // Everything, in SweepWork's units; +infinity once a bound passed.
        double work = 0.0;
        Passed passed = Passed::kNone;
    };

    // Which crossings the result's outline may pass through.
    enum class Rule {
        // Those with filled and empty area round them under the non-zero rule (sampled).
        kNonZero,
        // All of them: the even-odd rule, a difference, an exclusive or.
        kEveryCrossing,
        // The band of an offset: the sweep's estimate covers the work.
        kBand,
    };

    void begin();
    void addOutline(const ClipperLib::Path& outline);
    // The band of half-width delta along the polyline, as Clipper's offsetter makes it with the
    // join and arc tolerance: its sides, every segment moved by delta to either side, and at
    // every corner the join on its outer side (a round join's arc in at most kArcChords chords,
    // every point of the real arc counted). Where they cross, the offsetter's union of the band
    // has work to do.
    void addBand(const ClipperLib::Path& line, bool closed, double delta,
                 ClipperLib::JoinType join = ClipperLib::jtRound, double arcTolerance = 250.0);
    // Measures what was added against WorkLimits' bounds of one union.
    const Measures& finish(Rule rule);
    const Measures& measures() const { return mMeasures; }

    // The measure's name for a log line ("crossings"), and its bound.
    static const char* Name(Passed passed);
    static double Bound(Passed passed);

    // Pairs of the segments that lie on one another, and the sum of their squares line by line.
    int64_t countOverlaps(const std::vector<EdgeCrossings::Segment>& segments, double& overlapWork);
    // Winding number of the oriented segments round (x, y) (a ray to +x, each edge counted for
    // the heights from its lower end up to, not including, its upper end).
    static int Winding(const std::vector<EdgeCrossings::Segment>& segments, double x, double y);
    // The one segment's part of it.
    static int windingStep(const EdgeCrossings::Segment& s, double x, double y);

    // The weights and thresholds of the estimate (fitted to measured unions; the values and
    // what each weighs are in UnionWork.cpp).
    static const double kOnLine;
    static const double kMinShared;
    static const double kPerOverlap2;
    static const double kPerRingPoint;
    static const double kPerOutline;
    static const double kBandSweep;
    static const double kSampleFrom;
    static const size_t kSamples;
    static const int64_t kSmallFrom;
    static const int kArcChords;
    // The work one counted step of the union route weighs (a pass of one of Clipper's loops, of
    // the nesting's or of the triangulator's): the union's work counted as it runs is its steps
    // times this, in the units of the estimate.
    static const double kPerStep;
    // The work one step of measuring weighs (a segment filed and sorted, a pair of them tested
    // for a crossing, a crossing counted, a segment visited for a sample's winding number), in
    // the units of the estimate: the measures are taken afresh whenever a shape is made again,
    // so a frame weighs them with the rest of its drawing work (FrameWork).
    static const double kPerMeasureStep;

    // The steps of the measures finished since the last call, which takes them.
    int64_t takeMeasureSteps() {
        const int64_t steps = mMeasureSteps;
        mMeasureSteps = 0;
        return steps;
    }

    // How many sets of outlines finish has measured in this process (tests count the measures
    // a frame takes).
    static uint64_t MeasuresTaken();

private:
    struct LineEntry {
        int64_t angle;
        int64_t offset;
        double from, to;
    };

    // The share of the sampled crossings with filled and empty area round them, widened by its
    // error; 1 without samples.
    double boundaryShare();
    // The winding number round (x, y) of mOriented, filed in mGrid; the segments visited are
    // added to visits.
    int gridWinding(double x, double y, int64_t& visits) const;

    Measures mMeasures;
    std::vector<EdgeCrossings::Segment> mSegments;
    std::vector<EdgeCrossings::Segment> mOriented;
    // Sampled crossings: every mStride-th of those counted, at most 2 x kSamples kept.
    std::vector<std::pair<double, double>> mSamples;
    int64_t mStride = 1;
    int64_t mSeen = 0;
    std::vector<LineEntry> mLines;
    SegmentGrid mGrid;
    int64_t mMeasureSteps = 0;
};

}  // namespace Tolvane::Core
