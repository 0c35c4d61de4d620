// Two diagnostic overlays of face landmarks on a layer's picture:
//  - "ZE_Face_Landmark_Display" (FaceLandmarkDisplay): black points at the first kMaxPoints
//    landmarks of one face a caller hands it (updateLandmark: x, y per point in layer pixels);
//    with none it copies its input;
//  - "ZE_Face_Landmark_Tessellation" (FaceLandmarkTessellation): the triangle mesh of every
//    face the landmark graph of the layer's source reports, as red lines; false (input kept)
//    when there is no graph or no face.
// The mesh is the tessellation edge list of the public 468-point face mesh (MediaPipe's, Apache
// License 2.0; see NOTICE): index pairs into a face's points, compiled into the library from
// FaceMeshTessellation.txt. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GLShader;

class FaceLandmarkDisplay : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_Landmark_Display";
    // Points drawn at most (the 68-point layout).
    static constexpr int kMaxPoints = 68;

    explicit FaceLandmarkDisplay(RenderLayer* layer);
    FaceLandmarkDisplay(const FaceLandmarkDisplay& other);
    ~FaceLandmarkDisplay() override;

    void updateLandmark(const float* points, int count);
    void setPointSize(float size) { mPointSize = size; }

    bool hasAnimation() override { return false; }
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    std::vector<float> mLandmarks;
    float mPointSize = 5.0f;
    bool mUploaded = false;
    GLuint mBuffer = 0;
    std::shared_ptr<GLShader> mProgram;
    EffectPass mCopy;
};

class FaceLandmarkTessellation : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_Landmark_Tessellation";

    explicit FaceLandmarkTessellation(RenderLayer* layer);
    FaceLandmarkTessellation(const FaceLandmarkTessellation& other);
    ~FaceLandmarkTessellation() override;

    // The mesh: kMeshIndexCount indices into a face's points, read two by two as lines; every
    // three lines close one triangle of the mesh.
    static constexpr size_t kMeshIndexCount = 5112;
    static const uint32_t* MeshIndices();
    void setLineWidth(float width) { mLineWidth = width; }
    size_t faceCount() const { return mFaces.size(); }

    bool hasAnimation() override { return true; }
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void releaseBuffers();

    std::vector<std::vector<float>> mFaces;
    float mLineWidth = 1.0f;
    GLuint mVertexBuffer = 0;
    GLuint mIndexBuffer = 0;
    std::shared_ptr<GLShader> mProgram;
    EffectPass mCopy;
};

}  // namespace Tolvane::Core
