// One of the two models of "ZE_Quick3D": its parameters for the frame, its transform (with an
// optional link to another layer's world transform), its bound box in model space (the box the
// scene program's ray test limits the march to, enlarged for bending) and its uniforms
// `model1` / `model2`. `dirty` tells the scene program that a choice that shapes the program
// text changed (material, model type, hole, bend switch, bend axis, decay switch).
//
// Model types: 0 none, 1 extruded layer, 2 plane, 3 sphere, 4 box, 5 cylinder, 6 torus,
// 7 pyramid, 8 triangular prism. A type reads only its own shape parameters; the others keep
// what they held. A scale of 0 on an axis makes the model matrix singular: its inverse is then
// the identity for that frame (no NaN reaches the program).
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class GLShader;
class RenderLayer;
class Quick3DModelLayerData;
namespace Quick3DParameter {
class Reader;
}

// Bent space: the point p mapped by a bend of curvature r.x and plane rotation r.y (degrees);
// r.z is not used. The scene program applies the same mapping (plus the twist) per step.
Vec3T<float> opCurveSpace(const Vec3T<float>& p, const Vec3T<float>& r);

class Quick3DGeometryData {
public:
    enum Type { kNone = 0, kLayer = 1, kPlane, kSphere, kBox, kCylinder, kTorus, kPyramid, kPrism };
    // Every bound range is widened by this on both sides.
    static constexpr float kBoundPadding = 3.0f;
    // Added to the largest bevel extent (maxBevelSize).
    static constexpr float kBevelPadding = 5.0f;

    // Samples model `index` (0 or 1) at the reader's time; layer: the effect's layer.
    void read(const Quick3DParameter::Reader& parameters, int index, RenderLayer* layer);
    // The link transform at the parent time: the linked layer's world transform, else identity.
    void readTransform(const TimeUnit& parentTime);
    // The largest bevel extent plus kBevelPadding.
    float maxBevelSize() const;
    // Model matrix = link . T(translate) R(rotate X, Y, Z) S(scale) . T(offset, 0).
    void updateTransform(const Vec2T<float>& offset);
    void updateBounds(const Quick3DModelLayerData* modelLayer);
    bool empty(const Quick3DModelLayerData* modelLayer) const;
    // The model's uniforms under "model<index + 1>"; a layer model binds its height map on unit.
    void submit(GLShader& program, int index, int unit,
                const Quick3DModelLayerData* modelLayer) const;
    static void submitEmpty(GLShader& program, int index);

    bool dirty = true;
    int32_t materialIndex = 0;
    int32_t modelType = 0;
    int32_t modelLayerIndex = 0;
    Vec3T<float> minBounds;  // minimum x, maximum y, maximum z
    Vec3T<float> maxBounds;  // maximum x, minimum y, minimum z
    float extrudeDepth = 40.0f;
    bool holeEnabled = false;
    float holeThickness = 0.0f;
    float faceHeight = 0.0f;
    float faceGamma = 1.0f;
    int32_t frontBevelType = 0;
    float frontBevelRadius = 0.0f;
    int32_t backBevelType = 0;
    float backBevelRadius = 0.0f;
    float radius = 40.0f, width = 40.0f, height = 40.0f, depth = 40.0f;
    float thickness = 5.0f;
    bool bendEnabled = false;
    bool decayEnabled = false;
    int32_t bendAxis = 0;
    float bendRadius = 0.0f, bendRotation = 0.0f, twistAngle = 0.0f;
    int32_t decayLevel = 0;
    float decayRange = 0.0f, decayValue = 0.0f, decaySeed = 0.0f;
    std::string linkLayerId;
    RenderLayer* parentLayer = nullptr;
    Vec3T<float> translate;
    Vec3T<float> rotate;
    Vec3T<float> scale;
    Mat4T<float> modelMatrix;
    Mat4T<float> inverseModelMatrix;
    Mat4T<float> linkTransform;

private:
    void bendBounds();
};

}  // namespace Tolvane::Core
