/*
 * Turns the light layers of a composition into shader uniforms in two stages. readLights() runs
 * first: it keeps the usable layers in mLights, derives a world position and direction for each,
 * then sorts pointers to them into the three kind lists and sums ambient lights into mAmbient.
 * submit() later writes those lists through uniformFor(), which asks the layer again for its
 * colour, cone and shadow values. The layers must therefore still exist when submit() runs, and
 * mLights must not change between the two calls.
 */
#include "Render/Effects/ThreeD/Quick3DCompLights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Render/Effects/ThreeD/Quick3DUniformName.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/Layers/RenderLightLayer.h"

namespace Tolvane::Core {

namespace {

// These match the values of RenderLightLayer::lightType(); the ambient kind comes from the layer
// class itself. A type that matches none of the four stays in mLights but reaches no kind list.
constexpr int kParallel = 0;
constexpr int kSpot = 1;
constexpr int kPoint = 2;
constexpr float kDefaultAmbient = 0.1f;

}  // namespace

void Quick3DCompLights::readLights(const std::vector<RenderLightLayer*>& layers,
                                   const TimeUnit& t) {
    mLights.clear();
    mPointLights.clear();
    mSpotLights.clear();
    mParallelLights.clear();
    // The default ambient holds until the first ambient light is met; that light replaces it
    // instead of adding to it.
    mAmbient = ColorT<float>(kDefaultAmbient, kDefaultAmbient, kDefaultAmbient, 1.0f);
    for (RenderLightLayer* layer : layers) {
        if (layer == nullptr || !layer->enabled() || !layer->visibleAt(t)) continue;
        LightData light;
        light.layer = layer;
        mLights.push_back(light);
    }
    bool ambientSeen = false;
    for (LightData& light : mLights) {
        RenderLightLayer* layer = light.layer;
        // The layer is prepared for t before its transform, colour or intensity is read.
        layer->prepareForFrame(t);
        const Mat4T<float> m = layer->getWorldTransform3d(t);
        // Column 3 of the world matrix is the translation and column 2 the image of the z axis.
        light.position = Vec3T<float>(m.at(0, 3), m.at(1, 3), m.at(2, 3));
        // The world image of (0, 0, -1, 0).
        Vec3T<float> direction(-m.at(0, 2), -m.at(1, 2), -m.at(2, 2));
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                       direction.z * direction.z);
        // A transform that flattens z to nothing leaves the direction at zero; dividing by that
        // length would spread NaN into the shader.
        if (length > 0.0f) {
            direction =
                Vec3T<float>(direction.x / length, direction.y / length, direction.z / length);
        }
        light.direction = direction;
    }
    // The kind lists point into mLights, which no longer grows.
    for (const LightData& light : mLights) {
        switch (light.layer->lightType()) {
            case kParallel:
                mParallelLights.push_back(&light);
                break;
            case kSpot:
                mSpotLights.push_back(&light);
                break;
            case kPoint:
                mPointLights.push_back(&light);
                break;
            // Ambient lights add up without a clamp. White at intensity 50 plus pure red at 25
            // gives (0.75, 0.5, 0.5).
            case RenderLightLayer::kLightTypeAmbient: {
                if (!ambientSeen) mAmbient = ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f);
                ambientSeen = true;
                const float k = light.layer->intensity() / 100.0f;
                const ColorT<float>& c = light.layer->color();
                mAmbient.r += k * c.r;
                mAmbient.g += k * c.g;
                mAmbient.b += k * c.b;
                break;
            }
            default:
                break;
        }
    }
}

float Quick3DCompLights::shadowSharpness(float diffusion) {
    if (diffusion < 20.0f) return 200.0f - 10.0f * diffusion;
    return std::max(20.0f - 0.5f * std::sqrt(diffusion - 20.0f), 0.1f);
}

