// "ZE_Neon": concentric glowing strokes along the outline of the layer's picture, outside it
// (outer neon) or inside it (inner neon). A distance field of the picture (DistanceField, at the
// Quality's downsample) gives every pixel its distance to the outline; one pass then draws
// Stroke Count bands spread from Start Distance to End Distance, each Stroke Width wide with a
// hot core and a glow of Glow Size on both sides, coloured from up to eight colours (cycle,
// random or gradient) and revealed one by one by Visibility (first, last or random first).
// Composite draws the strokes alone or adds them over the layer. The layer does not grow: the
// strokes stop at the edge of its texture.
//
// Limits: Stroke Count 1..kMaxStrokeCount, Color Count 1..8, End Distance at least
// kMinEndDistance (everything is measured in its units), Start Distance at most End Distance,
// every distance, width and size within +-kMaxEffectSize (one log line).
// The field needs half-float targets: without them the effect draws nothing (one log line) and
// the layer passes. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class DistanceField;

class NeonEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Neon";
    // The most strokes one draw evaluates (the stroke loop's bound).
    static constexpr int kMaxStrokeCount = 64;
    static constexpr int kMaxColorCount = 8;
    // The smallest End Distance, in layer pixels: the unit of every length of the strokes.
    static constexpr float kMinEndDistance = 1.0f;
    enum Parameter {
        kNeonType,
        kStrokeCount,
        kStartDistance,
        kEndDistance,
        kStrokeWidth,
        kDirection,
        kVisibility,
        kVisibilitySeed,
        kColorType,
        kColorCount,
        kColor1,
        kRandomSeed = kColor1 + kMaxColorCount,
        kGlowSize,
        kGlowOpacity,
        kGlowRandom,
        kGlowRandomSeed,
        kSmooth,
        kComposite,
        kQuality,
    };
    static const ParameterTable<NeonEffect>& Parameters();

    explicit NeonEffect(RenderLayer* layer);
    NeonEffect(const NeonEffect& other);
    ~NeonEffect() override;

    // The flood pass count for a reach in layer pixels at a downsample factor.
    static int calculateJFAIteration(int distance, int downsample);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    static constexpr ColorT<float> kWhite = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);

    int32_t mNeonType = 1;
    int32_t mStrokeCount = 3;
    float mStartDistance = 1.0f;
    float mEndDistance = 100.0f;
    float mStrokeWidth = 10.0f;
    int32_t mDirection = 0;
    float mVisibility = 1.0f;
    int32_t mVisibilitySeed = 0;
    int32_t mColorType = 0;
    int32_t mColorCount = 3;
    ColorT<float> mColor1 = kWhite;
    ColorT<float> mColor2 = kWhite;
    ColorT<float> mColor3 = kWhite;
    ColorT<float> mColor4 = kWhite;
    ColorT<float> mColor5 = kWhite;
    ColorT<float> mColor6 = kWhite;
    ColorT<float> mColor7 = kWhite;
    ColorT<float> mColor8 = kWhite;
    int32_t mRandomSeed = 0;
    float mGlowSize = 50.0f;
    float mGlowOpacity = 0.3f;
    float mGlowRandom = 0.0f;
    int32_t mGlowRandomSeed = 0;
    float mSmooth = 2.0f;
    int32_t mComposite = 0;
    int32_t mQuality = 3;

    EffectPass mPass;
    std::unique_ptr<DistanceField> mField;
    bool mUnsupportedLogged = false;
    // A size beyond kMaxEffectSize (EffectSizeLimit).
    EffectWarning mSizeWarning;
};

}  // namespace Tolvane::Core
