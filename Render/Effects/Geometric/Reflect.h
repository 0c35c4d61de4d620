// "VIDEOCOPILOT VCReflect": a floor reflection. The layer's picture is mirrored across a floor
// line (ReflectGeometry), optionally sheared along it, faded with the distance from the line,
// tinted, made more transparent and optionally blurred more and more with the distance; the layer
// picture is then drawn again on top: cut at the floor line (blend style 1), whole and blended
// (2), or not at all (3). The layer's texture grows to the box that holds the mirror image and
// the blur margin; the offset is replaced, not added to.
//
// Values are used as stored: no percent conversion when loaded, the two menus 1-based. The
// geometry is recomputed only when a value or the layer's size record changed. Drawing thread
// only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Effects/Geometric/PixelProjection.h"
#include "Render/Effects/Geometric/ReflectGeometry.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class Reflect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "VIDEOCOPILOT VCReflect";
    enum BlurType { kBlurOneSided = 1, kBlurTwoPasses = 2 };
    enum BlendStyle { kBlendCut = 1, kBlendWhole = 2, kBlendReflectionOnly = 3 };
    enum Parameter {
        kFloorPosition,
        kAngle,
        kDistance,
        kFalloff,
        kSkew,
        kTint,
        kOpacity,
        kBlurType,
        kBlurAmount,
        kBlurOffset,
        kBlurFalloff,
        kBlendStyle,
    };
    static const ParameterTable<Reflect>& Parameters();

    explicit Reflect(RenderLayer* layer);
    // Copies the streams and the loaded values; geometry, buffer and programs are made anew.
    Reflect(const Reflect& other);
    ~Reflect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) override;

    // Each makes its value the default of its stream; keyframes stay.
    void setFloorPosition(const Vec2T<float>& position);
    void setAngle(float degrees);
    void setDistance(float percent);
    void setFalloff(float falloff);
    void setSkew(float degrees);
    void setTintColor(const ColorT<float>& tint);
    void setAlpha(float percent);
    void setBlurType(BlurType type);
    void setBlurAmount(float percent);
    void setBlurOffset(float percent);
    void setBlurFalloff(float falloff);
    void setBlendStyle(BlendStyle style);

    const ReflectGeometry& geometry() const { return mGeometry; }

private:
    struct Values {
        Vec2T<float> floor;
        float angle, distance, falloff, skew;
        ColorT<float> tint;
        float opacity;
        int32_t blurType;
        float blurAmount, blurOffset, blurFalloff;
        int32_t blendStyle;
    };
    Values values() const;
    void setNumber(Parameter row, double value);
    void computeVertex(const LayerSizeExtendData& data, const Vec2T<float>& offsetBefore);
    bool blurOn() const;
    void drawQuad(GLShader& shader, const std::vector<float>& quad);

    Vec2T<float> mFloor;
    float mAngle = 0.0f;
    float mDistance = 100.0f;
    float mFalloff = 0.5f;
    float mSkew = 0.0f;
    ColorT<float> mTint = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    float mOpacity = 100.0f;
    int32_t mBlurType = kBlurOneSided;
    float mBlurAmount = 0.0f;
    float mBlurOffset = 0.0f;
    float mBlurFalloff = 0.0f;
    int32_t mBlendStyle = kBlendCut;

    bool mChanged = true;
    // The record the geometry was computed from.
    Vec2T<float> mCachedOffset;
    Vec2i mCachedInput;
    Vec2i mCachedLayer;
    ReflectGeometry mGeometry;
    GLuint mBuffer = 0;
    PixelProjection mProjection;
    EffectPass mReflectPass;
    EffectPass mBlurPass;
    EffectPass mOriginPass;
    LayerGrowth mGrowth;
};

}  // namespace Tolvane::Core
