#include "Render/Geometry/UnionWork.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/PointBox.h"
#include "Render/Geometry/SweepWork.h"
#include "Render/Geometry/UnionBudget.h"

namespace Tolvane::Core {

namespace {

constexpr double kPi = 3.141592653589793;
// Directions are filed in steps of half a turn / kAngleSteps.
constexpr int64_t kAngleSteps = 4096;

// The bin of value in steps of `step`, in whichever of two lattices (borders at whole steps, or
// half a step further) keeps it at least a quarter step from a border; the lattice is the bin's
// lowest bit, and the bin's centre goes to centre.
int64_t staggeredBin(double value, double step, double& centre) {
    const double t = value / step;
    const double whole = std::floor(t);
    const double part = t - whole;
    if (part >= 0.25 && part < 0.75) {
        centre = (whole + 0.5) * step;
        return static_cast<int64_t>(whole) * 2;
    }
    const double nearest = std::round(t);
    centre = nearest * step;
    return static_cast<int64_t>(nearest) * 2 + 1;
}

}  // namespace

// Fixed-point units (1/1000 of a path unit or pixel) two edges may lie apart and still count as
// lying on one another, and the least length they must share.
const double UnionWork::kOnLine = 64.0;
const double UnionWork::kMinShared = 64.0;
// Work of the square of the pairs of edges on one line: 400 copies of a square a rounding apart
// (four lines of 79800 pairs) take Clipper 2 s.
const double UnionWork::kPerOverlap2 = 0.3;
// Work of a point of the result for each ring it may split into: the rings' splitting and
// merging, nesting and triangulation of even-odd circles, random paths and spread triangles.
const double UnionWork::kPerRingPoint = 4.0;
// Fixed work of every outline of a union (Clipper's and the triangulator's own, the fringe).
const double UnionWork::kPerOutline = 30000.0;
// The offsetter's work on a band for the sweep's estimate over its sides and joins (it makes and
// walks every point of its arcs).
const double UnionWork::kBandSweep = 3.0;
// Crossings sampled for the non-zero rule's share, and the work of the result's rings from which
// they are (below it every crossing counts).
const size_t UnionWork::kSamples = 256;
const double UnionWork::kSampleFrom = 1e8;
// Unions of at most this many points (and edges) are weighed by their outlines alone: nothing of
// them grows.
const int64_t UnionWork::kSmallFrom = 32;
// Chords of a round join's arc in a band (arcs cross about as often as their chords).
const int UnionWork::kArcChords = 4;
// A counted step of the union route (10 ns): the spread triangles (3333 triangles under one
// fill, the heaviest union the project's own files draw) count 126 million steps in 1.2 s, a
// stroked ring of 6000 points 171 million in 1.1 s, the to-and-fro paths of 200 to 500 points,
// whose unions never end, about 5 ns a step (so stopped at the bound in 1.0-1.5 s).
const double UnionWork::kPerStep = 24.0;
// A step of measuring (20 ns): the measure of a closed path of 2000 points crossing every row of
// 240 (3.9 million pairs tested, a million crossings counted, 3 million segments visited for the
// samples' winding: 8.0 million steps) takes 0.15-0.17 s, one of 20,000 points (1.2 million grid
// entries, weighed as three steps each, and no pair tested past the bound of pairs) 0.21-0.27 s.
const double UnionWork::kPerMeasureStep = 48.0;

void UnionWork::begin() {
    mMeasures = Measures();
    mSegments.clear();
    mOriented.clear();
}

void UnionWork::addOutline(const ClipperLib::Path& outline) {
    if (outline.empty()) return;
    ++mMeasures.outlines;
    mMeasures.points += static_cast<int64_t>(outline.size());
    mMeasures.longest = std::max(mMeasures.longest, static_cast<int64_t>(outline.size()));
    // Past the bound of points nothing more is measured: keep no edges.
    if (mMeasures.points > WorkLimits::kMaxUnionPoints) return;
    EdgeCrossings::AddRing(outline, mSegments);
}

void UnionWork::addBand(const ClipperLib::Path& line, bool closed, double delta,
                        ClipperLib::JoinType join, double arcTolerance) {
    if (line.empty()) return;
    ++mMeasures.outlines;
    const size_t n = line.size();
    // Both sides of the band.
    mMeasures.points += 2 * static_cast<int64_t>(n);
    mMeasures.longest = std::max(mMeasures.longest, 2 * static_cast<int64_t>(n));
    if (mMeasures.points > WorkLimits::kMaxUnionPoints || !(delta > 0.0)) return;
    // Points of a round join's arc for each radian it turns, as the offsetter steps them.
    const double radians = std::acos(std::max(-1.0, 1.0 - arcTolerance / delta));
    const double perRadian = radians > 0.0 ? std::min(1.0 / radians, delta) : delta;
    auto side = [&](double x, double y, double nx, double ny) {
        return ClipperLib::IntPoint{static_cast<ClipperLib::cInt>(x + nx * delta),
                                    static_cast<ClipperLib::cInt>(y + ny * delta)};
    };
    const size_t ends = closed ? n : n - 1;
    double px = 0.0, py = 0.0;  // the last segment's unit direction
    bool previous = false;
    for (size_t i = 0; i <= ends && n > 1; ++i) {
        const bool last = i == ends;
        const ClipperLib::IntPoint& a = line[i % n];
        const double ax = static_cast<double>(a.X), ay = static_cast<double>(a.Y);
        double dx = 0.0, dy = 0.0;
        if (!last) {
            const ClipperLib::IntPoint& b = line[(i + 1) % n];
            dx = static_cast<double>(b.X) - ax;
            dy = static_cast<double>(b.Y) - ay;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (!(length > 0.0)) continue;
            dx /= length;
            dy /= length;
        }
        // The join at a, on the outer side of the turn from the last segment to this one: the
        // arc of a round join in up to kArcChords chords (crossings of arcs are as many as of
        // their chords), a bevel otherwise; every point of the real arc counts.
        if (previous && (!last || closed)) {
            if (last) {
                const ClipperLib::IntPoint& b = line[1 % n];
                dx = static_cast<double>(b.X) - ax;
                dy = static_cast<double>(b.Y) - ay;
                const double length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0.0)) break;
                dx /= length;
                dy /= length;
            }
            const double cross = px * dy - py * dx, dot = px * dx + py * dy;
            const double turn = std::atan2(cross, dot);
            const double outer = cross > 0.0 ? -1.0 : 1.0;
            const double a0 = std::atan2(outer * px, -outer * py);
            int chords = 1;
            if (join == ClipperLib::jtRound) {
                const double steps = std::ceil(std::fabs(turn) * perRadian);
                mMeasures.points += static_cast<int64_t>(std::min(steps, 1e9));
                chords = static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(kArcChords)));
            }
            ClipperLib::IntPoint from = side(ax, ay, std::cos(a0), std::sin(a0));
            for (int k = 1; k <= chords; ++k) {
                const double angle = a0 + turn * static_cast<double>(k) / chords;
                const ClipperLib::IntPoint to = side(ax, ay, std::cos(angle), std::sin(angle));
                mSegments.push_back({from, to});
                from = to;
            }
        }
        if (last) break;
        const ClipperLib::IntPoint& b = line[(i + 1) % n];
        const double bx = static_cast<double>(b.X), by = static_cast<double>(b.Y);
        for (double s : {1.0, -1.0}) {
            mSegments.push_back({side(ax, ay, -dy * s, dx * s), side(bx, by, -dy * s, dx * s)});
        }
        px = dx;
        py = dy;
        previous = true;
    }
}

