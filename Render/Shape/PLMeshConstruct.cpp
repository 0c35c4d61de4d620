/*
 * Turns flattened outlines and a fill or stroke into triangles. Points become fixed-point
 * integers, outlines are grouped into clusters, the work is measured, and what the bounds admit is
 * united or offset by Clipper into trees whose polygons are triangulated. When a bound, the
 * frame's budget or the area check fails, the shape goes to the coverage route instead. Clipper's
 * step limit is shared state, so a run opened by beginCounted has to be closed by endCounted.
 * Trees are pooled between builds, and mRoots points into them until clearTrees.
 */
#include "Render/Shape/PLMeshConstruct.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/BevelCorners.h"
#include "Render/Geometry/ClipperCoordinates.h"
#include "Render/Geometry/UnionBudget.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLRouteVerdicts.h"

namespace Tolvane::Core {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPi = 3.14159265f;

// Values without a case of their own, 2 among them, give round joins.
ClipperLib::JoinType joinToClipper(int32_t join) {
    switch (join) {
        case 1:
            return ClipperLib::jtMiter;
        case 3:
            return ClipperLib::jtSquare;
        default:
            return ClipperLib::jtRound;
    }
}

// Used for open polylines; offsetCluster gives closed ones etClosedLine instead. Values other than
// 2 and 3 end in a butt cap.
ClipperLib::EndType capToClipper(int32_t cap) {
    switch (cap) {
        case 3:
            return ClipperLib::etOpenSquare;
        case 2:
            return ClipperLib::etOpenRound;
        default:
            return ClipperLib::etOpenButt;
    }
}

}  // namespace

PLMeshConstruct::PLMeshConstruct() = default;

PLMeshConstruct::~PLMeshConstruct() = default;

namespace {

// Scratch and CPU copies up to this size are kept for the next construct of an animated shape;
// larger ones are let go, so that a shape of many outlines holds only what it draws.
constexpr size_t kKeptScratchBytes = size_t{1} << 20;

// clear keeps the capacity for the next build, while swapping with an empty temporary gives the
// memory back. For 4-byte indices the limit comes to 262144 elements of capacity.
template <class T>
void clearOrRelease(std::vector<T>& v) {
    if (v.capacity() * sizeof(T) > kKeptScratchBytes) {
        std::vector<T>().swap(v);
    } else {
        v.clear();
    }
}

}  // namespace

// Drops the CPU copies after the base has handled the change. Draw commands, fringe vertices and
// bounds stay, so the command still tells how many indices there were.
void PLMeshConstruct::handleChanged() {
    ChangeMarker::handleChanged();
    clearOrRelease(mVertices);
    clearOrRelease(mIndices);
}

void PLMeshConstruct::releaseScratch() {
    size_t points = 0;
    // Capacity is summed rather than size, because a cleared outline still holds its memory.
    for (const ClipperLib::Path& outline : mOutlines) points += outline.capacity();
    if (points * sizeof(ClipperLib::IntPoint) + mBoxes.capacity() * sizeof(BoxClusters::Box) <=
        kKeptScratchBytes) {
        return;
    }
    std::vector<ClipperLib::Path>().swap(mOutlines);
    std::vector<bool>().swap(mOutlineClosed);
    std::vector<BoxClusters::Box>().swap(mBoxes);
    std::vector<uint32_t>().swap(mClusterOf);
    std::vector<uint32_t>().swap(mClusterStart);
    std::vector<uint32_t>().swap(mClustered);
    ClipperLib::Paths().swap(mClipRings);
    // The result trees, unless the single outline they hold may still be asked for.
    std::vector<float> single;
    if (!singleOutline(single)) {
        // mRoots points into the trees, so it is emptied before they are destroyed.
        clearTrees();
        mTrees.clear();
        mNestings.clear();
    }
}

