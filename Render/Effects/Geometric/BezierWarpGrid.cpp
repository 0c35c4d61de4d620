/*
 * Samples a patch between four cubic curves on a regular grid and turns it into triangles, an
 * outline and a bounding box. A build first computes the points and their extent, then makes each
 * cell from four neighbouring points and picks up the border points as it passes them. The box
 * stays in layer pixels while the stored points are multiplied by the resolution ratio, so the two
 * must not be mixed.
 */
#include "Render/Effects/Geometric/BezierWarpGrid.h"

#include <algorithm>

#include "Render/Effects/Geometric/CornerPinEffect.h"

namespace Tolvane::Core {

Vec2T<float> BezierWarpGrid::Cubic(const Vec2T<float>& p0, const Vec2T<float>& p1,
                                   const Vec2T<float>& p2, const Vec2T<float>& p3, float x) {
    // Turns the control points into polynomial coefficients. In one axis, 0, 0, 3, 3 gives c1 = 0,
    // c2 = 9 and c3 = -6, and x = 0.5 yields 9/4 - 6/8 = 1.5, the middle.
    const Vec2T<float> c1 = (p1 - p0) * 3.0f;
    const Vec2T<float> c2 = (p2 - p1) * 3.0f - c1;
    const Vec2T<float> c3 = p3 - p0 - c1 - c2;
    return p0 + c1 * x + c2 * (x * x) + c3 * (x * x * x);
}

Vec2T<float> BezierWarpGrid::PatchPoint(const Points& p, float u, float v) {
    const Vec2T<float>* t = p.tangents;
    // The left and right edges from top to bottom; the inner control points between the top
    // and the bottom edge's.
    const Vec2T<float> left = Cubic(p.vertices[0], t[7], t[6], p.vertices[3], v);
    const Vec2T<float> right = Cubic(p.vertices[1], t[2], t[3], p.vertices[2], v);
    // At v = 0 this control point is t[0] and at v = 1 it is t[5], so the first and last grid rows
    // follow the top and bottom curves.
    const Vec2T<float> c1 = t[5] + (t[0] - t[5]) * (1.0f - v);
    const Vec2T<float> c2 = t[4] + (t[1] - t[4]) * (1.0f - v);
    return Cubic(left, c1, c2, right, u);
}

void BezierWarpGrid::build(const Points& points, float resolutionRatio) {
    mGrid.assign(static_cast<size_t>((kColumns + 1) * (kRows + 1)), Vec2T<float>());
    float maxX = 0.0f;
    float maxY = 0.0f;
    for (int i = 0; i <= kColumns; ++i) {
        for (int j = 0; j <= kRows; ++j) {
            const Vec2T<float> s =
                PatchPoint(points, static_cast<float>(i) / kColumns, static_cast<float>(j) / kRows);
            // The first sample seeds the extent. Starting from 0 would stretch the box of a patch
            // that lies wholly at positive coordinates, and the minimum members would otherwise
            // carry over from the last build.
            if (i == 0 && j == 0) {
                mMinX = maxX = s.x;
                mMinY = maxY = s.y;
            }
            mMinX = std::min(mMinX, s.x);
            mMinY = std::min(mMinY, s.y);
            maxX = std::max(maxX, s.x);
            maxY = std::max(maxY, s.y);
            mGrid[static_cast<size_t>(i * (kRows + 1) + j)] = s * resolutionRatio;
        }
    }
    mWidth = maxX - mMinX;
    mHeight = maxY - mMinY;

    mCells.clear();
    mCells.reserve(static_cast<size_t>(kColumns * kRows * 6 * kFloatsPerVertex));
    mOutline.assign(kOutlinePoints, Vec2T<float>());
    mOutlineCoords.assign(kOutlinePoints, Vec3T<float>());
    for (int g = 0; g < kColumns; ++g) {
        for (int m = 0; m < kRows; ++m) {
            const float u0 = static_cast<float>(g) / kColumns;
            const float u1 = static_cast<float>(g + 1) / kColumns;
            const float ta = 1.0f - static_cast<float>(m) / kRows;
            const float tb = 1.0f - static_cast<float>(m + 1) / kRows;
            const Vec2T<float> p[4] = {gridPoint(g, m), gridPoint(g + 1, m),
                                       gridPoint(g + 1, m + 1), gridPoint(g, m + 1)};
            Vec3T<float> t[4] = {Vec3T<float>(u0, ta, 1.0f), Vec3T<float>(u1, ta, 1.0f),
                                 Vec3T<float>(u1, tb, 1.0f), Vec3T<float>(u0, tb, 1.0f)};
            CornerPinEffect::UpdateQuadPack(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], t[0],
                                            t[1], t[2], t[3]);
            for (int corner : {0, 1, 2, 2, 3, 0}) {
                mCells.insert(mCells.end(), {p[corner].x, p[corner].y, t[corner].x, t[corner].y,
                                             t[corner].z, 1.0f});
            }
            // Clockwise on screen: top edge, right edge, bottom edge backwards, left edge up.
            auto record = [&](int index, int corner) {
                mOutline[static_cast<size_t>(index)] = p[corner];
                mOutlineCoords[static_cast<size_t>(index)] = t[corner];
            };
            if (m == 0) record(g, 0);
            if (g == kColumns - 1) {
                record(kColumns + m, 1);
                if (m == kRows - 1) record(kColumns + kRows, 2);
            }
            if (m == kRows - 1) record(2 * kColumns + kRows - g, 3);
            // The border indices run 0 to 19, 20 to 39, 40, 41 to 60 and 61 to 79, each written
            // once. Without m > 0 the first cell would write index 80, past the end.
            if (g == 0 && m > 0) record(2 * (kColumns + kRows) - m, 0);
        }
    }
}

}  // namespace Tolvane::Core
