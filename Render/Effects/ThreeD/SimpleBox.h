// "ZE_Simple_Box": draws a textured cube inside the layer, seen through the composition's camera
// (or a default camera, SimpleMeshCamera). Each of the six faces shows the picture of a layer
// named by a parameter (by default the effect's own layer; on an adjustment layer, the effect's
// input), can be hidden, and folds open about a hinge edge: with every Fold at 0 the cube lies
// flat as a cross-shaped net in the plane of face 3.
//
// The closed cube has the edge min(w, h) / 2 of the layer's unextended size and is centred on the
// origin of the mesh space (the composition's centre, y up). Faces, as closed, with s = edge / 2:
// 0 at z = +s, 1 at z = -s, 2 at y = +s (hinged to face 1), 3 at y = -s (never moves), 4 at
// x = -s, 5 at x = +s. Triangles are sorted back to front every frame and drawn blended with a
// depth buffer; both sides of a face are drawn.
//
// The depth renderbuffer follows the render size (made again when it changes); it is 24-bit
// where GL offers it and 16-bit on OpenGL ES 2 without GL_OES_depth24.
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
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class KeyframeStream;

class SimpleBox : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Simple_Box";
    static constexpr int kFaceCount = 6;
    static constexpr int kVertexCount = 24;
    static constexpr int kTriangleCount = 12;

    struct PointData {
        float x, y, z, u, v;
    };
    struct Face {
        int32_t face;
        float depth;
        uint32_t index[3];
    };

    explicit SimpleBox(RenderLayer* layer);
    SimpleBox(const SimpleBox& other);
    ~SimpleBox() override;

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void prepareForFrame(const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // The streams of face 0 to 5; empty for any other number.
    std::shared_ptr<KeyframeStream> visibleStream(int face) const;
    std::shared_ptr<KeyframeStream> layerStream(int face) const;
    std::shared_ptr<KeyframeStream> foldStream(int face) const;

    // The 24 vertices (faces in the order 4, 5, 0, 1, 2, 3, four corners each), 36 indices and
    // one face number per triangle of a cube of the edge, each face opened by its unfold (0
    // closed, 1 flat).
    static void generateBox(int edge, const float unfold[kFaceCount],
                            std::vector<PointData>& vertices, std::vector<uint32_t>& indices,
                            std::vector<int32_t>& faceNumbers);
    // Orders the triangles farthest first by the z of their centroid under mvp (not divided).
    static void sortTriangles(const Mat4T<float>& mvp, const std::vector<PointData>& vertices,
                              std::vector<uint32_t>& indices, std::vector<int32_t>& faceNumbers);
    static bool FaceSort(const Face& a, const Face& b) { return a.depth > b.depth; }

    int edge() const { return mEdge; }
    const std::vector<PointData>& vertices() const { return mVertices; }

private:
    enum Parameter {
        kFaceRows = 0,  // three rows per face: Visible, Layer, Fold
        kUvOffsetX = kFaceRows + 3 * kFaceCount,
        kUvOffsetY,
        kUvScaleX,
        kUvScaleY,
        kPositionX,
        kPositionY,
        kPositionZ,
        kRotationX,
        kRotationY,
        kRotationZ,
        kScaleX,
        kScaleY,
        kScaleZ,
    };
    static const ParameterTable<SimpleBox>& Parameters();

    struct FaceRecord {
        bool visible = true;
        std::string layerId;
        std::shared_ptr<GLTexture> texture;
        float unfold = 0.0f;
    };

    std::shared_ptr<KeyframeStream> faceStream(int face, int which) const;
    void buildGeometry();
    void collectFaceTextures(const std::shared_ptr<GLTexture>& input, const TimeUnit& parentTime);
    bool ensureDepthBuffer(int width, int height);
    void releaseGL();

    GLuint mDepthBuffer = 0;
    int mDepthWidth = 0;
    int mDepthHeight = 0;
    GLuint mVertexBuffer = 0;
    GLuint mIndexBuffer = 0;
    std::shared_ptr<GLShader> mProgram;
    FaceRecord mFaces[kFaceCount];
    int32_t mEdge = 0;
    std::vector<int32_t> mFaceNumbers;
    std::vector<uint32_t> mIndices;
    std::vector<PointData> mVertices;
    Mat4T<float> mModel;
    Mat4T<float> mMvp;
    SimpleMeshCamera mCamera;
    // The own layer's id when the effect was made: the Layer streams' default.
    std::string mDefaultLayerId;

    // Fields the parameter table reads into.
    bool mVisible0 = true, mVisible1 = true, mVisible2 = true, mVisible3 = true, mVisible4 = true,
         mVisible5 = true;
    std::string mLayer0, mLayer1, mLayer2, mLayer3, mLayer4, mLayer5;
    float mFold0 = 1.0f, mFold1 = 1.0f, mFold2 = 1.0f, mFold3 = 1.0f, mFold4 = 1.0f, mFold5 = 1.0f;
    float mUvOffsetX = 0.0f, mUvOffsetY = 0.0f, mUvScaleX = 1.0f, mUvScaleY = 1.0f;
    float mPositionX = 0.0f, mPositionY = 0.0f, mPositionZ = 0.0f;
    float mRotationX = 0.0f, mRotationY = 0.0f, mRotationZ = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f, mScaleZ = 1.0f;
};

}  // namespace Tolvane::Core
