// Builds the anti-aliased rim of a convex screen-space polygon (typically a layer's projected
// quad): every vertex is moved half the edge width inwards and outwards along its corner's miter
// direction, and a closed triangle strip joins the outer and inner outlines. Each strip vertex
// carries its corner's texture coordinate and an edge coverage, 0 on the outer rim and 1 on the
// inner one, that the fragment shader multiplies into alpha. The inner outline is handed out too,
// so the caller can draw the body shrunk to it.
//
// Strip layout: six floats per vertex (x, y, s, t, q, coverage); the outer and inner vertex of
// every corner, then corner 0's pair again; 2 (n + 1) vertices, drawn as GL_TRIANGLE_STRIP.
// The input lists are borrowed and must outlive build(); the output lists keep their storage
// between builds.
#pragma once

#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Math/Vec4T.h"

namespace Tolvane::Core {

class PolygonEdgeBuilder {
public:
    PolygonEdgeBuilder() = default;

    // The rim is made one percent wider than asked.
    void setEdgeWidth(float width) { mEdgeWidth = width * 1.01f; }
    float edgeWidth() const { return mEdgeWidth; }
    void setVertexBuffer(const std::vector<Vec2T<float>>* vertices) { mVertices = vertices; }
    void setTextureCoordsBuffer3(const std::vector<Vec3T<float>>* coords);
    size_t textureCoordSize() const { return mTexCoords ? mTexCoords->size() : 0; }
    void clear();
    // Empty outputs unless the width is above 2e-6 and there are at least three vertices with
    // one texture coordinate each.
    void build();

    const std::vector<float>& result() const { return mResult; }
    const std::vector<Vec2T<float>>& innerVertices() const { return mInnerVertices; }
    const std::vector<Vec2T<float>>& outerVertices() const { return mOuterVertices; }

    // Floats per strip vertex.
    static constexpr int kStride = 6;
    // Longest miter offset, in rim widths: a corner folding back on its own edge would push its
    // vertices arbitrarily far; beyond this the offset is held (only convex quads are fed).
    static constexpr float kMaxMiterRatio = 100.0f;

private:
    const std::vector<Vec2T<float>>* mVertices = nullptr;
    const std::vector<Vec3T<float>>* mTexCoords = nullptr;
    std::vector<Vec2T<float>> mInnerVertices;
    std::vector<Vec2T<float>> mOuterVertices;
    std::vector<Vec4T<float>> mInnerCoords;
    std::vector<Vec4T<float>> mOuterCoords;
    std::vector<float> mResult;
    float mEdgeWidth = 1.0f;
};

}  // namespace Tolvane::Core