int64_t UnionWork::countOverlaps(const std::vector<EdgeCrossings::Segment>& segments,
                                 double& overlapWork) {
    // Every edge filed by its line: direction, then distance from the origin along the normal
    // of the direction's bin, each in a staggered lattice; along the line, its span.
    mLines.clear();
    mLines.reserve(segments.size());
    const double angleStep = kPi / static_cast<double>(kAngleSteps);
    for (const EdgeCrossings::Segment& s : segments) {
        const double dx = static_cast<double>(s.b.X - s.a.X);
        const double dy = static_cast<double>(s.b.Y - s.a.Y);
        if (std::fabs(dx) + std::fabs(dy) < kMinShared) continue;
        double angle = std::atan2(dy, dx);
        if (angle < 0.0) angle += kPi;
        double centre = 0.0;
        int64_t angleBin = staggeredBin(angle, angleStep, centre);
        // Half a turn is the same direction: the last bin of the second lattice is its first.
        if (angleBin == kAngleSteps * 2 + 1) {
            angleBin = 1;
            centre -= kPi;
        }
        const double c = std::cos(centre), sn = std::sin(centre);
        const double mx = (static_cast<double>(s.a.X) + static_cast<double>(s.b.X)) * 0.5;
        const double my = (static_cast<double>(s.a.Y) + static_cast<double>(s.b.Y)) * 0.5;
        double unused = 0.0;
        const int64_t offsetBin = staggeredBin(mx * sn - my * c, kOnLine * 2.0, unused);
        const double u0 = static_cast<double>(s.a.X) * c + static_cast<double>(s.a.Y) * sn;
        const double u1 = static_cast<double>(s.b.X) * c + static_cast<double>(s.b.Y) * sn;
        mLines.push_back({angleBin, offsetBin, std::min(u0, u1), std::max(u0, u1)});
    }
    std::sort(mLines.begin(), mLines.end(), [](const LineEntry& p, const LineEntry& q) {
        if (p.angle != q.angle) return p.angle < q.angle;
        if (p.offset != q.offset) return p.offset < q.offset;
        return p.from < q.from;
    });
    // Line by line, in order of the spans' starts: each span overlaps the spans still open
    // (ending more than kMinShared beyond its start).
    int64_t total = 0;
    overlapWork = 0.0;
    std::priority_queue<double, std::vector<double>, std::greater<double>> open;
    for (size_t i = 0; i < mLines.size();) {
        size_t j = i;
        int64_t pairs = 0;
        while (!open.empty()) open.pop();
        for (; j < mLines.size() && mLines[j].angle == mLines[i].angle &&
               mLines[j].offset == mLines[i].offset;
             ++j) {
            while (!open.empty() && open.top() <= mLines[j].from + kMinShared) open.pop();
            pairs += static_cast<int64_t>(open.size());
            if (mLines[j].to - mLines[j].from > kMinShared) open.push(mLines[j].to);
        }
        total += pairs;
        overlapWork += static_cast<double>(pairs) * static_cast<double>(pairs);
        i = j;
    }
    return total;
}

