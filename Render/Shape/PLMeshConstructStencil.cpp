// The stencil route of PLMeshConstruct: a fill's or stroke's outlines as they are, without union
// or triangulation, in geometry whose size and cost are linear in their points (see
// kStencilFans in the header). A fill is every outline's points with a fan from each outline's
// first point (the stencil winds them by the fill rule) and, anti-aliased, the fringe band of
// every outline (expandStroke). A stroke is one strip per polyline, its corners joined by the
// brush's join (a mitre past its limit bevelled) and its ends capped by the brush's cap, at
// half-width (width + aa) / 2, so that with the ramp stencilStrokeMult gives, the stroke's edge
// is at half coverage and its inside at full.
#include <algorithm>
#include <cmath>

#include "Render/Geometry/BevelCorners.h"
#include "Render/Geometry/ClipperCoordinates.h"
#include "Render/Shape/PLBrush.h"
#include "Render/Shape/PLMeshConstruct.h"

namespace Tolvane::Core {

namespace {

constexpr float kPi = 3.14159265f;
// The coverage ramp of a stroke drawn without anti-aliasing: full coverage up to a ten
// thousandth of the half-width from the edge.
constexpr float kHardStrokeMult = 10000.0f;

size_t stencilPoints(const std::vector<std::shared_ptr<PLPathCache>>& caches) {
    size_t points = 0;
    for (const auto& cache : caches)
        if (cache) points += cache->points.size();
    return points;
}

// Reserves room for `count` more elements, within `bytes` in all.
template <class T>
void reserveWithin(std::vector<T>& v, size_t count, size_t bytes) {
    v.reserve(std::min(v.size() + count, bytes / sizeof(T) + 1));
}

}  // namespace

size_t PLMeshConstruct::geometryBytes() const {
    return mVertices.size() * sizeof(PLVertex) + mIndices.size() * sizeof(uint32_t) +
           mFringeVertices.size() * sizeof(PLVertexAnti);
}

void PLMeshConstruct::buildStencil(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                   const PLShapeBrushAttr& attr) {
    clearMesh();
    mStencilFill = attr.type == 1;
    mStencilNonZero = attr.fillRule == 1;
    mStencilStrokeMult = 0.5f;
    bool rangeError = false;
    if (mStencilFill) {
        stencilFill(caches, rangeError);
    } else {
        stencilStroke(caches, attr, rangeError);
    }
    reportRange(rangeError);
    computeBounds();
    // An anti-aliased fill is sampled up to half a pixel from each pixel's centre: the cover quad
    // reaches the pixels whose centres lie within half a pixel outside.
    if (mStencilFill && mAntiAlias && !mVertices.empty()) {
        const float grow = mRingHalfWidth;
        mBounds = RectT<float>(mBounds.x - grow, mBounds.y - grow, mBounds.width + 2 * grow,
                               mBounds.height + 2 * grow);
    }
    appendCoverQuad(static_cast<uint32_t>(mIndices.size()));
}

bool PLMeshConstruct::stencilOutline(const PLPathCache& cache, ClipperLib::Path& out) {
    if (!toFixed(cache, out)) return false;
    const auto same = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        return a.X == b.X && a.Y == b.Y;
    };
    out.erase(std::unique(out.begin(), out.end(), same), out.end());
    while (out.size() > 1 && cache.closed && same(out.front(), out.back())) out.pop_back();
    return true;
}

