#include "Render/Tree/Masks/MaskMeshConstructor.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/BevelCorners.h"
#include "Render/Geometry/ClipperCoordinates.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Tree/Masks/MaskPath.h"

namespace Tolvane::Core {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPi = 3.14159265f;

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

PLPathFlattenPoint pointAt(const ClipperLib::Path& outline, size_t i) {
    PLPathFlattenPoint p;
    const ClipperLib::IntPoint& a = outline[i];
    const ClipperLib::IntPoint& b = outline[(i + 1) % outline.size()];
    p.x = static_cast<double>(a.X) / MaskMeshConstructor::kFixedScale;
    p.y = static_cast<double>(a.Y) / MaskMeshConstructor::kFixedScale;
    const float dx =
        static_cast<float>(static_cast<double>(b.X - a.X) / MaskMeshConstructor::kFixedScale);
    const float dy =
        static_cast<float>(static_cast<double>(b.Y - a.Y) / MaskMeshConstructor::kFixedScale);
    p.len = std::sqrt(dx * dx + dy * dy);
    p.dx = dx;
    p.dy = dy;
    if (p.len > 1e-6f) {
        p.dx /= p.len;
        p.dy /= p.len;
    }
    return p;
}

}  // namespace

MaskMeshConstructor::MaskMeshConstructor() { mClipper.StrictlySimple(true); }

MaskMeshConstructor::~MaskMeshConstructor() = default;

void MaskMeshConstructor::reset() {
    clear();
    mDrawCommands.clear();
    mFillVertices.clear();
    mFillIndices.clear();
    mFringeVertices.clear();
    markChanged();
}

void MaskMeshConstructor::clear() {
    mClipper.Clear();
    mResultTree.Clear();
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

ClipperLib::Paths MaskMeshConstructor::offset(const ClipperLib::Path& outline,
                                              ClipperLib::EndType endType, float expansion) const {
    ClipperLib::Clipper merge;
    merge.StrictlySimple(true);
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
        if (paths.size() == 1) {
            flattenPath(*paths.front(), outline);
            if (expansion == 0.0f) {
                if (outline.size() >= 3) mClipper.AddPath(outline, polyType, true);
            } else {
                ClipperLib::Paths grown = offset(outline, endType, expansion);
                if (!grown.empty()) mClipper.AddPaths(grown, polyType, true);
            }
        } else {
            ClipperLib::Paths working;
            flattenPath(*paths.back(), outline);
            if (outline.size() >= 3) {
                if (expansion != 0.0f) {
                    ClipperLib::Paths grown = offset(outline, endType, expansion);
                    working.insert(working.end(), grown.begin(), grown.end());
                } else {
                    working.push_back(outline);
                }
            }
            flattenPath(*paths.front(), outline);
            if (outline.size() >= 3) working.push_back(outline);
            // Even-odd: [full rectangle, mask] unites to the rectangle with the mask cut out.
            ClipperLib::Clipper unite;
            unite.AddPaths(working, ClipperLib::ptSubject, true);
            ClipperLib::Paths united;
            unite.Execute(ClipperLib::ctUnion, united, fill, fill);
            mClipper.AddPaths(united, polyType, true);
        }
        mResultTree.Clear();
        mClipper.Execute(mClipCount == 0 ? ClipperLib::ctUnion : clipTypeForMode(mode), mResultTree,
                         fill, fill);
        ++mClipCount;
        ClipperLib::Paths coverage;
        ClipperLib::ClosedPathsFromPolyTree(mResultTree, coverage);
        mClipper.Clear();
        mClipper.AddPaths(coverage, ClipperLib::ptSubject, true);
    } catch (const std::exception& e) {
        // A failed clip leaves no coverage.
        ZELogWarn("Mask clipping failed, the mask covers nothing: %s", e.what());
        mClipper.Clear();
        mResultTree.Clear();
        ++mClipCount;
    }
}

void MaskMeshConstructor::construct() {
    mFillVertices.clear();
    mFillIndices.clear();
    mDrawCommands.clear();
    mFringeVertices.clear();
    recursive(mResultTree);
    PLDrawCommand command;
    command.first = 0;
    command.count = static_cast<uint32_t>(mFillIndices.size());
    mDrawCommands.push_back(command);
    markChanged();
}

void MaskMeshConstructor::recursive(const ClipperLib::PolyNode& node) {
    if (!node.IsHole() && !node.Contour.empty()) {
        const uint32_t base = static_cast<uint32_t>(mFillVertices.size());
        mRings.resize(1 + node.Childs.size());
        size_t ring = 0;
        auto addRing = [&](const ClipperLib::Path& contour) {
            auto& points = mRings[ring++];
            points.clear();
            for (const auto& p : contour) {
                const double x = static_cast<double>(p.X) / kFixedScale;
                const double y = static_cast<double>(p.Y) / kFixedScale;
                points.emplace_back(x, y);
                mFillVertices.push_back({static_cast<float>(x), static_cast<float>(y)});
            }
        };
        addRing(node.Contour);
        for (const ClipperLib::PolyNode* child : node.Childs) addRing(child->Contour);
        if (mTriangulator.triangulate(mRings, mScratchIndices)) {
            for (uint32_t index : mScratchIndices) mFillIndices.push_back(index + base);
        }
        if (mAntiAlias) {
            const float w = mFringeScale * mFringeWidth;
            expandStroke(node.Contour, w, 3, 1.0f);
            for (const ClipperLib::PolyNode* child : node.Childs)
                expandStroke(child->Contour, w, 3, 1.0f);
        }
    }
    for (const ClipperLib::PolyNode* child : node.Childs) recursive(*child);
}

