// The CPU geometry of the Bezier warp: a patch bounded by four cubic Bezier edges (four corner
// vertices and eight inner control points, all absolute positions in layer pixels, y down),
// sampled on a fixed grid of 20 x 20 cells. Build() gives
//   - the patch's bounding box in layer pixels;
//   - the cells as two triangles each, six floats per vertex (x, y, s, t, q, alpha 1), the
//     positions converted by the resolution ratio and the texture coordinates made projective
//     per cell (CornerPinEffect::UpdateQuadPack; a cell that is no convex quad keeps q = 1);
//   - the outline: 80 points clockwise on screen from the top left corner, each with the
//     texture coordinate of that corner of its cell, for the anti-aliased fringe.
// The texture coordinates span the whole input texture, t = 1 at the patch's top edge.
#pragma once

#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"

namespace Tolvane::Core {

class BezierWarpGrid {
public:
    static constexpr int kColumns = 20;
    static constexpr int kRows = 20;
    static constexpr int kOutlinePoints = 2 * (kColumns + kRows);
    static constexpr int kFloatsPerVertex = 6;

    // The twelve points: vertices top left, top right, bottom right, bottom left; tangents 0 to 7
    // (top edge left then right, right edge top then bottom, bottom edge right then left, left
    // edge bottom then top).
    struct Points {
        Vec2T<float> vertices[4];
        Vec2T<float> tangents[8];
    };

    // The cubic through P0 .. P3 at x, in power form.
    static Vec2T<float> Cubic(const Vec2T<float>& p0, const Vec2T<float>& p1,
                              const Vec2T<float>& p2, const Vec2T<float>& p3, float x);
    // The patch point at (u, v): u across from the left edge, v down from the top edge.
    static Vec2T<float> PatchPoint(const Points& points, float u, float v);

    void build(const Points& points, float resolutionRatio);

    float minX() const { return mMinX; }
    float minY() const { return mMinY; }
    float width() const { return mWidth; }
    float height() const { return mHeight; }
    const std::vector<float>& cells() const { return mCells; }
    const std::vector<Vec2T<float>>& outline() const { return mOutline; }
    const std::vector<Vec3T<float>>& outlineCoords() const { return mOutlineCoords; }
    // The converted grid point of column i, row j (0..20 each).
    const Vec2T<float>& gridPoint(int i, int j) const { return mGrid[i * (kRows + 1) + j]; }

private:
    std::vector<Vec2T<float>> mGrid;
    std::vector<float> mCells;
    std::vector<Vec2T<float>> mOutline;
    std::vector<Vec3T<float>> mOutlineCoords;
    float mMinX = 0.0f;
    float mMinY = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

}  // namespace Tolvane::Core