int UnionWork::Winding(const std::vector<EdgeCrossings::Segment>& segments, double x, double y) {
    int winding = 0;
    for (const EdgeCrossings::Segment& s : segments) winding += windingStep(s, x, y);
    return winding;
}

int UnionWork::windingStep(const EdgeCrossings::Segment& s, double x, double y) {
    const double ay = static_cast<double>(s.a.Y), by = static_cast<double>(s.b.Y);
    const bool up = ay <= y && by > y;
    const bool down = by <= y && ay > y;
    if (!up && !down) return 0;
    const double ax = static_cast<double>(s.a.X), bx = static_cast<double>(s.b.X);
    const double at = ax + (y - ay) / (by - ay) * (bx - ax);
    return at > x ? (up ? 1 : -1) : 0;
}

int UnionWork::gridWinding(double x, double y, int64_t& visits) const {
    // Along the ray through the cells of its row: an edge is counted in the column where it
    // crosses the ray's height, once however many cells it is filed under.
    int winding = 0;
    size_t column = 0;
    mGrid.visitRightward(
        y, x,
        [&](size_t c) {
            column = c;
            return true;
        },
        [&](uint32_t id) {
            const EdgeCrossings::Segment& s = mOriented[id];
            ++visits;
            const int step = windingStep(s, x, y);
            if (step == 0) return;
            const double ay = static_cast<double>(s.a.Y), by = static_cast<double>(s.b.Y);
            const double at = static_cast<double>(s.a.X) +
                              (y - ay) / (by - ay) * static_cast<double>(s.b.X - s.a.X);
            if (mGrid.columnOf(at) == column) winding += step;
        });
    return winding;
}