void MaskMeshConstructor::vertexSet(double x, double y, float u, float v) {
    const PLVertexAnti vertex{static_cast<float>(x), static_cast<float>(y), u, v};
    mFringeVertices.push_back(vertex);
    if (mStripStart) {
        mFringeVertices.push_back(vertex);
        mStripStart = false;
    }
}

void MaskMeshConstructor::bevelJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1,
                                    float lw, float rw, float lu, float ru) {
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

void MaskMeshConstructor::roundJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1,
                                    float lw, float rw, float lu, float ru, int ncap) {
    const double dlx0 = p0.dy, dly0 = -p0.dx;
    const double dlx1 = p1.dy, dly1 = -p1.dx;
    const bool inner = (p1.flags & PLPathFlattenPoint::kInnerBevel) != 0;
    double x0, y0, x1, y1;
    if (p1.flags & PLPathFlattenPoint::kLeft) {
        BevelCorners::Choose(inner, p0, p1, lw, x0, y0, x1, y1);
        const double a0 = std::atan2(-dly0, -dlx0);
        double a1 = std::atan2(-dly1, -dlx1);
        if (a1 > a0) a1 -= kTwoPi;
        vertexSet(x0, y0, lu, 1);
        vertexSet(p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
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

void MaskMeshConstructor::expandStroke(const ClipperLib::Path& outline, float w, int join,
                                       float miterLimit) {
    if (outline.size() < 2) return;
    const int ncap =
        std::max(2, static_cast<int>(std::ceil(kPi / (2.0f * std::acos(w / (w + 0.25f))))));
    const float iw = w > 0.0f ? 1.0f / w : 0.0f;
    const size_t stripBegin = mFringeVertices.size();
    mStripStart = true;
    PLPathFlattenPoint p0 = pointAt(outline, outline.size() - 1);
    for (size_t i = 0; i < outline.size(); ++i) {
        PLPathFlattenPoint p1 = pointAt(outline, i);
        float dmx = (p0.dy + p1.dy) * 0.5f;
        float dmy = (-p1.dx - p0.dx) * 0.5f;
        const float dmr2 = dmx * dmx + dmy * dmy;
        if (dmr2 > 1e-6f) {
            const float scale = std::min(1.0f / dmr2, 600.0f);
            dmx *= scale;
            dmy *= scale;
        }
        p1.dmx = dmx;
        p1.dmy = dmy;
        p1.flags &= PLPathFlattenPoint::kCorner;
        if (p0.dy * p1.dx - p0.dx * p1.dy > 0.0f) p1.flags |= PLPathFlattenPoint::kLeft;
        const float limit = std::max(1.01f, std::min(p0.len, p1.len) * iw);
        if (dmr2 * limit * limit < 1.0f) p1.flags |= PLPathFlattenPoint::kInnerBevel;
        if ((p1.flags & PLPathFlattenPoint::kCorner) &&
            (dmr2 * miterLimit * miterLimit < 1.0f || join == 2 || join == 3)) {
            p1.flags |= PLPathFlattenPoint::kBevel;
        }
        if (join == 2) {
            roundJoin(p0, p1, w, w, 0.0f, 1.0f, ncap);
        } else if (p1.flags & (PLPathFlattenPoint::kBevel | PLPathFlattenPoint::kInnerBevel)) {
            bevelJoin(p0, p1, w, w, 0.0f, 1.0f);
        } else {
            vertexSet(p1.x + dmx * w, p1.y + dmy * w, 0.0f, 1.0f);
            vertexSet(p1.x - dmx * w, p1.y - dmy * w, 1.0f, 1.0f);
        }
        p0 = p1;
    }
    // Close the band on its first two vertices (the first is stored twice).
    const PLVertexAnti first = mFringeVertices[stripBegin];
    const PLVertexAnti second = mFringeVertices[stripBegin + 2];
    mFringeVertices.push_back({first.x, first.y, 0.0f, 1.0f});
    mFringeVertices.push_back({second.x, second.y, 1.0f, 1.0f});
    // The next outline's strip joins through degenerate triangles.
    mFringeVertices.push_back(mFringeVertices.back());
}

bool MaskMeshConstructor::isPointInPolygon(const Vec2T<float>& p) const {
    ClipperLib::IntPoint q;
    if (!ToClipperCoordinate(p.x, kFixedScale, q.X) || !ToClipperCoordinate(p.y, kFixedScale, q.Y))
        return false;
    ClipperLib::Paths outlines;
    ClipperLib::ClosedPathsFromPolyTree(mResultTree, outlines);
    bool inside = false;
    for (const auto& outline : outlines) {
        if (ClipperLib::PointInPolygon(q, outline) != 0) inside = !inside;
    }
    return inside;
}

}  // namespace Tolvane::Core