// Gives the drawable result's memory back, where clearMesh keeps the capacity for a rebuild. The
// trees are not touched, so singleOutline can still answer afterwards.
void PLMeshConstruct::release() {
    std::vector<PLDrawCommand>().swap(mDrawCommands);
    std::vector<PLVertex>().swap(mVertices);
    std::vector<uint32_t>().swap(mIndices);
    std::vector<PLVertexAnti>().swap(mFringeVertices);
    mBounds = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

void PLMeshConstruct::clearMesh() {
    mDrawCommands.clear();
    mVertices.clear();
    mIndices.clear();
    mFringeVertices.clear();
}

// Places the points in double and scales them to Clipper's integers. One point that does not
// convert empties out and rejects the whole outline, since an outline with a corner missing would
// be another shape.
bool PLMeshConstruct::toFixed(const PLPathCache& cache, ClipperLib::Path& out) {
    out.clear();
    out.reserve(cache.points.size());
    const AffineT<double>& m = Placement(cache);
    const bool transformed = !IsIdentity(m);
    for (const Vec2T<double>& p : cache.points) {
        const Vec2T<double> placed = transformed ? m.transformPoint(p) : p;
        ClipperLib::IntPoint q;
        if (!ToClipperCoordinate(placed.x, kFixedScale, q.X) ||
            !ToClipperCoordinate(placed.y, kFixedScale, q.Y)) {
            out.clear();
            return false;
        }
        out.push_back(q);
    }
    return true;
}

// Rebuilds the result from a clean state: it resets the route and the counters, takes forced
// coverage, a remembered verdict, the fill or the stroke, and ends with either the coverage or the
// bounds. inverseScale is the side of a pixel in the shape's units.
void PLMeshConstruct::construct(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                const PLShapeBrushAttr& attr, bool antiAlias, double inverseScale) {
    mRoute = PLMeshRoute::kMesh;
    mCoverageForBudget = false;
    mBudgetWork = 0.0;
    resetCounted();
    mAntiAlias = antiAlias;
    // Scales the fringe so that it keeps its width in pixels: a fringe width of 1 at inverseScale
    // 0.5 becomes 0.5 shape units. A product that is zero, negative or not finite falls back to
    // the unscaled width.
    const double halfWidth = static_cast<double>(mFringeWidth) * inverseScale;
    mRingHalfWidth =
        std::isfinite(halfWidth) && halfWidth > 0.0 ? static_cast<float>(halfWidth) : mFringeWidth;
    // A mesh may differ from its rings' area by a 256th of a pixel: slivers left by the
    // triangulation of holes touching one another, never a step of 1/255 in any pixel.
    const double pixelArea = inverseScale * inverseScale;
    // At inverseScale 0.5 a pixel covers 0.25 square units and the slack is about 0.00098. An area
    // that is not finite leaves no slack.
    mAreaSlack = std::isfinite(pixelArea) ? pixelArea / 256.0 : 0.0;
    mOwnBoundPassed = false;
    mRangeError = false;
    PLRouteVerdicts::Key verdictKey;
    const bool keyed = !mCoverageForced && PLRouteVerdicts::KeyOf(caches, attr, verdictKey);
    const PLRouteVerdicts::Verdict* verdict = keyed ? PLRouteVerdicts::Find(verdictKey) : nullptr;
    if (mCoverageForced) {
        clearMesh();
        clearTrees();
        mRoute = PLMeshRoute::kCoverage;
    } else if (verdict != nullptr) {
        // The sieve sent these outlines to the coverage route before, for a bound of their
        // own: they go there again without being measured (nothing was taken from the frame's
        // budget then, and nothing is now).
        mKind = attr.type == 1 ? "fill" : "stroke";
        mWhy = verdict->why;
        takeCoverageRoute(mWhy.c_str());
        reportRange(verdict->rangeError);
        // takeCoverageRoute has emptied the mesh, so this command counts no indices; the list
        // still ends with one command, as clipFill and clipStroke leave it.
        appendDrawCommand();
    } else if (attr.type == 1) {
        clipFill(caches, attr);
    } else {
        clipStroke(caches, attr);
    }
    // Remembers a refusal only when the outlines passed a bound of their own. A refusal for the
    // budget depends on what other shapes took from the frame, so it may turn out differently next
    // time.
    if (keyed && verdict == nullptr && mOwnBoundPassed && mRoute == PLMeshRoute::kCoverage)
        PLRouteVerdicts::Keep(verdictKey, {mWhy, mRangeError});
    if (mRoute == PLMeshRoute::kCoverage) {
        buildCoverage(caches, attr);
    } else {
        computeBounds();
    }
    releaseScratch();
    ++mConstructCount;
    markChanged();
}

// The first point seeds all four sides, so the origin is not pulled into the bounds of a shape
// that lies elsewhere. Points (10, 20) and (30, 50) give a corner at 10, 20 and a size of 20 by
// 30; no points give a zero rectangle.
void PLMeshConstruct::computeBounds() {
    bool any = false;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    auto add = [&](float x, float y) {
        minX = any ? std::min(minX, x) : x;
        maxX = any ? std::max(maxX, x) : x;
        minY = any ? std::min(minY, y) : y;
        maxY = any ? std::max(maxY, y) : y;
        any = true;
    };
    for (const PLVertex& v : mVertices) add(v.x, v.y);
    // The fringe reaches beyond the triangles by its half width, so its vertices must widen the
    // bounds too.
    for (const PLVertexAnti& v : mFringeVertices) add(v.x, v.y);
    mBounds = RectT<float>(minX, minY, maxX - minX, maxY - minY);
}

// Weighs the clusters, asks admitWork, then unites and triangulates under the step count. Refused
// or failed work leaves the mesh empty, and the command appended at the end then counts zero
// indices.
void PLMeshConstruct::clipFill(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                               const PLShapeBrushAttr& attr) {
    clearMesh();
    clearTrees();
    // A fill rule other than 1 is taken as even-odd. The measuring rule chosen next has to match
    // it, or the work would be weighed for another union than the one that runs.
    const ClipperLib::PolyFillType fill =
        attr.fillRule == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    const UnionWork::Rule rule = fill == ClipperLib::pftNonZero ? UnionWork::Rule::kNonZero
                                                                : UnionWork::Rule::kEveryCrossing;
    bool rangeError = false;
    try {
        // outweighs goes first because it needs only the point counts, while collectOutlines
        // converts the points. A fill takes outlines of three points or more, and reach is 0 as a
        // union does not grow them.
        if (!outweighs("fill", caches, 3) && collectOutlines(caches, 3, 0, rangeError)) {
            // Each cluster's work, then one union of all the outlines, as ever, unless they
            // overlap enough for the clusters' unions to pay.
            std::vector<uint32_t> members;
            std::vector<ClipWork> works;
            ClipWork whole;
            UnionWork::Measures total;
            bool apart = false;
            // Weighing stops once the sum passes the bound of one union or what is left of the
            // frame's budget: such a fill is not admitted whatever its other clusters weigh.
            const double cap =
                std::min(static_cast<double>(WorkLimits::kMaxUnionWork), UnionBudget::left());
            // works gets one entry per weighed cluster in cluster order, so works[k] further down
            // belongs to cluster k. If the loop ends early, works is short, but admitWork then
            // refuses the fill before the entries are read.
            for (uint32_t k = 0; total.passed == UnionWork::Passed::kNone && total.work <= cap &&
                                 clusterMembers(k, members);
                 ++k) {
                mUnionWork.begin();
                for (uint32_t m : members) mUnionWork.addOutline(mOutlines[m]);
                const UnionWork::Measures& measured = mUnionWork.finish(rule);
                addMeasures(total, measured);
                works.push_back({static_cast<size_t>(measured.points),
                                 static_cast<size_t>(measured.longest), measured.crossings});
                whole.vertices += works.back().vertices;
                whole.longest = std::max(whole.longest, works.back().longest);
                whole.crossings += measured.crossings;
                // A single cluster with too many crossings is enough for the clusters to be united
                // separately.
                apart = apart || measured.crossings > kOneUnionCrossings;
            }
            // The one union of all outlines runs with ownTree and is therefore strictly simple
            // whatever its size. A long outline sends the fill cluster by cluster, where clipInto
            // can choose for each.
            apart = apart || whole.longest > kStrictSimpleVertices;
            // Even-odd unions whose outlines cross often come out with holes touching holes that
            // the area check most often refuses once the work is done.
            if (fill == ClipperLib::pftEvenOdd && total.passed == UnionWork::Passed::kNone &&
                total.crossings > WorkLimits::kMaxEvenOddCrossings) {
                total.passed = UnionWork::Passed::kEvenOddCrossings;
            }
            if (admitWork("fill", mOutlines.size(), total)) {
                bool walked = false;
                // A run stopped by its step limit has already taken the coverage route inside
                // endCounted. What is left to send there is a run that ended within its limit but
                // whose walk failed, hence the test of walked after the run.
                if (countedRun([&] {
                        if (!apart) {
                            ClipperLib::Clipper clipper;
                            clipper.AddPaths(mOutlines, ClipperLib::ptSubject, true);
                            clipInto(clipper, ClipperLib::ctUnion, fill, whole, true);
                        }
                        for (uint32_t k = 0; apart && clusterMembers(k, members); ++k)
                            uniteCluster(members, works[k], fill);
                        walked = walkTrees();
                    }) &&
                    !walked) {
                    coverageRouteFor("fill", mOutlines.size(), mWalkFailure);
                    clearTrees();
                }
            }
        }
    } catch (const std::exception& e) {
        // An exception can arrive with the counted run still open. Closing it charges the work
        // done and lifts Clipper's step limit, which would otherwise stay in force for whatever
        // uses Clipper next.
        endCounted();
        ZELogWarn("Shape fill meshing failed, nothing painted: %s", e.what());
        clearMesh();
        clearTrees();
    }
    reportRange(rangeError);
    appendDrawCommand();
}

// Converts the usable outlines and groups them into clusters by their boxes. mOutlines,
// mOutlineClosed and mBoxes share one index. Null caches and outlines under minPoints are skipped,
// those out of range are skipped and reported through rangeError, and the result is false when
// nothing remains.
bool PLMeshConstruct::collectOutlines(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                      size_t minPoints, int64_t reach, bool& rangeError) {
    // Sized for all caches so that point storage from an earlier build can be reused. count moves
    // on only past an outline that is kept, so a rejected one is overwritten by the next and the
    // tail is cut off at the end.
    mOutlines.resize(caches.size());
    mOutlineClosed.clear();
    mBoxes.clear();
    size_t count = 0;
    for (const auto& cache : caches) {
        if (!cache) continue;
        ClipperLib::Path& outline = mOutlines[count];
        if (!toFixed(*cache, outline)) {
            rangeError = true;
            continue;
        }
        if (outline.size() < minPoints) continue;
        // Reads the first point, so minPoints must be at least 1; the fill passes 3 and the stroke
        // 1.
        BoxClusters::Box box{outline[0].X, outline[0].Y, outline[0].X, outline[0].Y};
        for (const ClipperLib::IntPoint& p : outline) {
            box.minX = std::min<int64_t>(box.minX, p.X);
            box.minY = std::min<int64_t>(box.minY, p.Y);
            box.maxX = std::max<int64_t>(box.maxX, p.X);
            box.maxY = std::max<int64_t>(box.maxY, p.Y);
        }
        // Grown by the reach, the boxes meet when two stroke bands could meet, even if the
        // polylines themselves lie apart.
        box.minX -= reach;
        box.minY -= reach;
        box.maxX += reach;
        box.maxY += reach;
        mBoxes.push_back(box);
        mOutlineClosed.push_back(cache->closed);
        ++count;
    }
    mOutlines.resize(count);
    // The members of each cluster in order, cluster after cluster (a counting sort).
    uint32_t clusters = 0;
    mClusterOf = BoxClusters::Group(mBoxes, clusters);
    // Counts go one slot up, so that the running sum turns them into starts. Outlines in clusters
    // 0, 1, 0 give counts 0, 2, 1, then starts 0, 2, 3, and mClustered becomes 0, 2, 1: cluster 0
    // has slots 0 and 1, cluster 1 has slot 2.
    mClusterStart.assign(clusters + 1, 0);
    for (uint32_t c : mClusterOf) ++mClusterStart[c + 1];
    for (uint32_t k = 0; k < clusters; ++k) mClusterStart[k + 1] += mClusterStart[k];
    mClustered.resize(count);
    // The placing advances this copy, because mClusterStart has to keep the true starts for
    // clusterMembers. Without clusters mClusterStart is a single 0 and the copy is empty.
    std::vector<uint32_t> fillAt(mClusterStart.begin(), mClusterStart.end() - 1);
    for (uint32_t i = 0; i < count; ++i) mClustered[fillAt[mClusterOf[i]]++] = i;
    return count > 0;
}

// Copies out the outline indices of cluster k and returns false past the last one, which is how
// the callers' loops end. Cluster k stops where the next one starts, and the extra last entry
// closes the final cluster.
bool PLMeshConstruct::clusterMembers(uint32_t k, std::vector<uint32_t>& members) const {
    if (k + 1 >= mClusterStart.size()) return false;
    members.assign(mClustered.begin() + mClusterStart[k],
                   mClustered.begin() + mClusterStart[k + 1]);
    return true;
}

// Adds up counts and work, but takes the longest outline as a maximum. The first bound passed is
// kept, so the logged reason is that of the first cluster that failed.
void PLMeshConstruct::addMeasures(UnionWork::Measures& total, const UnionWork::Measures& cluster) {
    total.outlines += cluster.outlines;
    total.points += cluster.points;
    total.longest = std::max(total.longest, cluster.longest);
    total.crossings += cluster.crossings;
    total.overlaps += cluster.overlaps;
    total.overlapWork += cluster.overlapWork;
    total.holes += cluster.holes;
    total.resultPoints += cluster.resultPoints;
    total.sweep += cluster.sweep;
    total.work += cluster.work;
    if (total.passed == UnionWork::Passed::kNone) total.passed = cluster.passed;
}

// Empties the mesh and the trees so that nothing half built is drawn beside the coverage. This
// happens before the logging test, because the route must be taken on later calls too. construct
// does not reset mRouteLogged, which keeps an animated shape from logging at each build.
void PLMeshConstruct::takeCoverageRoute(const char* why) {
    clearMesh();
    clearTrees();
    mRoute = PLMeshRoute::kCoverage;
    if (mRouteLogged) return;
    mRouteLogged = true;
    ZELogWarn("Shape %s takes the coverage route", why);
}

// Composes the reason, for example: fill of 12 outlines (its triangles do not cover its outlines
// exactly).
void PLMeshConstruct::coverageRouteFor(const char* kind, size_t outlines, const char* reason) {
    mKind = kind;
    mKindOutlines = outlines;
    mWhy = std::string(kind) + " of " + std::to_string(outlines) + " outlines (" + reason + ")";
    takeCoverageRoute(mWhy.c_str());
}

// Decides before Clipper runs whether the measured work may be done. A bound of the outlines' own
// sets mOwnBoundPassed, which lets construct remember the verdict; a short budget sets
// mCoverageForBudget, which lets keepForFrame try again. On true a counted run is open, and the
// caller has to see it closed.
bool PLMeshConstruct::admitWork(const char* kind, size_t outlines,
                                const UnionWork::Measures& work) {
    mKind = kind;
    mKindOutlines = outlines;
    UnionWork::Passed passed = work.passed;
    // The clusters are measured one by one, so their sum can pass the bound although none did
    // alone.
    if (passed == UnionWork::Passed::kNone &&
        work.work > static_cast<double>(WorkLimits::kMaxUnionWork)) {
        passed = UnionWork::Passed::kWork;
    }
    char line[320];
    // Work measured past what was left of the frame's budget (measuring stops there) goes to
    // the budget, not to the bound of one union.
    const bool budget = passed == UnionWork::Passed::kWork &&
                        UnionBudget::left() < static_cast<double>(WorkLimits::kMaxUnionWork) &&
                        work.passed == UnionWork::Passed::kWork;
    // Say the bound is 10 and the frame has 3 left: a measure cut off there shows the work is
    // above 3, not above 10. It must not count as the outlines' own failing, which would be
    // remembered for later frames.
    if (passed != UnionWork::Passed::kNone && !budget) {
        std::snprintf(line, sizeof line,
                      "%s of %zu outlines (%lld points; its union's %s past the bound of "
                      "%.0f)",
                      kind, outlines, static_cast<long long>(work.points), UnionWork::Name(passed),
                      UnionWork::Bound(passed));
        mWhy = line;
        takeCoverageRoute(mWhy.c_str());
        mOwnBoundPassed = true;
        return false;
    }
    // The negated comparison also refuses work that is not a number.
    if (budget || !(work.work <= UnionBudget::left())) {
        std::snprintf(line, sizeof line,
                      "%s of %zu outlines (%lld points; its union's work passes what is left of "
                      "the frame's budget, %.3g of %.3g taken)",
                      kind, outlines, static_cast<long long>(work.points), UnionBudget::frameWork(),
                      static_cast<double>(WorkLimits::kMaxFrameUnionWork));
        mWhy = line;
        takeCoverageRoute(mWhy.c_str());
        // An unbounded measure is stored below as the next double above what was left, so a later
        // frame with any more left than now passes the test in keepForFrame.
        mCoverageForBudget = true;
        // Measuring stops once the work passes what was left (the measure is then unbounded):
        // the work is more than what was left.
        mBudgetWork =
            std::isfinite(work.work)
                ? work.work
                : std::nextafter(UnionBudget::left(), std::numeric_limits<double>::infinity());
        return false;
    }
    beginCounted(work.work);
    return true;
}

// An open run is closed first, as endCounted writes mWork and the stop fields that are cleared
// here.
void PLMeshConstruct::resetCounted() {
    endCounted();
    mWork = 0.0;
    mKeepNeed = 0.0;
    mMeasured = 0.0;
    mStopped = false;
    mStopForBudget = false;
    mStopAllowed = 0.0;
    mStopPrior = 0.0;
}

// Opens a run limited by the smaller of what the shape and the frame have left. With a bound of
// 100, 30 taken by earlier runs and 50 left in the frame, own is 70, the run is allowed 50, and a
// stop is put down to the budget.
void PLMeshConstruct::beginCounted(double estimate) {
    endCounted();
    const double left = UnionBudget::left();
    const double own = static_cast<double>(WorkLimits::kMaxUnionWork) - mWork;
    mRunPrior = mWork;
    mRunAllowed = std::max(0.0, std::min(own, left));
    mStopForBudget = left < own;
    mMeasured = std::max(estimate, 0.0);
    // Holds the largest total a run has asked for so far. keepForFrame compares it with the budget
    // to see whether the result would still be admitted.
    mKeepNeed = std::max(mKeepNeed, mRunPrior + mMeasured);
    // Whole steps within the work allowed (a step weighs UnionWork::kPerStep).
    const double steps = std::floor(mRunAllowed / UnionWork::kPerStep);
    // 1.8e19 lies just below 2 to the 64th, past which the conversion to uint64_t is undefined.
    // Larger step counts become no limit at all.
    mStepLimit = steps < 1.8e19 ? static_cast<uint64_t>(steps) : UINT64_MAX;
    mCounting = true;
    ClipperLib::SetStepLimit(mStepLimit);
}

// Closes the run, charges the frame and returns whether the run stayed within its limit. With no
// run open it charges nothing and tells whether one has been stopped since resetCounted, so it can
// be called again on an error path.
bool PLMeshConstruct::endCounted() {
    if (!mCounting) return !mStopped;
    mCounting = false;
    // The count and the passed state are read before the limit is lifted, so that they belong to
    // this run.
    const uint64_t steps = ClipperLib::StepCount();
    const bool passed = ClipperLib::StepLimitPassed() || steps > mStepLimit;
    ClipperLib::SetStepLimit(UINT64_MAX);
    mStepLimit = UINT64_MAX;
    // A run that went past takes all it was allowed; one that ended within it, what it counted
    // (whole steps within the work allowed, so within what is left).
    const double work =
        passed ? mRunAllowed
               : std::min(static_cast<double>(steps) * UnionWork::kPerStep, mRunAllowed);
    // If a step weighed 2 and 50 were allowed, the limit would be 25 steps: a run of 10 steps
    // takes 20 here, and one that went past takes the full 50.
    UnionBudget::take(work);
    mWork = mRunPrior + work;
    if (!passed) {
        // The run may have counted more than its estimate, so the need is raised to what it really
        // took.
        mKeepNeed = std::max(mKeepNeed, mWork);
        return true;
    }
    // Keeps what the stopped run was allowed and what came before it, so that keepForFrame can
    // tell whether another try would get further.
    mStopped = true;
    mStopAllowed = mRunAllowed;
    mStopPrior = mRunPrior;
    char line[320];
    if (mStopForBudget) {
        std::snprintf(line, sizeof line,
                      "%s of %zu outlines (its union route went past what was left of the frame's "
                      "budget, %.3g of %.3g taken)",
                      mKind, mKindOutlines, UnionBudget::frameWork(),
                      static_cast<double>(WorkLimits::kMaxFrameUnionWork));
    } else {
        std::snprintf(line, sizeof line,
                      "%s of %zu outlines (its union route went past the work of one shape, %.3g)",
                      mKind, mKindOutlines, static_cast<double>(WorkLimits::kMaxUnionWork));
    }
    mWhy = line;
    takeCoverageRoute(mWhy.c_str());
    return false;
}

// Gives the triangulator what remains of the counted run. Past the limit it returns 0, as the
// unsigned difference would wrap to a huge number.
uint64_t PLMeshConstruct::stepsLeft() const {
    if (!mCounting) return UINT64_MAX;
    const uint64_t counted = ClipperLib::StepCount();
    return counted >= mStepLimit ? 0 : mStepLimit - counted;
}

// Refuses a shape on its outline count before any point is converted. Each outline is taken to
// cost at least kPerOutline: at 10 apiece and a limit of 1000, 101 outlines are refused and 100 go
// on to be measured. True means the coverage route has already been taken.
bool PLMeshConstruct::outweighs(const char* kind,
                                const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                size_t minPoints) {
    size_t outlines = 0;
    int64_t points = 0;
    for (const auto& cache : caches) {
        if (!cache || cache->points.size() < minPoints) continue;
        ++outlines;
        points += static_cast<int64_t>(cache->points.size());
    }
    const double least = UnionWork::kPerOutline * static_cast<double>(outlines);
    if (!(least > std::min(static_cast<double>(WorkLimits::kMaxUnionWork), UnionBudget::left())))
        return false;
    UnionWork::Measures measures;
    measures.outlines = static_cast<int64_t>(outlines);
    measures.points = points;
    measures.work = least;
    // Marked as kWork even when only the budget is short, since admitWork tells the two cases
    // apart. Its answer is not needed, because a measure marked this way is refused in both.
    measures.passed = UnionWork::Passed::kWork;
    admitWork(kind, outlines, measures);
    return true;
}

// Decides at a new frame whether the last result still stands. True asks for a new construct;
// false keeps the result, after charging the frame for the work it stands for, so it is not a
// plain query and should be called once per frame.
bool PLMeshConstruct::keepForFrame() {
    // A result sent to the coverage route for the frame's budget is built again where what is
    // left may hold it: the work it was measured at (all of it, or as far as measuring went)
    // bounds its work from below. A mask group that took some of the budget before its step
    // was refused is built again whatever is left, to take as much again.
    const double left = UnionBudget::left();
    // With no work taken before the refusal, a shape measured at 40 stays on the coverage route
    // while 30 is left and is built again once 40 or more is.
    if (mRoute == PLMeshRoute::kCoverage && mCoverageForBudget)
        return mWork > 0.0 || !(mBudgetWork > left);
    // The runs before the last one must fit as they did, and the last one's measure too.
    if (mKeepNeed > left) return mWork > 0.0;
    // For example, a run stopped at 50 after earlier runs took 30 is tried again when more than 80
    // is left, provided the shape's own bound leaves it more than 50 as well.
    if (mStopped) {
        // A run stopped where it was allowed no more than it went past the last time stops
        // again at what it is allowed now, which the frame takes; allowed more, it may end.
        const double allowed = std::min(static_cast<double>(WorkLimits::kMaxUnionWork) - mStopPrior,
                                        left - mStopPrior);
        if (allowed > mStopAllowed) return true;
        // Charges the earlier runs together with the stopped run's allowance of this frame, which
        // is what a rebuild would use up before stopping again.
        UnionBudget::take(mStopPrior + std::max(allowed, 0.0));
        return false;
    }
    // A kept result takes the work its runs counted when it was built (a mesh, or the coverage
    // route after the union's triangles failed): the frame's later shapes find the budget as a
    // fresh construct of this one would leave it.
    UnionBudget::take(mWork);
    return false;
}

// Outlines of different clusters do not meet, so a cluster can be united alone and its result
// simply added as one more root.
void PLMeshConstruct::uniteCluster(const std::vector<uint32_t>& members, const ClipWork& work,
                                   ClipperLib::PolyFillType fill) {
    ClipperLib::Clipper clipper;
    for (uint32_t m : members) clipper.AddPath(mOutlines[m], ClipperLib::ptSubject, true);
    clipInto(clipper, ClipperLib::ctUnion, fill, work);
}

// Runs one clipping operation, records the root of its result in mRoots and returns it. Small
// work, a caller's ownTree or a very long contour goes straight into a PolyTree; the rest comes
// out as flat rings that ContourNesting arranges into nodes of the same type, so walkTrees need
// not know the difference.
const ClipperLib::PolyNode& PLMeshConstruct::clipInto(ClipperLib::Clipper& clipper,
                                                      ClipperLib::ClipType op,
                                                      ClipperLib::PolyFillType fill,
                                                      const ClipWork& work, bool ownTree) {
    const bool small = ownTree || (work.vertices <= kStrictSimpleVertices &&
                                   work.crossings <= kStrictSimpleCrossings);
    if (small || work.longest > kStrictSimpleContour) {
        // Strictly simple output costs Clipper extra work where vertices touch, so a cluster that
        // is here only for its long contour goes without it.
        clipper.StrictlySimple(small);
        // mTreeCount is the number of pooled trees in use, and the pool grows only when all are
        // taken. Holding them by unique_ptr keeps their addresses fixed while the vector grows,
        // which the pointers in mRoots rely on.
        if (mTreeCount == mTrees.size()) mTrees.push_back(std::make_unique<ClipperLib::PolyTree>());
        ClipperLib::PolyTree& tree = *mTrees[mTreeCount++];
        tree.Clear();
        clipper.Execute(op, tree, fill, fill);
        mRoots.push_back(&tree);
        return tree;
    }
    clipper.StrictlySimple(true);
    mClipRings.clear();
    clipper.Execute(op, mClipRings, fill, fill);
    if (mNestingCount == mNestings.size()) mNestings.push_back(std::make_unique<ContourNesting>());
    ContourNesting& nesting = *mNestings[mNestingCount++];
    nesting.nest(mClipRings);
    mRoots.push_back(&nesting.root());
    return nesting.root();
}

// Takes a tree from the same pool as clipInto and clears it first, as it may still hold an earlier
// result.
const ClipperLib::PolyNode& PLMeshConstruct::offsetInto(ClipperLib::ClipperOffset& offsetter,
                                                        double delta) {
    if (mTreeCount == mTrees.size()) mTrees.push_back(std::make_unique<ClipperLib::PolyTree>());
    ClipperLib::PolyTree& tree = *mTrees[mTreeCount++];
    tree.Clear();
    offsetter.Execute(tree, delta);
    mRoots.push_back(&tree);
    return tree;
}

// Forgets the results without freeing them. The pooled trees are overwritten when they are next
// taken, so a node reference obtained earlier must not be used after this.
void PLMeshConstruct::clearTrees() {
    mRoots.clear();
    mTreeCount = 0;
    mNestingCount = 0;
}

// Triangulates the roots in turn and stops at the first polygon that fails. The mesh then holds
// only part of the shape, and the callers send it to coverageRouteFor, which clears it and logs
// mWalkFailure.
bool PLMeshConstruct::walkTrees() {
    mGaveUp = false;
    mWalkFailure = "";
    for (size_t i = 0; i < mRoots.size() && !mGaveUp; ++i) recursive(*mRoots[i]);
    return !mGaveUp;
}

// Hands out the result's contour when it is one polygon without holes, as x, y pairs in shape
// units: a triangle gives six floats. In the other cases xy stays empty and the answer is false.
// It reads the trees, so it answers only until clearTrees.
bool PLMeshConstruct::singleOutline(std::vector<float>& xy) const {
    xy.clear();
    if (mRoots.size() != 1 || mRoots[0]->ChildCount() != 1) return false;
    const ClipperLib::PolyNode* node = mRoots[0]->Childs[0];
    if (node == nullptr || node->IsHole() || node->ChildCount() != 0) return false;
    const ClipperLib::Path& contour = node->Contour;
    if (contour.size() < 3 || contour.size() > kMaxOutlinePoints) return false;
    xy.reserve(contour.size() * 2);
    for (const ClipperLib::IntPoint& p : contour) {
        xy.push_back(static_cast<float>(static_cast<double>(p.X) / kFixedScale));
        xy.push_back(static_cast<float>(static_cast<double>(p.Y) / kFixedScale));
    }
    return true;
}

// The flag is stored before the early return, because construct keeps it with the verdict even
// when the warning has already been logged.
void PLMeshConstruct::reportRange(bool rangeError) {
    mRangeError = rangeError;
    if (!rangeError || mRangeLogged) return;
    mRangeLogged = true;
    ZELogWarn("Shape outline with coordinates out of the mesher's range left out");
}

// Follows the same steps as clipFill, but offsets each cluster by half the width instead of
// uniting it, and has no single run over all outlines. A width that is not positive, not finite or
// beyond Clipper's range skips the meshing and leaves one empty command.
void PLMeshConstruct::clipStroke(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                 const PLShapeBrushAttr& attr) {
    clearMesh();
    clearTrees();
    // Half the width in fixed-point units: at a scale of 1000, say, a width of 3 gives 1500, and
    // with a miter limit of 4 the reach below is 6001.
    const double delta = static_cast<double>(attr.width) * 0.5 * kFixedScale;
    bool rangeError = false;
    if (std::isfinite(delta) && delta > 0.0 && delta < kMaxClipperCoordinate) {
        try {
            const double miter = std::isfinite(attr.miterLimit) ? attr.miterLimit : 4.0;
            // How far the band reaches beyond a polyline: half the width, a mitred corner up to
            // the miter limit times that, a square cap or join under twice that.
            const double reach = std::ceil(delta * std::max(miter, 2.0)) + 1.0;
            std::vector<uint32_t> members;
            if (!outweighs("stroke", caches, 1) &&
                collectOutlines(caches, 1, static_cast<int64_t>(std::min(reach, 1e15)),
                                rangeError)) {
                // Bands are weighed until the sum passes the cap or a cluster passes a bound;
                // admitWork then refuses the stroke without the remaining clusters being measured.
                UnionWork::Measures total;
                const double cap =
                    std::min(static_cast<double>(WorkLimits::kMaxUnionWork), UnionBudget::left());
                for (uint32_t k = 0; total.passed == UnionWork::Passed::kNone &&
                                     total.work <= cap && clusterMembers(k, members);
                     ++k) {
                    mUnionWork.begin();
                    for (uint32_t m : members) {
                        mUnionWork.addBand(mOutlines[m], mOutlineClosed[m], delta,
                                           joinToClipper(attr.join), kArcTolerance);
                    }
                    addMeasures(total, mUnionWork.finish(UnionWork::Rule::kBand));
                }
                bool walked = false;
                if (admitWork("stroke", mOutlines.size(), total) && countedRun([&] {
                        for (uint32_t k = 0; clusterMembers(k, members); ++k)
                            offsetCluster(members, delta, attr);
                        walked = walkTrees();
                    }) &&
                    !walked) {
                    coverageRouteFor("stroke", mOutlines.size(), mWalkFailure);
                    clearTrees();
                }
            }
        } catch (const std::exception& e) {
            // As in clipFill, the run must be closed here so that the step limit does not outlive
            // this shape.
            endCounted();
            ZELogWarn("Shape stroke meshing failed, nothing painted: %s", e.what());
            clearMesh();
            clearTrees();
        }
    }
    reportRange(rangeError);
    appendDrawCommand();
}

void PLMeshConstruct::offsetCluster(const std::vector<uint32_t>& members, double delta,
                                    const PLShapeBrushAttr& attr) {
    // The same fallback as in clipStroke: the boxes were grown by a reach derived from this limit,
    // and a longer mitre here could cross into another cluster.
    const double miter = std::isfinite(attr.miterLimit) ? attr.miterLimit : 4.0;
    ClipperLib::ClipperOffset offsetter(miter, kArcTolerance);
    const ClipperLib::JoinType join = joinToClipper(attr.join);
    for (uint32_t m : members) {
        // A closed polyline is banded on both sides and has no ends, so the cap matters for open
        // ones only.
        offsetter.AddPath(mOutlines[m], join,
                          mOutlineClosed[m] ? ClipperLib::etClosedLine : capToClipper(attr.cap));
    }
    offsetInto(offsetter, delta);
}

// Covers the whole index list as it stands at this moment, so it is called after the last triangle
// has been added.
void PLMeshConstruct::appendDrawCommand() {
    PLDrawCommand command;
    command.first = 0;
    command.count = static_cast<uint32_t>(mIndices.size());
    mDrawCommands.push_back(command);
}

// Meshes one filled polygon together with its holes, then goes down the tree. The children of a
// filled node are its holes and the children of a hole are islands, which are filled again; a hole
// or an empty root adds nothing itself.
void PLMeshConstruct::recursive(const ClipperLib::PolyNode& node) {
    if (!node.IsHole() && !node.Contour.empty()) {
        const uint32_t base = static_cast<uint32_t>(mVertices.size());
        // mRings is reused so that its inner vectors keep their storage. It is resized to this
        // polygon's ring count, as a ring left over from the last one would be cut out as a hole.
        mRings.resize(1 + node.Childs.size());
        size_t ring = 0;
        auto addRing = [&](const ClipperLib::Path& contour) {
            auto& points = mRings[ring++];
            points.clear();
            for (const auto& p : contour) {
                const double x = static_cast<double>(p.X) / kFixedScale;
                const double y = static_cast<double>(p.Y) / kFixedScale;
                points.emplace_back(x, y);
                mVertices.push_back({static_cast<float>(x), static_cast<float>(y)});
            }
        };
        // The outer ring goes first and the holes after it, and mVertices grows in the same order.
        // The triangulator's indices count points in that order, which is what lets a single base
        // shift them.
        addRing(node.Contour);
        for (const ClipperLib::PolyNode* child : node.Childs) addRing(child->Contour);
        const uint64_t points = mVertices.size() - base;
        // Its own bound of work, and what is left of the counted run's: the steps it took are
        // counted with Clipper's (past the run's, CountSteps throws and the shape is stopped).
        const uint64_t own = points * WorkLimits::kMaxMeshWorkPerPoint;
        mTriangulator.setWorkLimit(std::min(own, stepsLeft()));
        mTriangulator.setSplitLimit(points);
        const bool cut = mTriangulator.triangulate(mRings, mScratchIndices);
        // Counted before the failure is looked at, because a cut that gave up has spent its steps
        // too.
        if (mCounting) ClipperLib::CountSteps(mTriangulator.work());
        if (!cut) {
            mScratchIndices.clear();
            if (mTriangulator.gaveUp()) {
                mGaveUp = true;
                mWalkFailure = "its triangulation passes the work one polygon may take";
                return;
            }
        }
        // A polygon that cannot be cut (no area) gives no triangles and passes; one whose
        // triangles leave part of it bare or lie beyond it does not.
        if (!mAreaCheck.check(mRings, mScratchIndices, mAreaSlack).covers) {
            mGaveUp = true;
            mWalkFailure = "its triangles do not cover its outlines exactly";
            return;
        }
        // A polygon whose vertices start at 8 turns the local triangle 0, 1, 2 into 8, 9, 10.
        for (uint32_t index : mScratchIndices) mIndices.push_back(index + base);
        // The fringe is added only after the triangles have passed the check, and it runs along
        // the holes' edges as well as the outer one.
        if (mAntiAlias) {
            expandStroke(node.Contour, mRingHalfWidth, mFringeJoin);
            for (const ClipperLib::PolyNode* child : node.Childs)
                expandStroke(child->Contour, mRingHalfWidth, mFringeJoin);
        }
    }
    for (const ClipperLib::PolyNode* child : node.Childs) recursive(*child);
}

// Cuts a single ring without holes, using a triangulator of its own and no state of the object.
// Indices are appended to out and count from the start of vertices, not from first; on false out
// is unchanged.
bool PLMeshConstruct::Triangulate(const std::vector<PLVertex>& vertices, uint32_t first,
                                  uint32_t count, std::vector<uint32_t>& out) {
    // The sum is taken in size_t, so that on 64-bit platforms a large first plus count does not
    // wrap around and pass the test.
    if (count < 3 || static_cast<size_t>(first) + count > vertices.size()) return false;
    std::vector<PolygonTriangulator::Ring> rings(1);
    rings[0].reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        rings[0].emplace_back(vertices[first + i].x, vertices[first + i].y);
    std::vector<uint32_t> indices;
    PolygonTriangulator triangulator;
    if (!triangulator.triangulate(rings, indices)) return false;
    for (uint32_t index : indices) out.push_back(index + first);
    return true;
}

// Stores the first vertex of a strip twice. With the last vertex doubled by expandStroke, the step
// from one ring to the next yields only triangles without area.
void PLMeshConstruct::vertexSet(double x, double y, float u, float v) {
    const PLVertexAnti vertex{static_cast<float>(x), static_cast<float>(y), u, v};
    mFringeVertices.push_back(vertex);
    if (mStripStart) {
        mFringeVertices.push_back(vertex);
        mStripStart = false;
    }
}

// Adds two left and right pairs at a corner, one for the edge coming in and one for the edge going
// out. On the outer side the points follow each edge's own normal, which leaves a flat cut;
// BevelCorners::Choose supplies the two on the inner side. The order left, right, left, right must
// hold for the strip to stay connected.
void PLMeshConstruct::bevelJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1,
                                float lw, float rw, float lu, float ru) {
    // The left normal of a direction (dx, dy) is (dy, -dx), so (1, 0) gives (0, -1).
    const double dlx0 = p0.dy, dly0 = -p0.dx;
    const double dlx1 = p1.dy, dly1 = -p1.dx;
    const bool inner = (p1.flags & PLPathFlattenPoint::kInnerBevel) != 0;
    double x0, y0, x1, y1;
    if (p1.flags & PLPathFlattenPoint::kLeft) {
        BevelCorners::Choose(inner, p0, p1, lw, x0, y0, x1, y1);
        vertexSet(x0, y0, lu, 1);
        vertexSet(p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
        vertexSet(x1, y1, lu, 1);
        vertexSet(p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
    } else {
        BevelCorners::Choose(inner, p0, p1, -rw, x0, y0, x1, y1);
        vertexSet(p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
        vertexSet(x0, y0, ru, 1);
        vertexSet(p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
        vertexSet(x1, y1, ru, 1);
    }
}

// Treats the inner side as bevelJoin does, but fills the outer side with a fan from the first
// normal to the second. The fan alternates the corner itself, at u 0.5 halfway across the band,
// with points on the arc. ncap must be at least 2, as the clamps below use it as their upper end.
void PLMeshConstruct::roundJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1,
                                float lw, float rw, float lu, float ru, int ncap) {
    const double dlx0 = p0.dy, dly0 = -p0.dx;
    const double dlx1 = p1.dy, dly1 = -p1.dx;
    const bool inner = (p1.flags & PLPathFlattenPoint::kInnerBevel) != 0;
    double x0, y0, x1, y1;
    if (p1.flags & PLPathFlattenPoint::kLeft) {
        BevelCorners::Choose(inner, p0, p1, lw, x0, y0, x1, y1);
        const double a0 = std::atan2(-dly0, -dlx0);
        double a1 = std::atan2(-dly1, -dlx1);
        // atan2 jumps by a full turn at half a circle, and this arc has to run downwards. With a0
        // at -3 and a1 at 3, a1 becomes about -3.28, so the sweep is 0.28 radians rather than 6
        // the other way.
        if (a1 > a0) a1 -= kTwoPi;
        vertexSet(x0, y0, lu, 1);
        vertexSet(p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
        // ncap is the count for a half circle, so a quarter turn with an ncap of 8 gets 4 points,
        // at 0, 1/3, 2/3 and 1 of the sweep. The minimum of 2 keeps the division by n - 1 from
        // being one by zero.
        const int n = std::clamp(static_cast<int>(std::ceil((a0 - a1) / kPi * ncap)), 2, ncap);
        for (int i = 0; i < n; ++i) {
            const double a = a0 + static_cast<double>(i) / (n - 1) * (a1 - a0);
            vertexSet(p1.x, p1.y, 0.5f, 1);
            vertexSet(p1.x + std::cos(a) * rw, p1.y + std::sin(a) * rw, ru, 1);
        }
        vertexSet(x1, y1, lu, 1);
        vertexSet(p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
    } else {
        BevelCorners::Choose(inner, p0, p1, -rw, x0, y0, x1, y1);
        const double a0 = std::atan2(dly0, dlx0);
        double a1 = std::atan2(dly1, dlx1);
        // The outer side is the left one here and the arc runs upwards, so the correction for the
        // jump goes the other way.
        if (a1 < a0) a1 += kTwoPi;
        vertexSet(p1.x + dlx0 * rw, p1.y + dly0 * rw, lu, 1);
        vertexSet(x0, y0, ru, 1);
        const int n = std::clamp(static_cast<int>(std::ceil((a1 - a0) / kPi * ncap)), 2, ncap);
        for (int i = 0; i < n; ++i) {
            const double a = a0 + static_cast<double>(i) / (n - 1) * (a1 - a0);
            vertexSet(p1.x + std::cos(a) * lw, p1.y + std::sin(a) * lw, lu, 1);
            vertexSet(p1.x, p1.y, 0.5f, 1);
        }
        vertexSet(p1.x + dlx1 * rw, p1.y + dly1 * rw, lu, 1);
        vertexSet(x1, y1, ru, 1);
    }
}

// Counts the segments for a half circle of radius w from the angle whose cosine is w / (w + 0.25),
// so wider bands get finer arcs. A w of 1 gives 3 and a w of 10 gives 8; zero, negative, infinite
// or undefined widths give 2.
int PLMeshConstruct::capDivisions(float w) {
    if (!(w > 0.0f) || !std::isfinite(w)) return 2;
    // In double: past a few million the float ratio rounds to 1 and the angle to 0. Bounded: a
    // huge half-width would ask for millions of points.
    const double half = std::acos(static_cast<double>(w) / (static_cast<double>(w) + 0.25));
    // For an enormous w even the double ratio rounds to 1 and the angle to 0. The upper limit of
    // 65536 is returned before the division below could use it.
    if (!(half > 0.0)) return 1 << 16;
    return static_cast<int>(std::clamp(std::ceil(kPi / (2.0 * half)), 2.0, double{1 << 16}));
}

// Describes corner i by its position and by the unit direction and length of the edge leaving it,
// with the last corner's edge leading back to the first. An edge from (0, 0) to (3, 4) gives
// length 5 and direction (0.6, 0.8).
PLPathFlattenPoint PLMeshConstruct::RingPoint(const ClipperLib::Path& ring, size_t i) {
    PLPathFlattenPoint p;
    const ClipperLib::IntPoint& a = ring[i];
    const ClipperLib::IntPoint& b = ring[(i + 1) % ring.size()];
    p.x = static_cast<double>(a.X) / kFixedScale;
    p.y = static_cast<double>(a.Y) / kFixedScale;
    // The difference is taken between integers and only then narrowed to float, so a short edge
    // far from the origin keeps its direction.
    const float dx = static_cast<float>(static_cast<double>(b.X - a.X) / kFixedScale);
    const float dy = static_cast<float>(static_cast<double>(b.Y - a.Y) / kFixedScale);
    p.len = std::sqrt(dx * dx + dy * dy);
    p.dx = dx;
    p.dy = dy;
    // Coincident points have no direction; the tiny raw difference is kept rather than divided by
    // a length near zero.
    if (p.len > 1e-6f) {
        p.dx /= p.len;
        p.dy /= p.len;
    }
    return p;
}

// Sets the corner's mitre vector so that p1 plus the vector times the half width lies that far
// from both edges. Directions (1, 0) then (0, 1) average to (0.5, -0.5) with a squared length of
// 0.5, which is scaled by 2 to (1, -1).
float PLMeshConstruct::ExtrudeCorner(const PLPathFlattenPoint& p0, PLPathFlattenPoint& p1,
                                     float iw) {
    float dmx = (p0.dy + p1.dy) * 0.5f;
    float dmy = (-p1.dx - p0.dx) * 0.5f;
    const float dmr2 = dmx * dmx + dmy * dmy;
    if (dmr2 > 1e-6f) {
        // Where the path nearly doubles back the average shrinks towards zero and its scale would
        // explode; the cap of 600 limits the spike.
        const float scale = std::min(1.0f / dmr2, 600.0f);
        dmx *= scale;
        dmy *= scale;
    }
    p1.dmx = dmx;
    p1.dmy = dmy;
    p1.flags = 0;
    // The cross product tells the turn: from (1, 0) to (0, -1) it is 1, towards the left normal,
    // so the left side is the inner one.
    if (p0.dy * p1.dx - p0.dx * p1.dy > 0.0f) p1.flags |= PLPathFlattenPoint::kLeft;
    // Flags a corner whose mitre would be longer than its shorter edge, measured in half widths.
    // At a right angle with a half width of 1, edges of 2 give 0.5 * 4 = 2 and pass, while edges
    // of 1.2 give 0.72 and are flagged. The floor of 1.01 keeps nearly straight corners between
    // very short edges unflagged.
    const float limit = std::max(1.01f, std::min(p0.len, p1.len) * iw);
    if (dmr2 * limit * limit < 1.0f) p1.flags |= PLPathFlattenPoint::kInnerBevel;
    return dmr2;
}

// Adds a band centred on the ring, w wide on either side, with u running from 0 on the left edge
// to 1 on the right. Rings share one strip in mFringeVertices. A ring of fewer than two points has
// no edge and adds nothing.
void PLMeshConstruct::expandStroke(const ClipperLib::Path& ring, float w, int join) {
    if (ring.size() < 2) return;
    const int ncap = capDivisions(w);
    const float iw = w > 0.0f ? 1.0f / w : 0.0f;
    // Kept as an index, since the pushes that follow may move the vector's storage.
    const size_t stripBegin = mFringeVertices.size();
    mStripStart = true;
    // Starts from the last corner because its outgoing edge is the one that arrives at corner 0.
    PLPathFlattenPoint p0 = RingPoint(ring, ring.size() - 1);
    for (size_t i = 0; i < ring.size(); ++i) {
        PLPathFlattenPoint p1 = RingPoint(ring, i);
        ExtrudeCorner(p0, p1, iw);
        const float dmx = p1.dmx, dmy = p1.dmy;
        // Join 2 rounds all corners. With other values a corner is mitred with a single pair of
        // vertices, unless ExtrudeCorner flagged its mitre as too long for the edges, in which
        // case it is bevelled.
        if (join == 2) {
            roundJoin(p0, p1, w, w, 0.0f, 1.0f, ncap);
        } else if (p1.flags & PLPathFlattenPoint::kInnerBevel) {
            bevelJoin(p0, p1, w, w, 0.0f, 1.0f);
        } else {
            vertexSet(p1.x + dmx * w, p1.y + dmy * w, 0.0f, 1.0f);
            vertexSet(p1.x - dmx * w, p1.y - dmy * w, 1.0f, 1.0f);
        }
        p0 = p1;
    }
    // Close the band on its first two vertices (the first is stored twice).
    const PLVertexAnti first = mFringeVertices[stripBegin + 1];
    const PLVertexAnti second = mFringeVertices[stripBegin + 2];
    mFringeVertices.push_back({first.x, first.y, 0.0f, 1.0f});
    mFringeVertices.push_back({second.x, second.y, 1.0f, 1.0f});
    // The next ring's strip joins through degenerate triangles.
    mFringeVertices.push_back(mFringeVertices.back());
}

}  // namespace Tolvane::Core
