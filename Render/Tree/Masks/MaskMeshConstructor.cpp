#include "Render/Tree/Masks/MaskMeshConstructor.h"

#include <algorithm>
#include <cmath>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/ClipperCoordinates.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Tree/Masks/MaskPath.h"

namespace Tolvane::Core {

namespace {

// Every ring of the tree under node, parents before children.
void addRings(const ClipperLib::PolyNode& node, ClipperLib::Paths& out) {
    for (const ClipperLib::PolyNode* child : node.Childs) {
        out.push_back(child->Contour);
        addRings(*child, out);
    }
}

// The combination the clip type of the mode makes, for the coverage route.
CoverageCombine combineForMode(int mode) {
    switch (mode) {
        case kMaskModeSubtract:
            return CoverageCombine::kDifference;
        case kMaskModeIntersect:
        case kMaskModeDarken:
            return CoverageCombine::kIntersection;
        case kMaskModeDifference:
            return CoverageCombine::kXor;
        default:
            return CoverageCombine::kUnion;
    }
}

ClipperLib::ClipType clipTypeForMode(int mode) {
    switch (mode) {
        case kMaskModeSubtract:
            return ClipperLib::ctDifference;
        case kMaskModeIntersect:
        case kMaskModeDarken:
            return ClipperLib::ctIntersection;
        case kMaskModeDifference:
            return ClipperLib::ctXor;
        default:
            return ClipperLib::ctUnion;
    }
}

}  // namespace

MaskMeshConstructor::MaskMeshConstructor() { mClipper.StrictlySimple(true); }

MaskMeshConstructor::~MaskMeshConstructor() = default;

void MaskMeshConstructor::reset() {
    mKept.clear();
    clear();
    clearMesh();
    mRoute = mCoverageForced ? PLMeshRoute::kCoverage : PLMeshRoute::kMesh;
    mCoverageForBudget = false;
    mBudgetWork = 0.0;
    resetCounted();
    mGroupWork = UnionWork::Measures();
    markChanged();
}

void MaskMeshConstructor::clear() {
    mClipper.Clear();
    clearTrees();
    mCoveragePaths.clear();
    mClipCount = 0;
}

void MaskMeshConstructor::setPixelScale(float scale) {
    mPixelScale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

void MaskMeshConstructor::addClipPath(const std::vector<std::shared_ptr<PLPath>>& paths, int mode,
                                      float expansion) {
    if (paths.empty() || mode == kMaskModeNone) return;
    for (const auto& path : paths) {
        if (!path) return;
    }
    if (!std::isfinite(expansion) || std::fabs(expansion) < kMinExpansion) expansion = 0.0f;
    expansion = std::clamp(expansion, -kMaxExpansion, kMaxExpansion);
    MaskOutlines::Step step;
    step.op = mClipCount == 0 ? CoverageCombine::kReplace : combineForMode(mode);
    step.inverted = paths.size() > 1;
    step.closedLine = !paths.front()->isClosed();
    step.expansion = expansion;
    ClipperLib::Path& kept = mKept.add(step);
    flattenPath(*paths.back(), kept);
    if (mRoute == PLMeshRoute::kCoverage) {
        ++mClipCount;
    } else {
        clipFill(paths, mode, expansion, kept);
    }
    markChanged();
}

void MaskMeshConstructor::dropCoverage() {
    mClipper.Clear();
    clearTrees();
    mCoveragePaths.clear();
}

void MaskMeshConstructor::takeMaskCoverageRoute(const char* why) {
    dropCoverage();
    coverageRouteFor("mask group", mKept.size(), why);
}

bool MaskMeshConstructor::flattenPath(PLPath& path, ClipperLib::Path& out) {
    out.clear();
    const auto& cache = path.flattener()->pathCache();
    if (!cache) return true;
    out.reserve(cache->points.size());
    for (const auto& p : cache->points) {
        ClipperLib::IntPoint q;
        if (!ToClipperCoordinate(p.x, kFixedScale, q.X) ||
            !ToClipperCoordinate(p.y, kFixedScale, q.Y)) {
            out.clear();
            return false;
        }
        out.push_back(q);
    }
    return true;
}

bool MaskMeshConstructor::admitStep(const UnionWork::Measures& step) {
    // The run of the step before ends first: the budget takes what it counted, and one that
    // went past what it was allowed sends the group to the coverage route.
    if (!endCounted()) return false;
    // The bounds of one shape hold for the sum of the group's measures; the frame's budget is
    // weighed against the step's.
    addMeasures(mGroupWork, step);
    UnionWork::Measures taken = mGroupWork;
    if (taken.passed == UnionWork::Passed::kNone &&
        taken.work > static_cast<double>(WorkLimits::kMaxUnionWork)) {
        taken.passed = UnionWork::Passed::kWork;
    }
    taken.work = step.work;
    // Admitted, the step runs counted (the group's runs so far count against the shape's bound).
    return admitWork("mask group", static_cast<size_t>(mGroupWork.outlines), taken);
}

bool MaskMeshConstructor::clipFits(const ClipperLib::Paths& added, ClipperLib::ClipType op,
                                   ClipWork& work) {
    mUnionWork.begin();
    for (const ClipperLib::Path& path : mCoveragePaths) mUnionWork.addOutline(path);
    for (const ClipperLib::Path& path : added) mUnionWork.addOutline(path);
    // A union under the non-zero rule keeps the crossings inside the covered area off the
    // result's outline; otherwise every crossing may lie on it.
    const bool inside = fillType() == ClipperLib::pftNonZero && op == ClipperLib::ctUnion;
    const UnionWork::Measures& m =
        mUnionWork.finish(inside ? UnionWork::Rule::kNonZero : UnionWork::Rule::kEveryCrossing);
    work.vertices = static_cast<size_t>(m.points);
    work.longest = static_cast<size_t>(m.longest);
    work.crossings = m.crossings;
    return admitStep(m);
}

bool MaskMeshConstructor::uniteFits(const ClipperLib::Paths& outlines) {
    mUnionWork.begin();
    for (const ClipperLib::Path& path : outlines) mUnionWork.addOutline(path);
    return admitStep(mUnionWork.finish(fillType() == ClipperLib::pftNonZero
                                           ? UnionWork::Rule::kNonZero
                                           : UnionWork::Rule::kEveryCrossing));
}

bool MaskMeshConstructor::offsetFits(const ClipperLib::Path& outline, float expansion) {
    // The outline's own union first, then its band, as for a stroke: every edge moved by the
    // expansion to either side, round joins (a shrinking costs as a growing).
    if (!uniteFits({outline})) return false;
    mUnionWork.begin();
    mUnionWork.addBand(outline, true, std::fabs(static_cast<double>(expansion)) * kFixedScale);
    return admitStep(mUnionWork.finish(UnionWork::Rule::kBand));
}

ClipperLib::Paths MaskMeshConstructor::offset(const ClipperLib::Path& outline,
                                              ClipperLib::EndType endType, float expansion) const {
    ClipperLib::Clipper merge;
    merge.StrictlySimple(outline.size() <= kStrictSimpleVertices);
    merge.AddPath(outline, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    merge.Execute(ClipperLib::ctUnion, united, fillType(), fillType());
    ClipperLib::ClipperOffset offsetter(kMiterLimit, kArcTolerance);
    offsetter.AddPaths(united, ClipperLib::jtRound, endType);
    ClipperLib::Paths result;
    offsetter.Execute(result, static_cast<double>(expansion) * kFixedScale);
    return result;
}

void MaskMeshConstructor::clipFill(const std::vector<std::shared_ptr<PLPath>>& paths, int mode,
                                   float expansion, const ClipperLib::Path& kept) {
    const ClipperLib::PolyFillType fill = fillType();
    const ClipperLib::EndType endType =
        paths.front()->isClosed() ? ClipperLib::etClosedPolygon : ClipperLib::etClosedLine;
    const ClipperLib::PolyType polyType =
        mClipCount == 0 ? ClipperLib::ptSubject : ClipperLib::ptClip;
    try {
        // kept is the last path flattened.
        ClipperLib::Path outline;
        ClipperLib::Paths added;
        bool fits = true;
        if (paths.size() == 1) {
            if (expansion == 0.0f) {
                if (kept.size() >= 3) added.push_back(kept);
            } else if ((fits = offsetFits(kept, expansion))) {
                added = offset(kept, endType, expansion);
            }
        } else {
            ClipperLib::Paths working;
            if (kept.size() >= 3) {
                if (expansion != 0.0f) {
                    if ((fits = offsetFits(kept, expansion))) {
                        ClipperLib::Paths grown = offset(kept, endType, expansion);
                        working.insert(working.end(), grown.begin(), grown.end());
                    }
                } else {
                    working.push_back(kept);
                }
            }
            flattenPath(*paths.front(), outline);
            if (outline.size() >= 3) working.push_back(outline);
            // Even-odd: [full rectangle, mask] unites to the rectangle with the mask cut out.
            if (fits && (fits = uniteFits(working))) {
                ClipperLib::Clipper unite;
                unite.AddPaths(working, ClipperLib::ptSubject, true);
                unite.Execute(ClipperLib::ctUnion, added, fill, fill);
            }
        }
        ClipWork work;
        const ClipperLib::ClipType op =
            mClipCount == 0 ? ClipperLib::ctUnion : clipTypeForMode(mode);
        if (!fits || !clipFits(added, op, work)) {
            // The group takes the coverage route: no coverage is clipped any more.
            dropCoverage();
            ++mClipCount;
            return;
        }
        mClipper.AddPaths(added, polyType, true);
        clearTrees();
        const ClipperLib::PolyNode& coverage = clipInto(mClipper, op, fill, work);
        ++mClipCount;
        mCoveragePaths.clear();
        addRings(coverage, mCoveragePaths);
        mClipper.Clear();
        mClipper.AddPaths(mCoveragePaths, ClipperLib::ptSubject, true);
        if (!endCounted()) dropCoverage();
    } catch (const std::exception& e) {
        // Past the work allowed, the group takes the coverage route; any other failed clip
        // leaves no coverage.
        const bool passed = ClipperLib::StepLimitPassed();
        if (!endCounted() && passed) {
            dropCoverage();
            ++mClipCount;
            return;
        }
        ZELogWarn("Mask clipping failed, the mask covers nothing: %s", e.what());
        mClipper.Clear();
        clearTrees();
        mCoveragePaths.clear();
        ++mClipCount;
    }
}

void MaskMeshConstructor::construct() {
    clearMesh();
    if (mRoute == PLMeshRoute::kMesh && endCounted()) {
        mRingHalfWidth = mMaskFringeWidth;
        mFringeJoin = 3;
        // The triangulation is counted as a run of its own, weighed by the clips' measures.
        beginCounted(0.0);
        bool walked = false;
        try {
            // A run stopped takes the coverage route as it ends (its coverage dropped below).
            if (countedRun([&] { walked = walkTrees(); }) && !walked)
                takeMaskCoverageRoute(mWalkFailure);
        } catch (const std::exception& e) {
            ZELogWarn("Mask meshing failed, the mask covers nothing: %s", e.what());
            clearMesh();
            clearTrees();
        }
    }
    if (mRoute == PLMeshRoute::kCoverage) {
        dropCoverage();
        measureReach();
    }
    appendDrawCommand();
    computeBounds();
    markChanged();
}

bool MaskMeshConstructor::takeCoverageRouteForDrawBudget() {
    if (mRoute == PLMeshRoute::kCoverage) return false;
    mClipper.Clear();
    clearTrees();
    clearMesh();
    mCoveragePaths.clear();
    mRoute = PLMeshRoute::kCoverage;
    mCoverageForBudget = true;
    mBudgetWork = 0.0;
    measureReach();
    markChanged();
    return true;
}

void MaskMeshConstructor::measureReach() {
    // A destination pixel in layer pixels: the anti-aliased edge's reach beyond the outline.
    const double aa = 1.0 / static_cast<double>(mPixelScale);
    for (size_t i = 0; i < mKept.size(); ++i) {
        MaskOutlines::Step& step = mKept.step(i);
        const ClipperLib::Path& outline = mKept.outline(i);
        step.reach = RectT<double>();
        if (outline.size() < 3) continue;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        for (size_t k = 0; k < outline.size(); ++k) {
            const double x = static_cast<double>(outline[k].X) / kFixedScale;
            const double y = static_cast<double>(outline[k].Y) / kFixedScale;
            left = k == 0 ? x : std::min(left, x);
            right = k == 0 ? x : std::max(right, x);
            top = k == 0 ? y : std::min(top, y);
            bottom = k == 0 ? y : std::max(bottom, y);
        }
        const double grow = std::fabs(static_cast<double>(step.expansion)) + aa;
        step.reach = RectT<double>(left - grow, top - grow, right - left + 2 * grow,
                                   bottom - top + 2 * grow);
    }
}

bool MaskMeshConstructor::isPointInPolygon(const Vec2T<float>& p) const {
    if (mRoute == PLMeshRoute::kCoverage) return mKept.contains(p, nonZero());
    ClipperLib::IntPoint q;
    if (!ToClipperCoordinate(p.x, kFixedScale, q.X) || !ToClipperCoordinate(p.y, kFixedScale, q.Y))
        return false;
    bool inside = false;
    for (const auto& outline : mCoveragePaths) {
        if (ClipperLib::PointInPolygon(q, outline) != 0) inside = !inside;
    }
    return inside;
}

}  // namespace Tolvane::Core
