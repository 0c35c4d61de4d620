/*
 * Shifts hue, saturation and lightness for a master group and six colour groups, with an optional
 * colorize setting, in a single shader pass. The streams and mValues hold degrees and percent;
 * setUniforms alone converts them to turns and factors. prepareForFrame must therefore fill
 * mValues before the uniforms are set. An owner can drive the effect with setParam, which replaces
 * the streams' contents by constants that prepareForFrame then reads as usual.
 */
#include "Render/Effects/Color/ColorizeEffect.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Render/Effects/Color/ArbitraryStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

// The constructor joins the two sources in this order, so that the second can use what the first
// declares.
extern const char Render_Effects_Color_ColorSpace_glsl[];
extern const char Render_Effects_Color_ColorizeFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ColorizeEffect> ColorizeEffectHelper(ColorizeEffect::kMatchName);

constexpr size_t kGroups = ColorizeEffect::kGroupCount;
// Row positions: hue, saturation, lightness of group g at 3 g, 3 g + 1, 3 g + 2; the colorize
// rows after them.
constexpr size_t kColorizeRow = 3 * kGroups;
// A key, not a position: the three colorize numbers follow at 39, 40 and 41, while their rows are
// counted from kColorizeRow.
constexpr int kColorizeKey = 38;
const char kRangeKey[] = "ZE_Hue_Saturation_New-0002";

// These are the prefixes of the uniform names, so they must match the shader's spelling, and their
// order fixes which group an index means.
const char* const kGroupNames[kGroups] = {"master", "red",  "yellow", "green",
                                          "cyan",   "blue", "magenta"};
// The ranges' order in the channel-range value: red .. magenta (groups 1 to 6).
const char* const kRangeEnds[4] = {"Start", "In", "Out", "End"};

ParameterDescription numberRow(int key, const char* name, double value) {
    return {key, name, ParameterKind::kNumber, PropertyValue(value, PropertyValue::kNumber),
            {},  {}};
}

}  // namespace

const std::vector<ParameterDescription>& ColorizeEffect::Parameters() {
    // Loading and setting go by position in this list, so the push order must keep to the row
    // layout given above.
    static const std::vector<ParameterDescription> rows = [] {
        std::vector<ParameterDescription> list;
        for (size_t g = 0; g < kGroups; ++g) {
            // Keys step by five but rows by three: yellow, group 2, has keys 14 to 16 and rows 6
            // to 8.
            const int base = 5 * static_cast<int>(g) + 4;
            list.push_back(numberRow(base, "Hue", 0.0));
            list.push_back(numberRow(base + 1, "Saturation", 0.0));
            list.push_back(numberRow(base + 2, "Lightness", 0.0));
        }
        list.push_back(
            {kColorizeKey, "Colorize", ParameterKind::kCheckbox, PropertyValue(false), {}, {}});
        list.push_back(numberRow(kColorizeKey + 1, "Colorize Hue", 0.0));
        list.push_back(numberRow(kColorizeKey + 2, "Colorize Saturation", 25.0));
        list.push_back(numberRow(kColorizeKey + 3, "Colorize Lightness", 0.0));
        return list;
    }();
    return rows;
}

// Brings a hue shift into -0.5 to 0.5 turns, the shorter way round. 270 degrees is 0.75 turns and
// becomes -0.25; -270 degrees becomes 0.25; exactly half a turn stays 0.5. floor rounds downwards,
// so negative input wraps correctly too.
float ColorizeEffect::NormalizeHue(float turns) {
    const float f = turns - std::floor(turns);
    return f > 0.5f ? f - 1.0f : f;
}

ColorizeEffect::ColorizeEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName,
                                  std::string(Render_Effects_Color_ColorSpace_glsl) +
                                      Render_Effects_Color_ColorizeFragment_glsl,
                                  EffectPassNaming::kB),
                       "source") {
    mParameters.create(Parameters(), *mStreamGroup);
    // The ranges are one object rather than numbers, so they get a stream beside the rows.
    mRangeStream =
        AddArbitraryStream(*mStreamGroup, kRangeKey, "HSL Channels", ChannelRangeProperty());
}

ColorizeEffect::ColorizeEffect(const ColorizeEffect& other) : SinglePassEffect(other) {
    // The copy gets its own range stream, so that setParam on one effect does not change the
    // other.
    if (other.mRangeStream)
        mRangeStream = mStreamGroup->addKeyframeStreamByCopy(other.mRangeStream);
}