double UnionWork::boundaryShare() {
    if (mSamples.empty()) return 1.0;
    PointBox box;
    for (const EdgeCrossings::Segment& s : mOriented) {
        box.add(static_cast<double>(s.a.X), static_cast<double>(s.a.Y));
        box.add(static_cast<double>(s.b.X), static_cast<double>(s.b.Y));
    }
    mGrid.reset(box, mOriented.size());
    for (uint32_t i = 0; i < mOriented.size(); ++i) {
        const EdgeCrossings::Segment& s = mOriented[i];
        mGrid.add(i, static_cast<double>(s.a.X), static_cast<double>(s.a.Y),
                  static_cast<double>(s.b.X), static_cast<double>(s.b.Y));
    }
    // Four points just beside the crossing, across both edges: filled and empty among them put
    // the crossing on the result's outline.
    constexpr double kBeside = 1.0;
    size_t onOutline = 0;
    int64_t visits = static_cast<int64_t>(mOriented.size());
    for (const auto& [x, y] : mSamples) {
        int filled = 0;
        for (int k = 0; k < 4; ++k) {
            const double px = x + ((k & 1) != 0 ? kBeside : -kBeside);
            const double py = y + ((k & 2) != 0 ? kBeside : -kBeside);
            if (gridWinding(px, py, visits) != 0) ++filled;
        }
        if (filled != 0 && filled != 4) ++onOutline;
    }
    mMeasureSteps += visits;
    const double n = static_cast<double>(mSamples.size());
    const double share = static_cast<double>(onOutline) / n;
    // Two standard errors above the sample's share, and at least one sample's worth.
    return std::min(1.0, share + 2.0 * std::sqrt(share * (1.0 - share) / n) + 1.0 / n);
}

namespace {

std::atomic<uint64_t> gMeasuresTaken{0};

}  // namespace

uint64_t UnionWork::MeasuresTaken() { return gMeasuresTaken.load(std::memory_order_relaxed); }

