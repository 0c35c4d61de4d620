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
    clear();
    clearMesh();
    mRoute = PLMeshRoute::kMesh;
    mStencilForBudget = false;
    mWork = 0.0;
    mGroupWork = UnionWork::Measures();
    markChanged();
}

void MaskMeshConstructor::clear() {
    mClipper.Clear();
    clearTrees();
    mCoveragePaths.clear();
    mClipCount = 0;
}

void MaskMeshConstructor::addClipPath(const std::vector<std::shared_ptr<PLPath>>& paths, int mode,
                                      float expansion) {
    if (paths.empty() || mode == kMaskModeNone || mRoute == PLMeshRoute::kStencil) return;
    for (const auto& path : paths) {
        if (!path) return;
    }
    clipFill(paths, mode, expansion);
    markChanged();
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
    // The group's work so far is taken already: only the step's is taken now, but the bounds
    // of one shape hold for the sum.
    const double before = mGroupWork.work;
    addMeasures(mGroupWork, step);
    UnionWork::Measures taken = mGroupWork;
    if (taken.passed == UnionWork::Passed::kNone &&
        taken.work > static_cast<double>(WorkLimits::kMaxUnionWork)) {
        taken.passed = UnionWork::Passed::kWork;
    }
    taken.work = step.work;
    const bool admitted = admitWork("mask group", static_cast<size_t>(mGroupWork.outlines), taken);
    mWork = admitted ? before + step.work : 0.0;
    return admitted;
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
                                   float expansion) {
    if (!std::isfinite(expansion) || std::fabs(expansion) < kMinExpansion) expansion = 0.0f;
    expansion = std::clamp(expansion, -kMaxExpansion, kMaxExpansion);
    const ClipperLib::PolyFillType fill = fillType();
    const ClipperLib::EndType endType =
        paths.front()->isClosed() ? ClipperLib::etClosedPolygon : ClipperLib::etClosedLine;
    const ClipperLib::PolyType polyType =
        mClipCount == 0 ? ClipperLib::ptSubject : ClipperLib::ptClip;
    try {
        ClipperLib::Path outline;
        ClipperLib::Paths added;
        bool fits = true;
        if (paths.size() == 1) {
            flattenPath(*paths.front(), outline);
            if (expansion == 0.0f) {
                if (outline.size() >= 3) added.push_back(outline);
            } else if ((fits = offsetFits(outline, expansion))) {
                added = offset(outline, endType, expansion);
            }
        } else {
            ClipperLib::Paths working;
            flattenPath(*paths.back(), outline);
            if (outline.size() >= 3) {
                if (expansion != 0.0f) {
                    if ((fits = offsetFits(outline, expansion))) {
                        ClipperLib::Paths grown = offset(outline, endType, expansion);
                        working.insert(working.end(), grown.begin(), grown.end());
                    }
                } else {
                    working.push_back(outline);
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
            // The group takes the stencil route: no coverage is clipped any more.
            mClipper.Clear();
            clearTrees();
            mCoveragePaths.clear();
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
    } catch (const std::exception& e) {
        // A failed clip leaves no coverage.
        ZELogWarn("Mask clipping failed, the mask covers nothing: %s", e.what());
        mClipper.Clear();
        clearTrees();
        mCoveragePaths.clear();
        ++mClipCount;
    }
}

void MaskMeshConstructor::construct() {
    clearMesh();
    mRingHalfWidth = mMaskFringeWidth;
    mFringeJoin = 3;
    if (mRoute == PLMeshRoute::kMesh && !walkTrees()) {
        stencilRouteFor("mask group", mCoveragePaths.size(), mWalkFailure);
    }
    appendDrawCommand();
    computeBounds();
    markChanged();
}

bool MaskMeshConstructor::isPointInPolygon(const Vec2T<float>& p) const {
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
