/*
 * Describes, samples and uploads the values of five levels curves and two clip switches. The same
 * flat row number, curve * kCurveValues + value, links the parameter list, the streams and the
 * nested loops, so their orders have to agree. Values go from the streams to mValues in
 * prepareForFrame and to the shader in setUniforms; setParam feeds the streams, at the start of
 * that path.
 */
#include "Render/Effects/Color/LevelsEffect.h"

#include <string>
#include <vector>

#include "Render/Effects/Color/LevelLimits.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_UnflippedVertex_glsl[];
extern const char Render_Effects_Color_LevelsFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<LevelsEffect> LevelsEffectHelper(LevelsEffect::kMatchName);

// The first key of each curve's rows, and the distance between curves.
constexpr int kFirstKey = 3;
// Each curve uses five keys and skips two: master has 3 to 7, red 10 to 14, and so on up to alpha
// with 31 to 35.
constexpr int kCurveKeyStep = 7;
constexpr int kClipBlackKey = 37;
constexpr int kClipWhiteKey = 38;
// The switches follow the 25 curve values, so their rows are 25 and 26; these are list positions,
// not keys.
constexpr size_t kClipBlackRow = LevelsEffect::kCurveCount * LevelsEffect::kCurveValues;
constexpr size_t kClipWhiteRow = kClipBlackRow + 1;

const char* const kCurvePrefixes[LevelsEffect::kCurveCount] = {"", "R ", "G ", "B ", "A "};
// The position here is the value's index within a curve. The neutral values, the uniform names,
// kGammaValue and the defaults in Param follow the same order and must change together.
const char* const kValueNames[LevelsEffect::kCurveValues] = {
    "Input Black", "Input White", "Input Gamma", "Output Black", "Output White"};
const double kNeutral[LevelsEffect::kCurveValues] = {0.0, 255.0, 1.0, 0.0, 255.0};
// Uniform names by curve and value.
const char* const kUniforms[LevelsEffect::kCurveCount][LevelsEffect::kCurveValues] = {
    {"inputBlack", "inputWhite", "gamma", "outputBlack", "outputWhite"},
    {"rInputBlack", "rInputWhite", "rGamma", "rOutputBlack", "rOutputWhite"},
    {"gInputBlack", "gInputWhite", "gGamma", "gOutputBlack", "gOutputWhite"},
    {"bInputBlack", "bInputWhite", "bGamma", "bOutputBlack", "bOutputWhite"},
    {"aInputBlack", "aInputWhite", "aGamma", "aOutputBlack", "aOutputWhite"},
};
constexpr size_t kGammaValue = 2;

ParameterDescription numberRow(int key, const std::string& name, double value) {
    return {key, name, ParameterKind::kNumber, PropertyValue(value, PropertyValue::kNumber),
            {},  {}};
}

}  // namespace

const std::vector<ParameterDescription>& LevelsEffect::Parameters() {
    static const std::vector<ParameterDescription> rows = [] {
        std::vector<ParameterDescription> list;
        for (size_t curve = 0; curve < kCurveCount; ++curve) {
            for (size_t value = 0; value < kCurveValues; ++value) {
                // For the green gamma, curve 2 and value 2, the key is 3 + 14 + 2 = 19 and the
                // name "G Input Gamma"; it lands in row 12.
                const int key =
                    kFirstKey + kCurveKeyStep * static_cast<int>(curve) + static_cast<int>(value);
                list.push_back(numberRow(
                    key, std::string(kCurvePrefixes[curve]) + kValueNames[value], kNeutral[value]));
            }
        }
        // Streams start with both clips on, while a default Param has them off, so passing Param{}
        // to setParam turns clipping off.
        list.push_back(
            {kClipBlackKey, "Clip Black", ParameterKind::kCheckbox, PropertyValue(true), {}, {}});
        list.push_back(
            {kClipWhiteKey, "Clip White", ParameterKind::kCheckbox, PropertyValue(true), {}, {}});
        return list;
    }();
    return rows;
}

LevelsEffect::LevelsEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_LevelsFragment_glsl,
                                  EffectPassNaming::kB, Render_Effects_Color_UnflippedVertex_glsl),
                       "source") {
    mParameters.create(Parameters(), *mStreamGroup);
}

// Writes constants into the streams and leaves mValues alone: values() and the uniforms show the
// new record after the next prepareForFrame has loaded it.
void LevelsEffect::setParam(const Param& param) {
    for (size_t curve = 0; curve < kCurveCount; ++curve) {
        for (size_t value = 0; value < kCurveValues; ++value) {
            mParameters.setConstant(curve * kCurveValues + value,
                                    PropertyValue(static_cast<double>(param.curves[curve][value]),
                                                  PropertyValue::kNumber));
        }
    }
    mParameters.setConstant(kClipBlackRow, PropertyValue(param.clipBlack));
    mParameters.setConstant(kClipWhiteRow, PropertyValue(param.clipWhite));
}

void LevelsEffect::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    const std::vector<ParameterDescription>& rows = Parameters();
    for (size_t curve = 0; curve < kCurveCount; ++curve) {
        for (size_t value = 0; value < kCurveValues; ++value) {
            // Must give the position at which Parameters() pushed this value, since it picks both
            // the stream and its description.
            const size_t row = curve * kCurveValues + value;
            mParameters.load(row, rows[row], ms, mValues.curves[curve][value]);
        }
    }
    mParameters.load(kClipBlackRow, rows[kClipBlackRow], ms, mValues.clipBlack);
    mParameters.load(kClipWhiteRow, rows[kClipWhiteRow], ms, mValues.clipWhite);
    RenderEffect::prepareForFrame(time);
}

void LevelsEffect::setUniforms(GLShader& program, const GLTexture&) {
    for (size_t curve = 0; curve < kCurveCount; ++curve) {
        for (size_t value = 0; value < kCurveValues; ++value) {
            float v = mValues.curves[curve][value];
            // The negated test also catches NaN. The limit applies to the local copy, so values()
            // still reports the gamma as loaded; a gamma of 0 reaches the shader as 0.001.
            if (value == kGammaValue && !(v >= kMinLevelGamma)) {
                mLimited.warn("ZE_Levels: a gamma at or below 0 is limited to %g",
                              static_cast<double>(kMinLevelGamma));
                v = kMinLevelGamma;
            }
            program.setUniform1f(kUniforms[curve][value], v);
        }
    }
    // OpenGL has no uniform call for booleans, so the switches are sent as the integers 1 and 0.
    program.setUniform1i("clipBlack", mValues.clipBlack ? 1 : 0);
    program.setUniform1i("clipWhite", mValues.clipWhite ? 1 : 0);
}

}  // namespace Tolvane::Core
