// A light: After Effects' light parameters, evaluated per frame, for the effects that light 3D
// scenes. Its position and direction come from its world matrix; it aims from its position at
// its anchor point. The light type is the importer's number, stored unchanged (3 is ambient).
// Never composited.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterStreams.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

class NamedGroupStream;

class RenderLightLayer : public RenderLayer {
public:
    static constexpr int32_t kLightTypeAmbient = 3;
    // The rows of the light's parameter table, in the order of its options group's streams.
    enum Parameter {
        kIntensity,
        kColor,
        kConeAngle,
        kConeFeather,
        kFalloff,
        kRadius,
        kFalloffDistance,
        kCastsShadows,
        kShadowDarkness,
        kShadowDiffusion,
    };
    static const ParameterTable<RenderLightLayer>& Parameters();

    RenderLightLayer(RenderComp* comp, int32_t lightType);
    // Copies the layer, the light type and the streams; the current values start at the
    // defaults until the next prepareForFrame.
    RenderLightLayer(const RenderLightLayer& other);
    ~RenderLightLayer() override = default;

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // The layer reset, then the table's streams at the local time into the current values.
    void prepareForFrame(const TimeUnit& time) override;
    bool hasContent() const override { return false; }

    // Each sets the current value, removes the stream's keyframes and makes the value its
    // default.
    void setIntensity(float intensity);
    void setColor(const ColorT<float>& color);
    void setConeAngle(float degrees);
    void setConeFeather(float percent);
    void setFalloff(int falloff);
    void setRadius(float radius);
    void setFalloffDistance(float distance);
    void setCastsShadow(bool casts);
    void setShadowDarkness(float percent);
    void setShadowDiffusion(float diffusion);

    int32_t lightType() const { return mLightType; }
    float intensity() const { return mIntensity; }
    const ColorT<float>& color() const { return mColor; }
    float coneAngle() const { return mConeAngle; }
    float coneFeather() const { return mConeFeather; }
    int32_t falloff() const { return mFalloff; }
    float radius() const { return mRadius; }
    float falloffDistance() const { return mFalloffDistance; }
    bool castsShadows() const { return mCastsShadows; }
    float shadowDarkness() const { return mShadowDarkness; }
    float shadowDiffusion() const { return mShadowDiffusion; }
    const std::shared_ptr<NamedGroupStream>& lightOptionsGroup() const {
        return mLightOptionsGroup;
    }

private:
    void setNumber(Parameter row, double value);

    int32_t mLightType;
    float mIntensity = 100.0f;
    ColorT<float> mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mConeAngle = 90.0f;
    float mConeFeather = 50.0f;
    int32_t mFalloff = 1;
    float mRadius = 500.0f;
    float mFalloffDistance = 500.0f;
    bool mCastsShadows = false;
    float mShadowDarkness = 100.0f;
    float mShadowDiffusion = 0.0f;
    // The table's streams, filed in the options group.
    ParameterStreams mParameters;
    std::shared_ptr<NamedGroupStream> mLightOptionsGroup;
};

}  // namespace Tolvane::Core
