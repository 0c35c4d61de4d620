/*
 * Grades a picture by running up to five colour sub-effects one after another. prepareForFrame
 * reads the section switches at the frame's time, copies the values of the sections that are on
 * into their records, hands those over with setParam and lists the sub-effects in mActive.
 * drawSelf then walks that list, so it depends on the list the last prepareForFrame left. The list
 * holds plain pointers to objects owned by the unique_ptr slots, and the two must be emptied
 * together. The records outlive a frame, so a value that is not loaded keeps its earlier state.
 */
#include "Render/Effects/Color/ColorStudio.h"

#include <string>

#include "Render/Effects/Color/ArbitraryStream.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/Properties/ColorCurveProperty.h"
#include "Render/Foundation/Properties/ColorWheelProperty.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ColorStudio> ColorStudioHelper(ColorStudio::kMatchName);

// Row positions in Parameters().
enum Row : size_t {
    // The enumerators are indices, so their order must match the order of the push_back calls in
    // Parameters(). A row added in one place only would shift each later row onto the wrong value.
    kEnableCorrection,
    kWhiteColor,
    kTemperature,
    kExposure,
    kContrast,
    kStrength,
    kEnableCurve,
    kCurveChannels,
    kIntensity,
    kEnableLevels,
    kLevelsChannel,
    kFirstLevel,
    // The level block takes one row per curve and value, so this position moves by itself when the
    // counts change.
    kEnableHueSaturation = kFirstLevel + LevelsEffect::kCurveCount * LevelsEffect::kCurveValues,
    kHslChannels,
    kFirstHsl,
    kColorize = kFirstHsl + 3 * ColorizeEffect::kGroupCount,
    kColorizeHue,
    kColorizeSaturation,
    kColorizeLightness,
    kEnableWheel,
    kLiftOffset,
    kGammaOffset,
    kGainOffset,
    kRowCount
};

// These two values are objects rather than numbers, so they have streams of their own and no row.
// Their key numbers, 14 and 106, are left out of the rows below.
const char kCurveKey[] = "ZE_Color_Studio-0014";
const char kWheelKey[] = "ZE_Color_Studio-0106";
// The first key of level curve g is 25 + 7 g; of hue-and-saturation group g, 64 + 5 g.
constexpr int kFirstLevelKey = 25;
// The step is larger than the number of values per curve, so keys are not contiguous although rows
// are: gamma of curve 1 has key 25 + 7 + 2 = 34.
constexpr int kLevelKeyStep = 7;
constexpr int kFirstHslKey = 64;
constexpr int kHslKeyStep = 5;

const char* const kLevelNames[LevelsEffect::kCurveValues] = {"Input Black", "Input White", "Gamma",
                                                             "Output Black", "Output White"};
// Indexed like kLevelNames. Input and output both span 0 to 255 with gamma 1, which maps a level
// to itself.
const double kNeutralLevel[LevelsEffect::kCurveValues] = {0.0, 255.0, 1.0, 0.0, 255.0};
const char* const kHslNames[3] = {"Hue", "Saturation", "Lightness"};

ParameterDescription number(int key, const std::string& name, double value) {
    return {key, name, ParameterKind::kNumber, PropertyValue(value, PropertyValue::kNumber),
            {},  {}};
}
ParameterDescription checkbox(int key, const std::string& name) {
    return {key, name, ParameterKind::kCheckbox, PropertyValue(false), {}, {}};
}

}  // namespace

