// "ZE_Quick3D": replaces the layer's picture with a ray-marched scene of up to two models, seen
// through the composition's camera and lit by its light layers. A model is a primitive or
// another layer's picture extruded into a relief (Quick3DModelLayerData and its height map); the
// two are combined by Model Blend, shaded by two materials that may project four map layers.
//
// Per frame: prepareForFrame samples the 198 parameters (Quick3DParameters.h) into the records,
// the camera and the lights, and places the models (bounds and transforms, Quick3DGeometryData);
// drawSelf fetches each referenced layer's picture once (a per-call cache), builds the height
// maps, has the scene program (Quick3DSceneShader) rebuilt only when a choice that shapes its
// text changed, sets the uniforms and draws one full-screen quad into the destination.
//
// Needs OpenGL ES 3 (deviceDetect): on ES 2 the chain skips it with its one log line. A scene
// program that does not build is reported once; drawSelf then answers false and the input
// passes. A ray may start behind the eye when the eye is inside a model's bound box (the box's
// entry distance is negative and the march starts there): kept, so a model around the eye is
// still drawn.
//
// Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/ThreeD/Quick3DCompLights.h"
#include "Render/Effects/ThreeD/Quick3DGeometryData.h"
#include "Render/Effects/ThreeD/Quick3DMapLayerData.h"
#include "Render/Effects/ThreeD/Quick3DMaterialData.h"
#include "Render/Effects/ThreeD/Quick3DModelLayerData.h"
#include "Render/Effects/ThreeD/Quick3DSceneShader.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class RenderCameraLayer;

class Quick3DEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Quick3D";
    // Samples per axis of anti-alias levels 1..4.
    static constexpr int kAntiAliasSamples[4] = {2, 3, 5, 8};
    // The smallest smooth-blend width factor (keeps 1 / modelMix finite).
    static constexpr float kMinBlendWidth = 0.001f;

    // The uniforms the effect itself sets, worked out without GL.
    struct SceneUniforms {
        float modelMix = 0.0f;
        float inverseModelMix = 0.0f;
        float stepFactor = 1.0f;
        int enableAntiAlias = 0;
        int antiAliasSamples = 0;  // 0: not set
    };
    static SceneUniforms ComputeSceneUniforms(int modelBlend, float blendFactor,
                                              float renderPrecision, int antiAlias);
    // tan((90 - fov / 2) degrees): the focal length over half the view height.
    static float CameraFovUniform(float fovDegrees);

    explicit Quick3DEffect(RenderLayer* layer);
    Quick3DEffect(const Quick3DEffect& other);
    ~Quick3DEffect() override;

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void setParent(RenderPassOwner* parent) override;
    void unprepare() override;
    void prepareForFrame(const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;
    bool deviceDetect() override { return true; }

    // The picture of a referenced layer for this draw, through the per-call cache.
    std::shared_ptr<GLTexture> getTextureRefWithLayerID(
        std::map<std::string, std::shared_ptr<GLTexture>>& cache, const std::string& layerId,
        std::shared_ptr<GLTexture> input, const TimeUnit& time);

    Quick3DGeometryData* modelData(int index) { return index == 0 ? &mModel1 : &mModel2; }
    Quick3DMaterialData* materialData(int index) { return index == 0 ? &mMaterial1 : &mMaterial2; }
    Quick3DModelLayerData* modelLayerData(int index) const {
        return mModelLayers[index == 0 ? 0 : 1].get();
    }
    const Quick3DMapLayerData& mapLayerData(int index) const { return mMapLayers[index]; }
    const Mat4T<float>& cameraTransform() const { return mCameraTransform; }
    int modelBlend() const { return mModelBlend; }
    float modelBlendFactor() const { return mModelBlendFactor; }
    int antiAliasLevel() const { return mAntiAlias; }
    float renderPrecision() const { return mRenderPrecision; }
    // The choices of the program the next draw uses.
    Quick3DSceneChoices sceneChoices() const;
    const Quick3DSceneShader& sceneShader() const { return mScene; }

private:
    Quick3DModelLayerData* activeModelLayer(const Quick3DGeometryData& model) const;
    RenderCameraLayer* camera() const;

    Mat4T<float> mCameraTransform;
    Quick3DSceneShader mScene;
    Quick3DGeometryData mModel1;
    Quick3DGeometryData mModel2;
    Quick3DModelLayerData* mActive1 = nullptr;
    Quick3DModelLayerData* mActive2 = nullptr;
    std::unique_ptr<Quick3DModelLayerData> mModelLayers[2];
    Quick3DMapLayerData mMapLayers[Quick3DMapLayerData::kCount];
    Quick3DMaterialData mMaterial1;
    Quick3DMaterialData mMaterial2;
    Quick3DCompLights mLights;
    float mModelBlendFactor = 0.0f;
    int mModelBlend = 0;
    int mAntiAlias = 0;
    float mRenderPrecision = 0.0f;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