void PLMeshConstruct::stencilFill(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                  bool& rangeError) {
    ClipperLib::Path& ring = mStencilLine;
    const size_t bound = static_cast<size_t>(WorkLimits::kMaxDrawBufferBytes);
    // Every point is a vertex and nearly three indices: reserved at once, so that a fill of
    // many outlines is not copied as it grows. A fill has no fringe: the canvas samples each
    // pixel at several points.
    const size_t points = stencilPoints(caches);
    reserveWithin(mVertices, points, bound);
    reserveWithin(mIndices, 3 * points, bound);
    for (const auto& cache : caches) {
        if (!cache) continue;
        if (!stencilOutline(*cache, ring)) {
            rangeError = true;
            continue;
        }
        // An open polyline is filled as if closed; its closing point may repeat its first.
        while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() < 3) continue;
        const auto base = static_cast<uint32_t>(mVertices.size());
        for (const ClipperLib::IntPoint& p : ring) {
            mVertices.push_back({static_cast<float>(static_cast<double>(p.X) / kFixedScale),
                                 static_cast<float>(static_cast<double>(p.Y) / kFixedScale)});
        }
        const auto count = static_cast<uint32_t>(ring.size());
        for (uint32_t i = 1; i + 1 < count; ++i) {
            mIndices.push_back(base);
            mIndices.push_back(base + i);
            mIndices.push_back(base + i + 1);
        }
        if (geometryBytes() > bound) return;
    }
}

void PLMeshConstruct::stencilStroke(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                    const PLShapeBrushAttr& attr, bool& rangeError) {
    // As the mesh route: nothing for a width of 0 (or one Clipper could not offset by).
    const double half = static_cast<double>(attr.width) * 0.5;
    if (!(half > 0.0) || !(half * kFixedScale < kMaxClipperCoordinate)) return;
    StrokeStyle style;
    style.aa = mAntiAlias ? 2.0f * mRingHalfWidth : 0.0f;
    style.w = static_cast<float>(half) + style.aa * 0.5f;
    // Arcs and cut corners within a quarter of a screen pixel of the true outline.
    style.tolerance = 0.5f * mRingHalfWidth;
    style.miterLimit = std::isfinite(attr.miterLimit) ? attr.miterLimit : 4.0f;
    style.join = attr.join;
    style.cap = attr.cap;
    style.ncap = curveDivs(style.w, kPi, style.tolerance);
    mStencilStrokeMult = style.aa > 0.0f ? style.w / style.aa : kHardStrokeMult;
    ClipperLib::Path& line = mStencilLine;
    // Two strip vertices a point at least (joins and caps add more).
    reserveWithin(mFringeVertices, 2 * stencilPoints(caches),
                  static_cast<size_t>(WorkLimits::kMaxDrawBufferBytes));
    for (const auto& cache : caches) {
        if (!cache) continue;
        if (!stencilOutline(*cache, line)) {
            rangeError = true;
            continue;
        }
        if (line.empty() || (cache->closed && line.size() < 2)) continue;
        if (!strokeStrip(line, cache->closed, style)) return;
    }
}

bool PLMeshConstruct::strokeStrip(const ClipperLib::Path& line, bool closed,
                                  const StrokeStyle& style) {
    const size_t bound = static_cast<size_t>(WorkLimits::kMaxDrawBufferBytes);
    const size_t stripBegin = mFringeVertices.size();
    const size_t n = line.size();
    mStripStart = true;
    if (closed) {
        PLPathFlattenPoint p0 = RingPoint(line, n - 1);
        for (size_t i = 0; i < n; ++i) {
            PLPathFlattenPoint p1 = RingPoint(line, i);
            strokeCorner(p0, p1, style);
            p0 = p1;
            if (geometryBytes() > bound) return false;
        }
        // Closed on the strip's first two vertices (the first is stored twice).
        const PLVertexAnti first = mFringeVertices[stripBegin + 1];
        const PLVertexAnti second = mFringeVertices[stripBegin + 2];
        mFringeVertices.push_back({first.x, first.y, 0.0f, 1.0f});
        mFringeVertices.push_back({second.x, second.y, 1.0f, 1.0f});
    } else if (n == 1) {
        // A dot: the two caps back to back (butt caps give nothing).
        const double x = static_cast<double>(line[0].X) / kFixedScale;
        const double y = static_cast<double>(line[0].Y) / kFixedScale;
        if (style.cap != kPLLineCapRound && style.cap != kPLLineCapSquare) return true;
        strokeCap(x, y, 1.0f, 0.0f, style, true);
        strokeCap(x, y, 1.0f, 0.0f, style, false);
    } else {
        PLPathFlattenPoint p0 = RingPoint(line, 0);
        strokeCap(p0.x, p0.y, p0.dx, p0.dy, style, true);
        for (size_t i = 1; i + 1 < n; ++i) {
            PLPathFlattenPoint p1 = RingPoint(line, i);
            strokeCorner(p0, p1, style);
            p0 = p1;
            if (geometryBytes() > bound) return false;
        }
        const double x = static_cast<double>(line[n - 1].X) / kFixedScale;
        const double y = static_cast<double>(line[n - 1].Y) / kFixedScale;
        strokeCap(x, y, p0.dx, p0.dy, style, false);
    }
    // The next strip joins through degenerate triangles.
    if (mFringeVertices.size() > stripBegin) mFringeVertices.push_back(mFringeVertices.back());
    return geometryBytes() <= bound;
}

