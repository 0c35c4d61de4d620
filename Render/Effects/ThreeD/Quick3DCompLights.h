// The composition's lights for the Quick3D scene: collected once a frame from the light layers
// of the effect's composition (enabled and visible at the time, in layer order), sorted by kind
// and turned into world positions and directions; submit() writes them with the ambient colour
// into the scene program's light uniforms (at most kMaxLightsPerKind of each kind).
//
// Without a parallel, spot or point light the scene is fully lit: ambient (1, 1, 1), no lights.
//
// Drawing thread only; the layer pointers are valid for the frame they were read for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class GLShader;
class RenderLightLayer;

class Quick3DCompLights {
public:
    // Entries of each light array of the scene program.
    static constexpr int kMaxLightsPerKind = 4;

    struct LightData {
        RenderLightLayer* layer = nullptr;
        Vec3T<float> direction{0.0f, 0.0f, 0.0f};
        Vec3T<float> position{0.0f, 0.0f, 0.0f};
        float attenuationDist = 500.0f;
        int attenuationType = 0;
    };

    // The values one light writes into the program, worked out from its layer's current values.
    struct LightUniform {
        int lightType = 0;
        Vec3T<float> color{0.0f, 0.0f, 0.0f};
        float intensity = 0.0f;
        float outerCutoff = 0.0f;
        float cutoff = 0.0f;
        float castShadow = 0.0f;
        float shadowDarkness = 0.0f;
        float shadowDiffusion = 0.0f;
        Vec3T<float> direction{0.0f, 0.0f, 0.0f};
        Vec3T<float> position{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        float attenuationDist = 500.0f;
        int attenuationType = 0;
    };

    // Rebuilds the lights for the composition's light layers at the time t.
    void readLights(const std::vector<RenderLightLayer*>& layers, const TimeUnit& t);
    // Writes the ambient colour and the three lists into the program (nothing when it is null).
    void submit(const std::shared_ptr<GLShader>& program) const;
    // Writes one list under the prefix "pointLight", "parallelLight" or "spotLight".
    static void submit(const std::shared_ptr<GLShader>& program, const std::string& prefix,
                       const std::vector<const LightData*>& list);

    static LightUniform uniformFor(const LightData& light);
    // The soft shadow's sharpness for a layer's shadow diffusion u.
    static float shadowSharpness(float diffusion);

    const std::vector<LightData>& lights() const { return mLights; }
    const ColorT<float>& ambient() const { return mAmbient; }
    const std::vector<const LightData*>& pointLights() const { return mPointLights; }
    const std::vector<const LightData*>& spotLights() const { return mSpotLights; }
    const std::vector<const LightData*>& parallelLights() const { return mParallelLights; }

private:
    std::vector<LightData> mLights;
    ColorT<float> mAmbient{0.1f, 0.1f, 0.1f, 1.0f};
    std::vector<const LightData*> mPointLights;
    std::vector<const LightData*> mSpotLights;
    std::vector<const LightData*> mParallelLights;
};

}  // namespace Tolvane::Core