Quick3DCompLights::LightUniform Quick3DCompLights::uniformFor(const LightData& light) {
    LightUniform u;
    u.direction = light.direction;
    u.position = light.position;
    u.attenuationDist = light.attenuationDist;
    u.attenuationType = light.attenuationType;
    const RenderLightLayer* layer = light.layer;
    if (layer == nullptr) return u;
    u.lightType = layer->lightType();
    u.color = Vec3T<float>(layer->color().r, layer->color().g, layer->color().b);
    // Intensity is a percentage whose sign is dropped here, so -50 gives 0.5; the ambient sum in
    // readLights() keeps the sign.
    u.intensity = std::fabs(layer->intensity() / 100.0f);
    const double angle = layer->coneAngle();
    // Both cutoffs are cosines of half angles. A cone of 90 degrees with feather 50 gives an outer
    // cutoff of cos 45 = 0.707 and an inner one of cos 22.5 = 0.924; feather 100 shrinks the inner
    // cone to nothing, cutoff 1.
    u.outerCutoff = static_cast<float>(std::cos(angle * 0.5 * 0.01745329238474369));
    u.cutoff = std::cos(static_cast<float>(angle) * (1.0f - layer->coneFeather() / 100.0f) * 0.5f *
                        0.017453292f);
    u.castShadow = layer->castsShadows() ? 1.0f : 0.0f;
    u.shadowDarkness = layer->shadowDarkness() / 100.0f;
    u.shadowDiffusion = shadowSharpness(layer->shadowDiffusion());
    u.radius = layer->radius();
    return u;
}

void Quick3DCompLights::submit(const std::shared_ptr<GLShader>& program) const {
    if (!program) return;
    // Ambient lights do not count here: a composition with nothing but ambient lights is drawn at
    // full white and mAmbient goes unused. The counts are still written, as a program keeps its
    // uniform values from earlier draws.
    if (mPointLights.empty() && mSpotLights.empty() && mParallelLights.empty()) {
        program->setUniform3f("ambient", 1.0f, 1.0f, 1.0f);
        program->setUniform1i("pointLightCount", 0);
        program->setUniform1i("parallelLightCount", 0);
        program->setUniform1i("spotLightCount", 0);
        return;
    }
    program->setUniform3f("ambient", mAmbient.r, mAmbient.g, mAmbient.b);
    submit(program, "pointLight", mPointLights);
    submit(program, "parallelLight", mParallelLights);
    submit(program, "spotLight", mSpotLights);
}

void Quick3DCompLights::submit(const std::shared_ptr<GLShader>& program, const std::string& prefix,
                               const std::vector<const LightData*>& list) {
    if (!program) return;
    // Lights past the limit are dropped in layer order, so the first ones in the list win.
    const int n = std::min(static_cast<int>(list.size()), kMaxLightsPerKind);
    Quick3DUniformName name;
    name.setPrefix(prefix, "Count");
    program->setUniform1i(name(""), n);
    for (int i = 0; i < n; ++i) {
        const LightUniform u = uniformFor(*list[static_cast<size_t>(i)]);
        char entry[16];
        // With i below kMaxLightsPerKind the text stays far shorter than the buffer; the third
        // point light gets the entry "s[2].".
        std::snprintf(entry, sizeof entry, "s[%d].", i);
        name.setPrefix(prefix, entry);
        program->setUniform1i(name("lightType"), u.lightType);
        program->setUniform3f(name("color"), u.color);
        program->setUniform1f(name("intensity"), u.intensity);
        program->setUniform1f(name("outerCutoff"), u.outerCutoff);
        program->setUniform1f(name("cutoff"), u.cutoff);
        program->setUniform1f(name("castShadow"), u.castShadow);
        program->setUniform1f(name("shadowDarkness"), u.shadowDarkness);
        program->setUniform1f(name("shadowDiffusion"), u.shadowDiffusion);
        program->setUniform3f(name("direction"), u.direction);
        program->setUniform3f(name("position"), u.position);
        program->setUniform1f(name("radius"), u.radius);
        program->setUniform1f(name("attenuationDist"), u.attenuationDist);
        program->setUniform1i(name("attenuationType"), u.attenuationType);
    }
}

}  // namespace Tolvane::Core