const std::vector<ParameterDescription>& ColorStudio::Parameters() {
    // Built once, on the first call, and kept for the rest of the program, so callers may hold the
    // reference.
    static const std::vector<ParameterDescription> rows = [] {
        std::vector<ParameterDescription> list;
        list.push_back(checkbox(2, "Enable Basic Correction"));
        list.push_back({4,
                        "Auto White Color",
                        ParameterKind::kColor,
                        PropertyValue(ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
                        {},
                        {}});
        list.push_back(number(5, "Temperature", 0.0));
        list.push_back(number(6, "Exposure", 0.0));
        list.push_back(number(7, "Contrast", 0.0));
        list.push_back(number(8, "Strength", 1.0));
        list.push_back(checkbox(12, "Enable Curve"));
        list.push_back(number(13, "Curve Channels", 0.0));
        list.push_back(number(17, "Intensity", 1.0));
        list.push_back(checkbox(20, "Enable Levels"));
        list.push_back(number(22, "LevelsChannel", 0.0));
        for (size_t g = 0; g < LevelsEffect::kCurveCount; ++g) {
            for (size_t v = 0; v < LevelsEffect::kCurveValues; ++v) {
                // Only the key tells the curves apart, since each curve repeats the same five
                // names.
                const int key =
                    kFirstLevelKey + kLevelKeyStep * static_cast<int>(g) + static_cast<int>(v);
                list.push_back(number(key, kLevelNames[v], kNeutralLevel[v]));
            }
        }
        list.push_back(checkbox(61, "Enable Hue&Saturation"));
        list.push_back(number(62, "HSL Channels", 0.0));
        for (size_t g = 0; g < ColorizeEffect::kGroupCount; ++g) {
            for (int v = 0; v < 3; ++v) {
                // Three keys of each step of five are used: group 2 has 74, 75 and 76.
                list.push_back(number(kFirstHslKey + kHslKeyStep * static_cast<int>(g) + v,
                                      kHslNames[v], 0.0));
            }
        }
        list.push_back(checkbox(98, "Colorize"));
        list.push_back(number(99, "Colorize Hue", 0.0));
        // The one colorize value that does not start at 0; ColorizeEffect::Parameters() uses the
        // same 25.
        list.push_back(number(100, "Colorize Saturation", 25.0));
        list.push_back(number(101, "Colorize Lightness", 0.0));
        list.push_back(checkbox(105, "Enable Color Wheel"));
        list.push_back(number(107, "Lift Offset", 0.0));
        list.push_back(number(108, "Gamma Offset", 0.0));
        list.push_back(number(109, "Gain Offset", 0.0));
        return list;
    }();
    return rows;
}

ColorStudio::ColorStudio(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    // The base constructor has already run, so the stream group it provides can be filled here.
    mParameters.create(Parameters(), *mStreamGroup);
    mCurveStream = AddArbitraryStream(*mStreamGroup, kCurveKey, "Channel", ColorCurveProperty());
    mWheelStream =
        AddArbitraryStream(*mStreamGroup, kWheelKey, "Color Wheels", ColorWheelProperty());
}

// The sub-effect slots, the records and mActive start fresh in the copy, so it has nothing to draw
// until its own prepareForFrame has run. The stream pointers must refer to copies in this object's
// group, or an edit to one studio would show in the other.
ColorStudio::ColorStudio(const ColorStudio& other) : RenderEffect(other) {
    if (other.mCurveStream)
        mCurveStream = mStreamGroup->addKeyframeStreamByCopy(other.mCurveStream);
    if (other.mWheelStream)
        mWheelStream = mStreamGroup->addKeyframeStreamByCopy(other.mWheelStream);
}

ColorStudio::~ColorStudio() = default;

void ColorStudio::setParent(RenderPassOwner* parent) {
    RenderEffect::setParent(parent);
    RenderEffect* subs[] = {mCorrection.get(), mCurve.get(), mLevels.get(), mColorize.get(),
                            mWheel.get()};
    for (RenderEffect* sub : subs) {
        // A slot stays null until its section is first switched on.
        if (sub != nullptr) sub->setParent(parent);
    }
}

template <class Effect>
Effect* ColorStudio::subEffect(std::unique_ptr<Effect>& slot) {
    // Made on first use and then kept while the section is off, so switching it on again reuses
    // the same object until releaseSubEffects.
    if (!slot) slot = std::make_unique<Effect>(RenderLayer::parentLayerOf(*this));
    return slot.get();
}

void ColorStudio::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    const std::vector<ParameterDescription>& rows = Parameters();
    // One index picks both the stream and its description, which keeps the two from drifting
    // apart.
    auto load = [&](size_t row, auto& field) { mParameters.load(row, rows[row], ms, field); };
    // The list is rebuilt each frame; without this, sections would pile up and be drawn
    // repeatedly.
    mActive.clear();

    // Set back to false before each section's switch is loaded, so that one section's answer
    // cannot carry over to the next.
    bool on = false;
    load(kEnableCorrection, on);
    if (on) {
        load(kWhiteColor, mCorrectionParam.color);
        load(kTemperature, mCorrectionParam.temperature);
        load(kExposure, mCorrectionParam.exposure);
        load(kContrast, mCorrectionParam.contrast);
        load(kStrength, mCorrectionParam.strength);
        ColorCorrection* correction = subEffect(mCorrection);
        // A default-constructed record stands for neutral. Equal values save a whole pass, though
        // the sub-effect has been made by then.
        if (mCorrectionParam != ColorCorrection::Param()) {
            correction->setParam(mCorrectionParam);
            mActive.push_back(correction);
        }
    }

    on = false;
    load(kEnableCurve, on);
    if (on) {
        load(kIntensity, mCurveParam.intensity);
        // With no curve value at this time, the record keeps the curve of an earlier frame, or its
        // initial one.
        if (std::shared_ptr<const ColorCurveProperty> curve =
                ArbitraryValueAt<ColorCurveProperty>(mCurveStream, ms)) {
            mCurveParam.curve = curve->value();
        }
        ColorCurveEffect* effect = subEffect(mCurve);
        // Unlike basic correction there is no test for neutral values: once switched on, this
        // section is always in the chain.
        effect->setParam(mCurveParam);
        mActive.push_back(effect);
    }

    on = false;
    load(kEnableLevels, on);
    if (on) {
        for (size_t g = 0; g < LevelsEffect::kCurveCount; ++g) {
            for (size_t v = 0; v < LevelsEffect::kCurveValues; ++v) {
                // Rows run value by value within a curve: with five values, g = 1 and v = 2 read
                // row kFirstLevel + 7.
                load(kFirstLevel + g * LevelsEffect::kCurveValues + v, mLevelsParam.curves[g][v]);
            }
        }
        LevelsEffect* levels = subEffect(mLevels);
        levels->setParam(mLevelsParam);
        mActive.push_back(levels);
    }

    on = false;
    load(kEnableHueSaturation, on);
    if (on) {
        for (size_t g = 0; g < ColorizeEffect::kGroupCount; ++g) {
            // Hue, saturation and lightness of a group sit side by side, so group 2 starts at
            // kFirstHsl + 6. The record's channel ranges have no row here and are passed on as
            // they stand.
            load(kFirstHsl + 3 * g, mColorizeParam.hue[g]);
            load(kFirstHsl + 3 * g + 1, mColorizeParam.saturation[g]);
            load(kFirstHsl + 3 * g + 2, mColorizeParam.lightness[g]);
        }
        load(kColorize, mColorizeParam.colorize);
        load(kColorizeHue, mColorizeParam.colorizeHue);
        load(kColorizeSaturation, mColorizeParam.colorizeSaturation);
        load(kColorizeLightness, mColorizeParam.colorizeLightness);
        ColorizeEffect* colorize = subEffect(mColorize);
        colorize->setParam(mColorizeParam);
        mActive.push_back(colorize);
    }

    on = false;
    load(kEnableWheel, on);
    if (on) {
        load(kLiftOffset, mWheelParam.liftOffset);
        load(kGammaOffset, mWheelParam.gammaOffset);
        load(kGainOffset, mWheelParam.gainOffset);
        // As with the curve, a missing value leaves the wheels of an earlier frame in place, while
        // the three offsets above are loaded regardless.
        if (std::shared_ptr<const ColorWheelProperty> wheel =
                ArbitraryValueAt<ColorWheelProperty>(mWheelStream, ms)) {
            mWheelParam.wheels = wheel->value();
        }
        ColorWheelEffect* effect = subEffect(mWheel);
        effect->setParam(mWheelParam);
        mActive.push_back(effect);
    }
    RenderEffect::prepareForFrame(time);
}