// Values are stored in the units of the streams, degrees and percent, without conversion. They
// reach the picture only through the next prepareForFrame.
void ColorizeEffect::setParam(const Param& param) {
    auto number = [](float v) {
        return PropertyValue(static_cast<double>(v), PropertyValue::kNumber);
    };
    for (size_t g = 0; g < kGroups; ++g) {
        mParameters.setConstant(3 * g, number(param.hue[g]));
        mParameters.setConstant(3 * g + 1, number(param.saturation[g]));
        mParameters.setConstant(3 * g + 2, number(param.lightness[g]));
    }
    // Passed as a bool because its row is a checkbox, unlike the numbers around it.
    mParameters.setConstant(kColorizeRow, PropertyValue(param.colorize));
    mParameters.setConstant(kColorizeRow + 1, number(param.colorizeHue));
    mParameters.setConstant(kColorizeRow + 2, number(param.colorizeSaturation));
    mParameters.setConstant(kColorizeRow + 3, number(param.colorizeLightness));
    if (mRangeStream) {
        // Old keyframes have to go before the default can hold for every time.
        mRangeStream->clearKeyframes();
        mRangeStream->setDefaultValue(ChannelRangeProperty(param.ranges));
    }
}

void ColorizeEffect::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    const std::vector<ParameterDescription>& rows = Parameters();
    for (size_t g = 0; g < kGroups; ++g) {
        // The group values are loaded on every call, whether or not there is a channel-range
        // value.
        mParameters.load(3 * g, rows[3 * g], ms, mValues.hue[g]);
        mParameters.load(3 * g + 1, rows[3 * g + 1], ms, mValues.saturation[g]);
        mParameters.load(3 * g + 2, rows[3 * g + 2], ms, mValues.lightness[g]);
    }
    // Without a channel-range value the ranges and the colorize values of the last frame stay.
    if (std::shared_ptr<const ChannelRangeProperty> ranges =
            ArbitraryValueAt<ChannelRangeProperty>(mRangeStream, ms)) {
        mValues.ranges = ranges->value();
        mParameters.load(kColorizeRow, rows[kColorizeRow], ms, mValues.colorize);
        mParameters.load(kColorizeRow + 1, rows[kColorizeRow + 1], ms, mValues.colorizeHue);
        mParameters.load(kColorizeRow + 2, rows[kColorizeRow + 2], ms, mValues.colorizeSaturation);
        mParameters.load(kColorizeRow + 3, rows[kColorizeRow + 3], ms, mValues.colorizeLightness);
    }
    RenderEffect::prepareForFrame(time);
}

void ColorizeEffect::setUniforms(GLShader& program, const GLTexture&) {
    // The longest name built here, magentaSaturation, needs 18 bytes with its terminator. snprintf
    // would cut a longer one short, and the uniform would then not be found under its full name.
    char name[32];
    for (size_t g = 0; g < kGroups; ++g) {
        std::snprintf(name, sizeof name, "%sHue", kGroupNames[g]);
        // 360 degrees make one turn, so a master hue of -90 is sent as -0.25.
        program.setUniform1f(name, NormalizeHue(mValues.hue[g] / 360.0f));
        std::snprintf(name, sizeof name, "%sSaturation", kGroupNames[g]);
        program.setUniform1f(name, mValues.saturation[g] / 100.0f);
        std::snprintf(name, sizeof name, "%sLightness", kGroupNames[g]);
        program.setUniform1f(name, mValues.lightness[g] / 100.0f);
    }
    // The switch is sent as a float of 1 or 0.
    program.setUniform1f("enableColorize", mValues.colorize ? 1.0f : 0.0f);
    const float turns = mValues.colorizeHue / 360.0f;
    // This is a hue in its own right and not a shift, so it is wrapped to 0 to 1 instead of being
    // centred on zero: -90 degrees becomes 0.75.
    program.setUniform1f("colorizeHue", turns - std::floor(turns));
    program.setUniform1f("colorizeSaturation", mValues.colorizeSaturation / 100.0f);
    program.setUniform1f("colorizeLightness", mValues.colorizeLightness / 100.0f);
    for (size_t range = 0; range < mValues.ranges.ranges.size(); ++range) {
        const ChannelRangeProperty::ChannelRangeData& r = mValues.ranges.ranges[range];
        // The order must follow kRangeEnds, because e picks both the value and the name's ending.
        // The values are sent unscaled.
        const float ends[4] = {r.s, r.i, r.o, r.e};
        for (size_t e = 0; e < 4; ++e) {
            // The master group has no range, hence the + 1: range 0 fills redStart, redIn, redOut
            // and redEnd. There must be no more ranges than groups after master.
            std::snprintf(name, sizeof name, "%s%s", kGroupNames[range + 1], kRangeEnds[e]);
            program.setUniform1f(name, ends[e]);
        }
    }
}

}  // namespace Tolvane::Core