void PLMeshConstruct::strokeCorner(const PLPathFlattenPoint& p0, PLPathFlattenPoint& p1,
                                   const StrokeStyle& style) {
    const float w = style.w;
    const float dmr2 = ExtrudeCorner(p0, p1, w > 0.0f ? 1.0f / w : 0.0f);
    const float dmx = p1.dmx, dmy = p1.dmy;
    const bool inner = (p1.flags & PLPathFlattenPoint::kInnerBevel) != 0;
    // The mitre reaches 1 / |dm| half-widths from the point. A mitre join past its limit is
    // bevelled; a round or bevelled corner whose mitre would pass the stroke's edge by less than
    // the tolerance (a flattened curve's gentle turns) is drawn as the mitre.
    bool bevel;
    if (style.join == kPLLineJoinMiter) {
        bevel = dmr2 * style.miterLimit * style.miterLimit < 1.0f;
    } else {
        bevel = !(dmr2 > 1e-6f) || w * (1.0f / std::sqrt(dmr2) - 1.0f) > style.tolerance;
    }
    if (bevel) p1.flags |= PLPathFlattenPoint::kBevel;
    if (!bevel && !inner) {
        vertexSet(p1.x + dmx * w, p1.y + dmy * w, 0.0f, 1.0f);
        vertexSet(p1.x - dmx * w, p1.y - dmy * w, 1.0f, 1.0f);
    } else if (bevel && style.join == kPLLineJoinRound) {
        roundJoin(p0, p1, w, w, 0.0f, 1.0f, style.ncap);
    } else if (bevel) {
        bevelJoin(p0, p1, w, w, 0.0f, 1.0f);
    } else {
        miterInnerBevel(p0, p1, w);
    }
}

void PLMeshConstruct::miterInnerBevel(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1,
                                      float w) {
    const double dlx0 = p0.dy, dly0 = -p0.dx;
    const double dlx1 = p1.dy, dly1 = -p1.dx;
    const double tipX = p1.dmx * static_cast<double>(w), tipY = p1.dmy * static_cast<double>(w);
    double x0, y0, x1, y1;
    if (p1.flags & PLPathFlattenPoint::kLeft) {
        // The outer side is the one of u = 1: its two edges meet at the mitre's tip, wedges
        // fanned from the point.
        BevelCorners::Choose(true, p0, p1, w, x0, y0, x1, y1);
        vertexSet(x0, y0, 0.0f, 1.0f);
        vertexSet(p1.x - dlx0 * w, p1.y - dly0 * w, 1.0f, 1.0f);
        vertexSet(p1.x, p1.y, 0.5f, 1.0f);
        vertexSet(p1.x - dlx0 * w, p1.y - dly0 * w, 1.0f, 1.0f);
        vertexSet(p1.x - tipX, p1.y - tipY, 1.0f, 1.0f);
        vertexSet(p1.x - tipX, p1.y - tipY, 1.0f, 1.0f);
        vertexSet(p1.x, p1.y, 0.5f, 1.0f);
        vertexSet(p1.x - dlx1 * w, p1.y - dly1 * w, 1.0f, 1.0f);
        vertexSet(x1, y1, 0.0f, 1.0f);
        vertexSet(p1.x - dlx1 * w, p1.y - dly1 * w, 1.0f, 1.0f);
    } else {
        BevelCorners::Choose(true, p0, p1, -w, x0, y0, x1, y1);
        vertexSet(p1.x + dlx0 * w, p1.y + dly0 * w, 0.0f, 1.0f);
        vertexSet(x0, y0, 1.0f, 1.0f);
        vertexSet(p1.x + dlx0 * w, p1.y + dly0 * w, 0.0f, 1.0f);
        vertexSet(p1.x, p1.y, 0.5f, 1.0f);
        vertexSet(p1.x + tipX, p1.y + tipY, 0.0f, 1.0f);
        vertexSet(p1.x + tipX, p1.y + tipY, 0.0f, 1.0f);
        vertexSet(p1.x + dlx1 * w, p1.y + dly1 * w, 0.0f, 1.0f);
        vertexSet(p1.x, p1.y, 0.5f, 1.0f);
        vertexSet(p1.x + dlx1 * w, p1.y + dly1 * w, 0.0f, 1.0f);
        vertexSet(x1, y1, 1.0f, 1.0f);
    }
}

