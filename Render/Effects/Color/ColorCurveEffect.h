// "ZE_Color_Curve": five tone curves (master on red, green and blue after their own curve; red;
// green; blue; alpha alone), each a natural cubic spline through its anchors
// (ColorCurveSplineBuilder), sampled into a 256 x 5 table that one pass looks every channel up
// in; Curve Intensity (percent) mixes the result with the input, all four channels, unclamped.
//
// Table row r, texel k holds round(255 - y) of curve r's sample at level k (y measured from the
// top); a curve with fewer than two usable anchors leaves its row the identity. The table is
// built when the effect first draws and again whenever the curve value changes; the pass reads
// each texel at its centre. Without a colour-curve value there is no table and the effect draws
// nothing (its input passes).
//
// The colour studio drives a private instance through setParam.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ColorCurveProperty.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class KeyframeStream;

class ColorCurveEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Color_Curve";
    static constexpr int kTableWidth = 256;
    static constexpr int kTableRows = static_cast<int>(ColorCurveProperty::kSplineCount);
    using Table = std::array<uint8_t, kTableWidth * kTableRows>;

    struct Param {
        ColorCurveProperty::ArbData curve;
        // Percent.
        float intensity = 100.0f;
    };

    enum Parameter { kIntensity };
    static const ParameterTable<ColorCurveEffect>& Parameters();

    explicit ColorCurveEffect(RenderLayer* layer);
    // Copies the streams; the copy builds its own table.
    ColorCurveEffect(const ColorCurveEffect& other);
    ~ColorCurveEffect() override;

    // Replaces the curve's and the intensity's keyframes by the record's values.
    void setParam(const Param& param);
    // The levels of the table's rows for a curve: row r texel k is table[r * 256 + k].
    static void BuildTable(const ColorCurveProperty::ArbData& curve, Table& table);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void loadCurveTexture(int64_t ms);
    void setUniforms(GLShader& program, const GLTexture& input) override;
    void deleteTexture();

    std::shared_ptr<KeyframeStream> mCurveStream;
    float mIntensity = 1.0f;
    GLuint mCurveTexture = 0;
    // The curve the table was built from.
    ColorCurveProperty::ArbData mBuiltCurve;
};

}  // namespace Tolvane::Core
