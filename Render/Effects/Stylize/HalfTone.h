// "ZE_Half_Tone": a halftone screen. The picture becomes a grid of round dots of Shape Size
// cells, turned by Rotation about Shape Center (a corner of the grid); each dot's radius, up to
// 0.6 of a cell, follows the darkness (or the lightness, inverted) at the dot's centre, measured
// by luminance or one channel (Affect Type 1 to 4, other values held to that range with one log
// line). Affect Range is the share of the weight range that gives dots. Dots take the
// foreground colour; between them the background colour, or transparency.
//
// Shape Size and Shape Center are layer pixels, converted by the resolution ratio. A size of 0
// or less has no grid: the input passes, with one log line.
//
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class HalfTone : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Half_Tone";
    enum Parameter {
        kShapeSize,
        kRotation,
        kShapeCenter,
        kForeground,
        kBackground,
        kTransparentBackground,
        kAffectType,
        kAffectRange,
        kInvertAffect,
    };
    // Affect Type, 0-based: luminance, red, green, blue.
    static constexpr int kAffectTypes = 4;
    static const ParameterTable<HalfTone>& Parameters();

    explicit HalfTone(RenderLayer* layer);
    HalfTone(const HalfTone& other);
    ~HalfTone() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    // The Affect Type drawn with, 0-based and held to the four kinds.
    int affectType() const { return mAffectTypeIndex; }

private:
    EffectPass mPass;
    EffectValueLog mAffectLog;
    EffectValueLog mSizeLog;
    int mAffectTypeIndex = 0;

    // The parameters of the frame.
    float mShapeSize = 25.0f;
    float mRotation = 0.0f;
    Vec2T<float> mShapeCenter;
    ColorT<float> mForeground = ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f);
    ColorT<float> mBackground = ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    bool mTransparentBackground = false;
    int32_t mAffectType = 1;
    float mAffectRange = 1.0f;
    bool mInvertAffect = false;
};

}  // namespace Tolvane::Core
