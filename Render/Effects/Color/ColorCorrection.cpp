/*
 * Applies a basic colour correction in one shader pass and skips the pass when the settings are
 * neutral. Settings enter as constants through setParam or as stream values, prepareForFrame loads
 * them into the members, and drawSelf compares those members with a default Param before drawing.
 * setUniforms then converts the user-facing numbers to shader units.
 */
#include "Render/Effects/Color/ColorCorrection.h"

#include <algorithm>
#include <string>

#include "Render/Foundation/ZeSeconds.h"

// Declared outside the namespace because the arrays are global: inside Tolvane::Core these lines
// would name different objects and fail to link.
extern const char Render_Effects_Color_ColorSpace_glsl[];
extern const char Render_Effects_Color_ColorCorrectionFragment_glsl[];

namespace Tolvane::Core {

namespace {

// The largest white-balance factor of a channel: a picked white darker than a third (or black)
// gives this.
constexpr double kMaxWhiteBalance = 3.0;
// Shader units of the record's numbers.
constexpr float kTemperatureUnit = 0.005f;
// Exposure 50 becomes 1, one doubling of the light.
constexpr float kExposureUnit = 0.02f;
constexpr float kContrastUnit = 0.0025f;

// A white of 0.5 gives 2; one of 0.25 gives 4, cut to 3. A channel of 0 divides to infinity, which
// the minimum also cuts to 3.
float whiteBalance(float channel) {
    return static_cast<float>(std::min(1.0 / static_cast<double>(channel), kMaxWhiteBalance));
}

}  // namespace

bool ColorCorrection::Param::operator==(const Param& other) const {
    return color.equal(other.color) && temperature == other.temperature &&
           exposure == other.exposure && contrast == other.contrast && strength == other.strength;
}

const ParameterTable<ColorCorrection>& ColorCorrection::Parameters() {
    using Row = ParameterTable<ColorCorrection>::Row;
    // Rows stand in the order of enum Parameter, which setParam uses to address them, so the two
    // have to change together.
    static const ParameterTable<ColorCorrection> table({
        Row::Color("ZE_Color_Correction-001", "Color", &ColorCorrection::mColor,
                   ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Number("ZE_Color_Correction-002", "Temperature", &ColorCorrection::mTemperature, 0.0),
        Row::Number("ZE_Color_Correction-003", "Exposure", &ColorCorrection::mExposure, 0.0),
        Row::Number("ZE_Color_Correction-004", "Contrast", &ColorCorrection::mContrast, 0.0),
        Row::Number("ZE_Color_Correction-005", "Strength", &ColorCorrection::mStrength, 100.0),
    });
    return table;
}

ColorCorrection::ColorCorrection(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName,
                                  std::string(Render_Effects_Color_ColorSpace_glsl) +
                                      Render_Effects_Color_ColorCorrectionFragment_glsl,
                                  EffectPassNaming::kB),
                       "source") {
    Parameters().create(*mStreamGroup, mParameters);
}

// The value members are not copied: they start neutral, so the copy draws nothing until
// prepareForFrame has loaded its values.
ColorCorrection::ColorCorrection(const ColorCorrection& other) : SinglePassEffect(other) {}

void ColorCorrection::setParam(const Param& param) {
    mParameters.setConstant(kColor, PropertyValue(param.color));
    // numbers and rows are paired by index, and the loop bound of 4 is their common length. The
    // members, and so param(), keep the old values until the next prepareForFrame.
    const float numbers[] = {param.temperature, param.exposure, param.contrast, param.strength};
    const Parameter rows[] = {kTemperature, kExposure, kContrast, kStrength};
    for (size_t i = 0; i < 4; ++i) {
        mParameters.setConstant(
            rows[i], PropertyValue(static_cast<double>(numbers[i]), PropertyValue::kNumber));
    }
}

void ColorCorrection::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

bool ColorCorrection::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    // The whole record has to be neutral: a strength of 50 with the rest at default still runs the
    // pass.
    if (!input || param() == Param()) return false;
    return SinglePassEffect::drawSelf(input, time);
}

void ColorCorrection::setUniforms(GLShader& program, const GLTexture&) {
    program.setUniform1f("rParam", whiteBalance(mColor.r));
    program.setUniform1f("gParam", whiteBalance(mColor.g));
    program.setUniform1f("bParam", whiteBalance(mColor.b));
    program.setUniform1f("temperature", mTemperature * kTemperatureUnit);
    program.setUniform1f("exposure", mExposure * kExposureUnit);
    program.setUniform1f("contrast", mContrast * kContrastUnit);
    program.setUniform1f("basicStrength", mStrength / 100.0f);
}

}  // namespace Tolvane::Core
