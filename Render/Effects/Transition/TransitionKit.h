// "ZE_Transition_Kit": turns the layer's picture (the previous picture, the effect's input) into
// the picture of another layer of the composition (the next picture, the Target Layer) in one
// pass. Both pictures are placed by an animated 2D transform each (offset, scale and rotation
// about the Center, each channel on its own progress curve and with a wiggle read from the
// digits of pi), bent by a radial lens distortion with chromatic aberration, graded (tint, hue,
// saturation, brightness, contrast: strongest at mid-transition) and cross-faded by the progress.
//
// The motion is worked out on the CPU (TransitionKitMotion.cpp): ActionProgress gives a channel's
// progress curve, GetDstValueForIndex / GetResultForFrame the wiggle, Motion the inverse
// placement handed to the program. Layer Mode 0 (stored 1) clips each picture to its own tile;
// any other value repeats (1) or mirrors (2) the pictures, a program of its own.
//
// Center is divided by the reference size (the authored size the template gives, else the
// layer's own size; one with a zero side counts as none) so that a template made at one size
// renders alike at another. A target that is no picture layer or has no picture is transparent
// black. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class TransitionKit : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Transition_Kit";
    // A mode parameter as loaded: 0 the there-and-back curve, anything else one way.
    using ActionMode = int32_t;
    // The wiggle table: "3" and the first 10,020 decimals of pi, as ASCII digits.
    static constexpr int kPiDigitCount = 10021;
    static const char kPiDigits[kPiDigitCount + 1];
    // The most components one wiggle call gives (x and y).
    static constexpr int kMaxWiggleComponents = 2;

    enum Parameter {
        kTargetLayer,
        kLayerMode,
        kProgress,
        kCenter,
        kOffsetX,
        kOffsetY,
        kOffsetMode,
        kScaleX,
        kScaleY,
        kScaleMode,
        kRotation,
        kRotationMode,
        kWigglePosition,
        kWiggleRotation,
        kWiggleScale,
        kWiggleFrequency,
        kUniformWiggle,
        kDistortionScale,
        kChromaticAberrationScale,
        kDistortionMode,
        kTintColor,
        kTintStrength,
        kHue,
        kSaturation,
        kBrightness,
        kContrast,
    };
    static const ParameterTable<TransitionKit>& Parameters();

    // The channel's progress at x: x for a one-way mode, 1 - |1 - 2x| for the there-and-back one.
    static float ActionProgress(float x, ActionMode mode);
    // The wiggle values of key k: count values in [-amplitude, amplitude), read from six digits
    // of pi at an offset given by the sine of k * count + i degrees (at most kMaxWiggleComponents).
    static void GetDstValueForIndex(unsigned int index, float* values, int count, float amplitude);
    // The wiggle at a time: the keys around time x frequency mixed linearly.
    static void GetResultForFrame(float time, float* values, int count, float amplitude,
                                  float frequency);

    // What the motion of one frame is worked out from: the loaded values (Center and Wiggle
    // Position already relative to the reference size) and the layer's size record in layer
    // pixels.
    struct MotionInput {
        float progress = 0.0f;
        Vec2T<float> center;
        float offsetX = 0.0f, offsetY = 0.0f;
        ActionMode offsetMode = -1;
        float scaleX = 0.0f, scaleY = 0.0f;
        ActionMode scaleMode = -1;
        float rotation = 0.0f;
        ActionMode rotationMode = -1;
        float wigglePosition = 0.0f, wiggleRotation = 0.0f, wiggleScale = 0.0f;
        float wiggleFrequency = 0.0f;
        bool uniformWiggle = false;
        Vec2i grownSize;
        Vec2i layerSize;
        Vec2T<float> offset;
        float resolutionRatio = 1.0f;
    };
    struct Motion {
        // Maps an output pixel (top-left origin, y down) to the source pixel to sample.
        AffineT<float> inverse;
        Vec2T<float> wigglePosition;
        Vec2T<float> wiggleScale;
        float wiggleRotation = 0.0f;
    };
    // The placement of the previous picture (direction 1) or the next (any other) at time
    // seconds (the layer's local time) on a draw of viewport pixels.
    static Motion MakeMotion(const MotionInput& input, float seconds, float direction,
                             const Vec2T<float>& viewport);

    explicit TransitionKit(RenderLayer* layer);
    TransitionKit(const TransitionKit& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // The transform of the current frame for direction 1 or -1; also stores the wiggle.
    AffineT<float>& makeTransform(const TimeUnit& time, float direction,
                                  const Vec2T<float>& viewport, AffineT<float>& out);

private:
    MotionInput motionInput() const;

    std::string mTargetLayer;
    int32_t mLayerMode = 0;
    float mProgress = 0.0f;
    Vec2T<float> mCenter;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    int32_t mOffsetMode = 0;
    float mScaleX = 0.0f;
    float mScaleY = 0.0f;
    int32_t mScaleMode = 0;
    float mRotation = 0.0f;
    int32_t mRotationMode = 0;
    float mWigglePosition = 0.0f;
    float mWiggleRotation = 0.0f;
    float mWiggleScale = 0.0f;
    float mWiggleFrequency = 0.0f;
    bool mUniformWiggle = false;
    float mDistortionScale = 0.0f;
    float mChromaticAberrationScale = 0.0f;
    int32_t mDistortionMode = 0;
    ColorT<float> mTintColor = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    float mTintStrength = 0.0f;
    float mHue = 0.0f;
    float mSaturation = 0.0f;
    float mBrightness = 0.0f;
    float mContrast = 0.0f;
    // The wiggle of the last transform made.
    Vec2T<float> mWigglePositionResult;
    Vec2T<float> mWiggleScaleResult;
    float mWiggleRotationResult = 0.0f;
    EffectPass mClipPass;
    EffectPass mTilePass;
    EffectWarning mModeWarning;
};

}  // namespace Tolvane::Core