void PLMeshConstruct::strokeCap(double x, double y, float dx, float dy, const StrokeStyle& style,
                                bool start) {
    switch (style.cap) {
        case kPLLineCapRound:
            if (start) {
                roundCapStart(x, y, style.ncap, dx, dy, style.w);
            } else {
                roundCapEnd(x, y, style.ncap, dx, dy, style.w);
            }
            break;
        case kPLLineCapSquare:
            if (start) {
                squareCapStart(x, y, dx, dy, style.w);
            } else {
                squareCapEnd(x, y, dx, dy, style.w);
            }
            break;
        default:
            // The end's ramp is centred on the end point, as the sides' ramps are on the edges:
            // half coverage at the end.
            if (start) {
                buttCapStart(x, y, dx, dy, style.w, -0.5f * style.aa, style.aa);
            } else {
                buttCapEnd(x, y, dx, dy, style.w, -0.5f * style.aa, style.aa);
            }
            break;
    }
}

void PLMeshConstruct::squareCapStart(double x, double y, float dx, float dy, float w) {
    // A fan from the end point over the half square behind it (u 0 on its rim), then the pair
    // the strip goes on from.
    const double lx = static_cast<double>(dy) * w, ly = -static_cast<double>(dx) * w;
    const double bx = static_cast<double>(dx) * w, by = static_cast<double>(dy) * w;
    vertexSet(x - lx, y - ly, 0.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x - lx - bx, y - ly - by, 0.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x + lx - bx, y + ly - by, 0.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x + lx, y + ly, 0.0f, 1.0f);
    vertexSet(x - lx, y - ly, 1.0f, 1.0f);
}

void PLMeshConstruct::squareCapEnd(double x, double y, float dx, float dy, float w) {
    const double lx = static_cast<double>(dy) * w, ly = -static_cast<double>(dx) * w;
    const double fx = static_cast<double>(dx) * w, fy = static_cast<double>(dy) * w;
    vertexSet(x + lx, y + ly, 0.0f, 1.0f);
    vertexSet(x - lx, y - ly, 1.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x - lx, y - ly, 0.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x - lx + fx, y - ly + fy, 0.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x + lx + fx, y + ly + fy, 0.0f, 1.0f);
    vertexSet(x, y, 0.5f, 1.0f);
    vertexSet(x + lx, y + ly, 0.0f, 1.0f);
}

void PLMeshConstruct::appendCoverQuad(uint32_t fanIndices) {
    mDrawCommands.clear();
    mDrawCommands.push_back({0, fanIndices});
    if (mVertices.empty() && mFringeVertices.empty()) {
        mDrawCommands.push_back({fanIndices, 0});
        return;
    }
    const auto base = static_cast<uint32_t>(mVertices.size());
    const float x0 = mBounds.x, y0 = mBounds.y;
    const float x1 = mBounds.x + mBounds.width, y1 = mBounds.y + mBounds.height;
    mVertices.push_back({x0, y0});
    mVertices.push_back({x1, y0});
    mVertices.push_back({x1, y1});
    mVertices.push_back({x0, y1});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mIndices.push_back(base + i);
    mDrawCommands.push_back({fanIndices, 6});
}

}  // namespace Tolvane::Core