const UnionWork::Measures& UnionWork::finish(Rule rule) {
    gMeasuresTaken.fetch_add(1, std::memory_order_relaxed);
    Measures& m = mMeasures;
    auto pass = [&](Passed passed) -> const Measures& {
        m.passed = passed;
        m.work = std::numeric_limits<double>::infinity();
        return m;
    };
    if (m.points > WorkLimits::kMaxUnionPoints) return pass(Passed::kPoints);
    if (m.longest > WorkLimits::kMaxUnionContour) return pass(Passed::kContour);
    const double perOutline = kPerOutline * static_cast<double>(m.outlines);
    if (m.points <= kSmallFrom && static_cast<int64_t>(mSegments.size()) <= kSmallFrom) {
        // A few dozen points cost what any union costs: nothing of it grows.
        m.holes = m.outlines;
        m.resultPoints = m.points;
        m.work = perOutline;
        return m;
    }
    // Filing and sorting the segments, for their overlaps and for their crossings.
    mMeasureSteps += 2 * static_cast<int64_t>(mSegments.size());
    m.overlaps = countOverlaps(mSegments, m.overlapWork);
    if (m.overlaps > WorkLimits::kMaxUnionOverlaps) return pass(Passed::kOverlaps);
    const double overlapWork = kPerOverlap2 * m.overlapWork;
    // Measuring stops as soon as the work passes the bound of one union or what is left of the
    // frame's budget: a union that cannot be admitted is not weighed to the end.
    const double maxWork =
        std::min(static_cast<double>(WorkLimits::kMaxUnionWork), UnionBudget::left());
    if (perOutline + overlapWork > maxWork) return pass(Passed::kWork);

    const bool sample = rule == Rule::kNonZero;
    if (sample) mOriented = mSegments;
    mSamples.clear();
    mStride = 1;
    mSeen = 0;
    const std::function<void(double, double, int64_t)> seen = [&](double x, double y, int64_t) {
        // Every mStride-th crossing; when the kept samples fill up, every second one goes and
        // the stride doubles, so the samples spread over the whole count.
        if (mSeen++ % mStride != 0) return;
        mSamples.emplace_back(x, y);
        if (mSamples.size() < 2 * kSamples) return;
        for (size_t i = 0; i < kSamples; ++i) mSamples[i] = mSamples[2 * i];
        mSamples.resize(kSamples);
        mStride *= 2;
    };
    const double sweepBound =
        (maxWork - overlapWork - perOutline) / (rule == Rule::kBand ? kBandSweep : 1.0);
    int64_t tested = 0;
    m.sweep = SweepWork::Estimate(mSegments, sweepBound, WorkLimits::kMaxUnionPairs, &m.crossings,
                                  sample ? &seen : nullptr, &tested);
    mMeasureSteps += tested + m.crossings;
    if (m.sweep < 0.0) return pass(Passed::kPairs);
    if (m.crossings > WorkLimits::kMaxUnionCrossings) return pass(Passed::kCrossings);
    if (!std::isfinite(m.sweep)) return pass(Passed::kWork);

    // The result's rings and points: every crossing on its outline may close a ring.
    const double outlines = static_cast<double>(m.outlines);
    const double points = static_cast<double>(m.points);
    double outlineCrossings = rule == Rule::kBand ? 0.0 : static_cast<double>(m.crossings);
    auto ringWork = [&](double crossings) {
        return kPerRingPoint * (outlines + crossings) * (points + 2.0 * crossings);
    };
    if (sample && ringWork(outlineCrossings) > kSampleFrom)
        outlineCrossings = std::ceil(outlineCrossings * boundaryShare());
    m.holes = static_cast<int64_t>(outlines + outlineCrossings);
    m.resultPoints = static_cast<int64_t>(points + 2.0 * outlineCrossings);
    if (m.holes > WorkLimits::kMaxUnionHoles) return pass(Passed::kHoles);
    // The offsetter makes and walks the points of its arcs, beyond the sweep over its sides.
    const double sweep = rule == Rule::kBand ? kBandSweep * m.sweep : m.sweep;
    m.work = perOutline + sweep + overlapWork + ringWork(outlineCrossings);
    if (m.work > maxWork) return pass(Passed::kWork);
    return m;
}

const char* UnionWork::Name(Passed passed) {
    switch (passed) {
        case Passed::kPoints:
            return "points";
        case Passed::kContour:
            return "longest outline";
        case Passed::kOverlaps:
            return "edges lying on one another";
        case Passed::kPairs:
            return "close pairs of edges";
        case Passed::kCrossings:
            return "crossings";
        case Passed::kHoles:
            return "rings of the result";
        case Passed::kWork:
            return "work";
        case Passed::kEvenOddCrossings:
            return "crossings under the even-odd rule";
        case Passed::kNone:
            break;
    }
    return "none";
}

double UnionWork::Bound(Passed passed) {
    switch (passed) {
        case Passed::kPoints:
            return static_cast<double>(WorkLimits::kMaxUnionPoints);
        case Passed::kContour:
            return static_cast<double>(WorkLimits::kMaxUnionContour);
        case Passed::kOverlaps:
            return static_cast<double>(WorkLimits::kMaxUnionOverlaps);
        case Passed::kPairs:
            return static_cast<double>(WorkLimits::kMaxUnionPairs);
        case Passed::kCrossings:
            return static_cast<double>(WorkLimits::kMaxUnionCrossings);
        case Passed::kHoles:
            return static_cast<double>(WorkLimits::kMaxUnionHoles);
        case Passed::kWork:
            return static_cast<double>(WorkLimits::kMaxUnionWork);
        case Passed::kEvenOddCrossings:
            return static_cast<double>(WorkLimits::kMaxEvenOddCrossings);
        case Passed::kNone:
            break;
    }
    return 0.0;
}

}  // namespace Tolvane::Core
