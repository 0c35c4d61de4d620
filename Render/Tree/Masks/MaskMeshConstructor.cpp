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
    mRoute = PLMeshRoute::kMesh;
    mWhat = "mask";
    clear();
    clearMesh();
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
    if (paths.empty() || mode == kMaskModeNone) return;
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

bool MaskMeshConstructor::clipFits(const ClipperLib::Paths& added, ClipWork& work) {
    work = weighClip([&](auto&& visit) {
        for (const ClipperLib::Path& path : mCoveragePaths) visit(path);
        for (const ClipperLib::Path& path : added) visit(path);
    });
    return work.crossings >= 0;
}

bool MaskMeshConstructor::offsetFits(const ClipperLib::Path& outline, float expansion) {
    // The band's sides, as for a stroke: every edge moved by the expansion to either side.
    return bandFits(static_cast<double>(expansion) * kFixedScale,
                    [&](auto&& visit) { visit(outline, true); });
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
            ClipperLib::Clipper unite;
            unite.AddPaths(working, ClipperLib::ptSubject, true);
            unite.Execute(ClipperLib::ctUnion, added, fill, fill);
        }
        ClipWork work;
        if (!fits || !clipFits(added, work)) {
            // Left out for its work: no coverage, as a failed clip.
            reportWork("mask", mCoveragePaths.size() + added.size());
            mClipper.Clear();
            clearTrees();
            mCoveragePaths.clear();
            ++mClipCount;
            return;
        }
        mClipper.AddPaths(added, polyType, true);
        clearTrees();
        const ClipperLib::PolyNode& coverage = clipInto(
            mClipper, mClipCount == 0 ? ClipperLib::ctUnion : clipTypeForMode(mode), fill, work);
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
    mRoute = PLMeshRoute::kMesh;
    mRingHalfWidth = mMaskFringeWidth;
    mFringeJoin = 3;
    if (!walkTrees()) {
        mWhat = "mask";
        mWhatOutlines = mCoveragePaths.size();
        takeStencilRoute(mWalkFailure);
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