// With three sections on, the first reads the input and fills one temporary picture, the second
// reads that and fills another, and the third reads the second picture and draws into the output.
bool ColorStudio::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mActive.empty()) return false;
    const Vec2i size = EffectScaledWorkingSize(*this);
    std::shared_ptr<GLTexture> current = input;
    for (size_t i = 0; i < mActive.size(); ++i) {
        RenderEffect* effect = mActive[i];
        // The last section draws into the studio's output. Should it draw nothing (its program
        // did not build), the input passes rather than an unwritten output.
        if (i + 1 == mActive.size()) return effect->draw(current, time);
        std::shared_ptr<GLTexture> next = EffectTempTexture(mParent, size.x, size.y);
        // Without an intermediate picture the chain cannot go on, so the whole studio reports that
        // it drew nothing.
        if (!next) return false;
        // A section that reports false is skipped: current stays as it was and the next section
        // reads the same picture. On success the move drops this function's hold on the earlier
        // picture, which is no longer needed.
        if (WithTempTarget(mParent, next, [&] { return effect->draw(current, time); })) {
            current = std::move(next);
        }
    }
    // Not reached, because mActive is not empty here and the loop returns at its last index.
    return false;
}

void ColorStudio::releaseSubEffects() {
    // Cleared first, since its pointers would dangle once the slots below are reset.
    mActive.clear();
    mCorrection.reset();
    mCurve.reset();
    mLevels.reset();
    mColorize.reset();
    mWheel.reset();
}

void ColorStudio::unprepare() {
    // The streams and records stay, so a later prepareForFrame can make the sub-effects again.
    releaseSubEffects();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
