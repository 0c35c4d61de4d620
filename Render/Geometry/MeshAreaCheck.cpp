#include "Render/Geometry/MeshAreaCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tolvane::Core {

MeshAreaCheck::Result MeshAreaCheck::check(const std::vector<PolygonTriangulator::Ring>& rings,
                                           const std::vector<uint32_t>& indices, double slack) {
    Result result;
    if (rings.empty()) return result;
    // Coordinates are taken from the first point of the outline, so that the products below are
    // of lengths within the polygon's box, not of coordinates far from the origin.
    const double ox = rings[0].empty() ? 0.0 : rings[0][0].x;
    const double oy = rings[0].empty() ? 0.0 : rings[0][0].y;
    double extent = 0.0;
    mPoints.clear();
    double ringTwice = 0.0;
    for (size_t r = 0; r < rings.size(); ++r) {
        const PolygonTriangulator::Ring& ring = rings[r];
        double sum = 0.0;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const double xi = ring[i].x - ox, yi = ring[i].y - oy;
            const double xj = ring[j].x - ox, yj = ring[j].y - oy;
            sum += xj * yi - xi * yj;
            extent = std::max({extent, std::fabs(xi), std::fabs(yi)});
            mPoints.emplace_back(ring[i].x - ox, ring[i].y - oy);
        }
        ringTwice += r == 0 ? std::fabs(sum) : -std::fabs(sum);
    }
    double triangleTwice = 0.0;
    const size_t triangles = indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t ia = indices[3 * t], ib = indices[3 * t + 1], ic = indices[3 * t + 2];
        if (ia >= mPoints.size() || ib >= mPoints.size() || ic >= mPoints.size()) return result;
        const Vec2T<double>& a = mPoints[ia];
        const Vec2T<double>& b = mPoints[ib];
        const Vec2T<double>& c = mPoints[ic];
        triangleTwice += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    result.ringArea = ringTwice / 2.0;
    result.triangleArea = triangleTwice / 2.0;
    // Rounding: with every coordinate within `extent` of the origin taken, a product term of the
    // shoelace sum or of a triangle's cross product is at most 4 extent^2 and is computed with a
    // relative error of a few units of the last place (eps = 2^-53 each for the subtractions,
    // the product and the difference of products); each term added to a sum of n terms adds at
    // most n eps of the sum's bound. 8 eps (points + triangles + 1) 4 extent^2 bounds both sums'
    // errors together with a margin: rounding alone never fails a mesh. On a canvas-sized
    // polygon of ten thousand points it is a few millionths of a square unit, far below a
    // pixel's area, so any triangle that could change a picture is seen.
    const double eps = std::numeric_limits<double>::epsilon() / 2.0;
    result.tolerance =
        8.0 * eps * static_cast<double>(mPoints.size() + triangles + 1) * 4.0 * extent * extent +
        std::max(slack, 0.0);
    result.covers = std::fabs(result.ringArea - result.triangleArea) <= result.tolerance;
    return result;
}

}  // namespace Tolvane::Core
