// "ZE_Simple_Cylinder": wraps the picture of one layer around an open surface of revolution (a
// cylinder, a cone or a frustum, without caps) about the y axis of the mesh space, from a start
// to an end fraction of a turn, seen through the same camera as the box (SimpleMeshCamera). The
// surface's height is that of the layer whose picture it shows; its radius runs linearly from
// Top Radius (y = +h/2) to Bottom Radius (y = -h/2). The grid of radial x height segments is
// made again only when a shape parameter or the source height changes; its triangles are sorted
// back to front every frame and drawn blended, without a depth buffer, both sides.
//
// Segment counts are rounded to the nearest integer and capped at kMaxSegments each; a count
// below 1 draws nothing.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/ThreeD/SimpleMeshCamera.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class SimpleCylinder : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Simple_Cylinder";
    // Bounds each of Radial and Height Segments: the grid holds at most
    // (kMaxSegments + 1)^2 vertices and 6 kMaxSegments^2 indices.
    static constexpr int32_t kMaxSegments = 512;

    struct PointData {
        float x, y, z, u, v;
    };
    struct Face {
        float depth;
        uint32_t index[3];
    };
    // The shape of the grid.
    struct Shape {
        float topRadius = 0.0f;
        float bottomRadius = 0.0f;
        float height = 0.0f;
        int32_t radialSegments = 10;
        int32_t heightSegments = 3;
        float start = 0.0f;  // radians
        float sweep = 6.2831855f;
    };

    explicit SimpleCylinder(RenderLayer* layer);
    SimpleCylinder(const SimpleCylinder& other);
    ~SimpleCylinder() override;

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void prepareForFrame(const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // A segment count read from its parameter: nearest integer (halves away from zero), capped
    // at kMaxSegments; 0 for anything below 1 and for a value that is not a number.
    static int32_t SegmentCount(float value);
    // The grid of the shape: (R + 1) x (H + 1) vertices row by row from the top edge, 6 R H
    // indices. Empty when a count is below 1.
    static void generateTorso(const Shape& shape, std::vector<PointData>& vertices,
                              std::vector<uint32_t>& indices);
    // Orders the triangles farthest first by the z / w of their centroid under mvp.
    static void sortTriangles(const Mat4T<float>& mvp, const std::vector<PointData>& vertices,
                              std::vector<uint32_t>& indices);
    static bool FaceSort(const Face& a, const Face& b) { return a.depth > b.depth; }

    const Shape& shape() const { return mShape; }
    const std::vector<PointData>& vertices() const { return mVertices; }
    const std::vector<uint32_t>& indices() const { return mIndices; }

private:
    static const ParameterTable<SimpleCylinder>& Parameters();

    void setShape(const Shape& shape);
    void buildGeometry();
    void releaseGL();

    std::shared_ptr<GLShader> mProgram;
    GLuint mIndexBuffer = 0;
    GLuint mVertexBuffer = 0;
    Shape mShape;
    bool mGridDirty = true;
    Vec2i mSourceSize;
    std::vector<uint32_t> mIndices;
    std::vector<PointData> mVertices;
    Mat4T<float> mModel;
    Mat4T<float> mMvp;
    SimpleMeshCamera mCamera;

    // Fields the parameter table reads into.
    std::string mTextureLayer;
    float mTopRadius = 0.0f, mBottomRadius = 0.0f;
    float mRadialSegments = 10.0f, mHeightSegments = 3.0f;
    float mProgressStart = 0.0f, mProgressEnd = 100.0f;
    float mUvOffsetX = 0.0f, mUvOffsetY = 0.0f, mUvScaleX = 1.0f, mUvScaleY = 1.0f;
    float mPositionX = 0.0f, mPositionY = 0.0f, mPositionZ = 0.0f;
    float mRotationX = 0.0f, mRotationY = 0.0f, mRotationZ = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f, mScaleZ = 1.0f;
};

}  // namespace Tolvane::Core
