// "ZE_Fill": paints the layer with a solid colour, a linear gradient, a radial gradient with a
// movable focal point or a sweep gradient of up to 11 colour stops, keeps the layer's alpha as
// the fill's coverage and combines the fill with the layer's picture by one of six blend modes
// (normal, multiply, add, screen, overlay, replace). The effect builds and owns its one program,
// assembled for the fill type and the blend mode; it outlives unprepare and is rebuilt only
// when one of the two changes.
//
// Colour stops are read for the gradient kinds only: Color Stop Amount + 1 of them (at most
// kMaxStops, the stop parameter sets and the program's arrays), each with its colour, opacity
// and position; stops at equal positions collapse into one with the colour of the last. Points
// and the radius are layer pixels, shifted by the layer's extension offset and converted by the
// resolution ratio. A Fill Type outside 1..4 or a Blend Mode outside 1..6 has no program: the
// input passes, with one log line.
//
// Drawing thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class ZEFill : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Fill";
    // Colour stops: the stop parameter sets and the entries of the program's arrays.
    static constexpr int kMaxStops = 11;

    enum Parameter {
        kFillType,
        kSolidColor,
        kGradientStart,
        kGradientEnd,
        kRadialRadius,
        kRadialCenter,
        kFocalOffsetAngle,
        kFocalOffsetDistance,
        kSweepCenter,
        kBlendMode,
        kColorStopAmount,
    };
    // Gradient kinds (Fill Type - 1) and blend modes (Blend Mode - 1).
    enum Kind { kSolid, kLinear, kRadial, kSweep };
    enum Blend { kNormal, kMultiply, kAdd, kScreen, kOverlay, kReplace };
    static const ParameterTable<ZEFill>& Parameters();

    // The fragment program of a kind and blend mode; empty when either names nothing.
    static std::string fragmentSource(int kind, int blend);

    explicit ZEFill(RenderLayer* layer);
    ZEFill(const ZEFill& other);
    ~ZEFill() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;

    // Adds a stop; one at a position already held replaces that stop's colour.
    void insertColorRecord(float position, const ColorT<float>& color);
    void clearColorRecords() { mStopCount = 0; }
    // The stops in ascending position.
    int stopCount() const { return mStopCount; }
    float stopPosition(int i) const { return mStopPositions[static_cast<size_t>(i)]; }
    ColorT<float> stopColor(int i) const;

    int kind() const { return mKind; }
    int blendMode() const { return mBlend; }
    // The program, built at the first draw; null before and after a change of kind or blend.
    GLShader* program() const { return mProgram.get(); }

private:
    // Builds the program when there is none and the kind and blend name one.
    void buildShader();
    void readStops(int64_t ms);
    void setUniforms(GLShader& shader, const Vec2i& canvas);

    EffectPass mPass;
    std::shared_ptr<GLShader> mProgram;
    ParameterStreams mStopStreams;
    EffectValueLog mKindLog;
    EffectValueLog mBlendLog;
    EffectValueLog mStopLog;
    int mKind = kSolid;
    int mBlend = kNormal;
    Vec2T<float> mExtent;
    Vec2T<float> mComplexPoint;
    float mRadius = 0.0f;

    // Stops in ascending position: four colour floats and a position each.
    int mStopCount = 0;
    std::array<float, 4 * kMaxStops> mStopColors{};
    std::array<float, kMaxStops> mStopPositions{};

    // The parameters of the frame, as the template stores them.
    int32_t mFillTypeValue = 1;
    ColorT<float> mSolidColor;
    Vec2T<float> mGradientStart;
    Vec2T<float> mGradientEnd;
    float mRadialRadius = 0.0f;
    Vec2T<float> mRadialCenter;
    float mFocalOffsetAngle = 0.0f;
    float mFocalOffsetDistance = 0.0f;
    Vec2T<float> mSweepCenter;
    int32_t mBlendModeValue = 1;
    float mColorStopAmount = -1.0f;
};

}  // namespace Tolvane::Core
