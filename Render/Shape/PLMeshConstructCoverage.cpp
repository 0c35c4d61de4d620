// The coverage route of PLMeshConstruct: a fill's or stroke's outlines as they are, without union
// or triangulation. The mesher keeps only their bounds and the cover quad over them; the painter
// works out the coverage from the path caches when it paints (PLPainterCoverage.cpp).
#include <algorithm>
#include <cmath>

#include "Render/Shape/PLBrush.h"
#include "Render/Shape/PLMeshConstruct.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

bool PLMeshConstruct::IsIdentity(const AffineT<double>& m) {
    return std::fabs(m.a - 1.0) <= 1e-6 && std::fabs(m.b) <= 1e-6 && std::fabs(m.c) <= 1e-6 &&
           std::fabs(m.d - 1.0) <= 1e-6 && std::fabs(m.tx) <= 1e-6 && std::fabs(m.ty) <= 1e-6;
}

void PLMeshConstruct::DigestPlacedPoints(const PLPathCache& cache, CoverageCache::Digest& digest) {
    const AffineT<double>& m = Placement(cache);
    const bool placed = !IsIdentity(m);
    digest.add(placed);
    if (placed) {
        for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) digest.add(v);
    }
    for (const Vec2T<double>& p : cache.points) {
        digest.add(p.x);
        digest.add(p.y);
    }
}

const AffineT<double>& PLMeshConstruct::Placement(const PLPathCache& cache) {
    return cache.sourcePath != nullptr && !IsIdentity(cache.sourcePath->transform())
               ? cache.sourcePath->transform()
               : cache.transform;
}

void PLMeshConstruct::buildCoverage(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                                    const PLShapeBrushAttr& attr) {
    clearMesh();
    const bool fill = attr.type == kPLBrushFill;
    double reach = 0.0;
    if (!fill) {
        // As the mesh route: nothing for a width of 0.
        const double half = static_cast<double>(attr.width) * 0.5;
        if (!(half > 0.0) || !std::isfinite(half)) {
            mBounds = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
            appendCoverQuad();
            return;
        }
        const double miter = std::isfinite(attr.miterLimit) ? attr.miterLimit : 4.0;
        reach = half * (attr.join == kPLLineJoinMiter ? std::max(miter, 2.0) : 1.5);
    }
    bool any = false;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (const auto& cache : caches) {
        if (!cache) continue;
        const AffineT<double>& m = Placement(*cache);
        const bool placed = !IsIdentity(m);
        for (const Vec2T<double>& p : cache->points) {
            const Vec2T<double> q = placed ? m.transformPoint(p) : p;
            const double x = q.x, y = q.y;
            // A point not finite is left out of the coverage as of the bounds.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            minX = any ? std::min(minX, x) : x;
            maxX = any ? std::max(maxX, x) : x;
            minY = any ? std::min(minY, y) : y;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
    }
    if (!any) {
        mBounds = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        // Grown by the reach and, anti-aliased, by half a screen pixel.
        const double grow = reach + (mAntiAlias ? static_cast<double>(mRingHalfWidth) : 0.0);
        mBounds = RectT<float>(static_cast<float>(minX - grow), static_cast<float>(minY - grow),
                               static_cast<float>(maxX - minX + 2.0 * grow),
                               static_cast<float>(maxY - minY + 2.0 * grow));
    }
    appendCoverQuad();
}

bool PLMeshConstruct::takeCoverageRouteForDrawBudget() {
    if (mRoute == PLMeshRoute::kCoverage || (mBounds.width <= 0.0f && mBounds.height <= 0.0f))
        return false;
    clearMesh();
    clearTrees();
    mRoute = PLMeshRoute::kCoverage;
    mCoverageForBudget = true;
    mBudgetWork = 0.0;
    appendCoverQuad();
    markChanged();
    return true;
}

void PLMeshConstruct::appendCoverQuad() {
    mDrawCommands.clear();
    if (mBounds.width <= 0.0f && mBounds.height <= 0.0f) {
        mDrawCommands.push_back({0, 0});
        return;
    }
    const float x0 = mBounds.x, y0 = mBounds.y;
    const float x1 = mBounds.x + mBounds.width, y1 = mBounds.y + mBounds.height;
    mVertices.push_back({x0, y0});
    mVertices.push_back({x1, y0});
    mVertices.push_back({x1, y1});
    mVertices.push_back({x0, y1});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mIndices.push_back(i);
    mDrawCommands.push_back({0, 6});
}

}  // namespace Tolvane::Core
