/*
 * Keeps a sparse map of adjustment values and draws them in one generated pass. setValueForSetting
 * clamps a value and marks the program stale only when an entry is added or removed; drawSelf then
 * has buildShader assemble the defines and sources before it begins the pass. mBuilt records the
 * steps in that program and decides which uniforms drawSelf sets, so the two stay in step while
 * values change from frame to frame.
 */
#include "Render/Effects/Color/MultiColorAdjustEffect.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Render/Effects/Color/LevelLimits.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_LevelsControl_glsl[];
extern const char Render_Effects_Color_MultiAdjustVertex_glsl[];
extern const char Render_Effects_Color_MultiAdjustFragment_glsl[];

namespace Tolvane::Core {

namespace {

using Settings = MultiColorAdjustEffect::Settings;

RenderEffectRegistrar<MultiColorAdjustEffect> MultiColorAdjustEffectHelper(
    MultiColorAdjustEffect::kMatchName);

// Values this close to 0 count as no value.
constexpr float kNoValue = 1e-6f;
constexpr double kRadiansPerDegree = static_cast<double>(3.14159265f / 180.0f);

const std::map<Settings, Vec2T<float>> kSettingValueRanges = {
    {Settings::Brightness, {0.0f, 1.0f}},    {Settings::Contrast, {-1.0f, 1.0f}},
    {Settings::Saturation, {-1.0f, 1.0f}},   {Settings::Sharpness, {-1.0f, 1.0f}},
    {Settings::Highlights, {0.0f, 1.0f}},    {Settings::Shadows, {0.0f, 1.0f}},
    {Settings::Exposure, {-1.0f, 1.0f}},     {Settings::Hue, {0.0f, 1.0f}},
    {Settings::Temperature, {-1.0f, 1.0f}},  {Settings::RedChannel, {-1.0f, 1.0f}},
    {Settings::GreenChannel, {-1.0f, 1.0f}}, {Settings::BlueChannel, {-1.0f, 1.0f}},
};

// The define of each step, in the program's order, with the bits that include it.
const std::pair<uint64_t, const char*> kSteps[] = {
    {Settings::RedChannel, "RED_CHANNEL"},
    {Settings::GreenChannel, "GREEN_CHANNEL"},
    {Settings::BlueChannel, "BLUE_CHANNEL"},
    {Settings::Sharpness, "SHARPEN"},
    {Settings::Hue, "HUE"},
    {Settings::Saturation, "SATURATION"},
    {Settings::Highlights | Settings::Shadows, "HIGHLIGHTS_SHADOWS"},
    {Settings::Exposure, "EXPOSURE"},
    {Settings::Brightness, "BRIGHTNESS"},
    {Settings::Temperature, "TEMPERATURE"},
    {Settings::Contrast, "CONTRAST"},
};
// The channels have separate defines but share one uniform of three floats, so a single one of
// these bits is enough for drawSelf to send it.
constexpr uint64_t kChannels =
    Settings::RedChannel | Settings::GreenChannel | Settings::BlueChannel;

}  // namespace

MultiColorAdjustEffect::MultiColorAdjustEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName) {}

// The cast selects the layer constructor; passing the manager on unchanged would pick this
// constructor again and delegate to itself.
MultiColorAdjustEffect::MultiColorAdjustEffect(RenderManager* manager)
    : MultiColorAdjustEffect(static_cast<RenderLayer*>(manager)) {}

// mDirty and mBuilt keep their initial true and 0, so the copy's first draw with a value generates
// its program.
MultiColorAdjustEffect::MultiColorAdjustEffect(const MultiColorAdjustEffect& other)
    : RenderEffect(other), mValues(other.mValues) {}

Vec2T<float> MultiColorAdjustEffect::GetValueRangeForSetting(Settings setting) {
    auto it = kSettingValueRanges.find(setting);
    return it != kSettingValueRanges.end() ? it->second : Vec2T<float>(0.0f, 0.0f);
}

void MultiColorAdjustEffect::setValueForSetting(Settings setting, float value) {
    const Vec2T<float> range = GetValueRangeForSetting(setting);
    // The negated comparison also catches NaN, which then ends at the minimum: 0 for Brightness,
    // -1 for Contrast.
    if (!(value >= range.x)) value = range.x;
    if (value > range.y) value = range.y;
    auto it = mValues.find(setting);
    if (it != mValues.end()) {
        // Removing the entry changes the set of steps, so the program is stale; replacing one
        // value by another leaves the set alone and needs only a new uniform.
        if (std::fabs(value) <= kNoValue) {
            mValues.erase(it);
            mDirty = true;
        } else {
            it->second = value;
        }
    } else if (value != 0.0f) {
        mValues.emplace(setting, value);
        mDirty = true;
    }
}

float MultiColorAdjustEffect::getValueForSetting(Settings setting) const {
    auto it = mValues.find(setting);
    return it != mValues.end() ? it->second : 0.0f;
}

uint64_t MultiColorAdjustEffect::validSettings() const {
    uint64_t bits = 0;
    for (const auto& entry : mValues) {
        if (std::fabs(entry.second) > kNoValue) bits |= entry.first;
    }
    return bits;
}

// Walks kSteps, not the map, so the same set of adjustments gives the same text and key whatever
// order the values were set in. With Hue and Shadows stored, the defines are HUE, then
// HIGHLIGHTS_SHADOWS, and mBuilt becomes 128 | 16 | 32 = 176.
void MultiColorAdjustEffect::buildShader() {
    if (!mDirty) return;
    uint64_t stored = 0;
    for (const auto& entry : mValues) stored |= entry.first;
    std::string defines;
    uint64_t built = 0;
    for (const auto& step : kSteps) {
        if ((stored & step.first) == 0) continue;
        defines += "#define ";
        defines += step.second;
        defines += '\n';
        built |= step.first;
    }
    // Sharpening is the one step that also changes the vertex source, so its define has to go into
    // both.
    const bool sharpen = (stored & Settings::Sharpness) != 0;
    std::string vertex = std::string(sharpen ? "#define SHARPEN\n" : "") +
                         Render_Effects_Color_MultiAdjustVertex_glsl;
    std::string fragment = defines + Render_Effects_Color_LevelsControl_glsl +
                           Render_Effects_Color_MultiAdjustFragment_glsl;
    std::string key = EffectPass::GeneratedKey(kMatchName, vertex, fragment);
    mPass.setProgram(mParent, std::move(key), std::move(fragment), std::move(vertex));
    mBuilt = built;
    mDirty = false;
}

void MultiColorAdjustEffect::prepareForFrame(const TimeUnit& time) {
    RenderEffect::prepareForFrame(time);
}

bool MultiColorAdjustEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || validSettings() == 0) return false;
    const Vec2i size = EffectScaledWorkingSize(*this);
    // Must precede begin, which looks the program up by the key set here. It returns at once while
    // the set of adjustments is unchanged.
    buildShader();
    GLShader* program = mPass.begin(mParent, *input);
    if (program == nullptr) return false;
    if (mBuilt & kChannels) {
        // A missing entry reads as 0: red alone at 0.5 sends (0.5, 0, 0).
        program->setUniform3f("channel", getValueForSetting(Settings::RedChannel),
                              getValueForSetting(Settings::GreenChannel),
                              getValueForSetting(Settings::BlueChannel));
    }
    if (mBuilt & Settings::Brightness) {
        program->setUniform1f("brightness", getValueForSetting(Settings::Brightness));
    }
    if (mBuilt & Settings::Contrast) {
        // Shifts -1..1 to 0..2, so that no adjustment corresponds to 1: a stored -0.25 is sent as
        // 0.75. Saturation is shifted the same way.
        program->setUniform1f("contrast", getValueForSetting(Settings::Contrast) + 1.0f);
    }
    if (mBuilt & Settings::Saturation) {
        program->setUniform1f("saturation", getValueForSetting(Settings::Saturation) + 1.0f);
    }
    if (mBuilt & Settings::Sharpness) {
        // One pixel as a fraction of the picture, 1/1920 for a width of 1920; max keeps a zero
        // size from dividing by zero.
        program->setUniform1f("imageWidthFactor", static_cast<float>(1.0 / std::max(size.x, 1)));
        program->setUniform1f("imageHeightFactor", static_cast<float>(1.0 / std::max(size.y, 1)));
        program->setUniform1f("sharpness", 1.5f * getValueForSetting(Settings::Sharpness));
    }
    if (mBuilt & (Settings::Highlights | Settings::Shadows)) {
        const float shadows = getValueForSetting(Settings::Shadows);
        // Highlights is sent inverted and Shadows as stored: 0.25 and 0.5 become 0.75 and 0.5.
        float highlights = 1.0f - getValueForSetting(Settings::Highlights);
        // Full highlights without shadows would divide by zero: the range keeps one level.
        if (highlights + shadows < kMinLevelInputRange) {
            mLimited.warn("ZE_Multi_Color_Adjust: highlights 1 without shadows is limited");
            highlights = kMinLevelInputRange - shadows;
        }
        program->setUniform1f("highlights", highlights);
        program->setUniform1f("shadows", shadows);
    }
    if (mBuilt & Settings::Exposure) {
        program->setUniform1f("exposure", 2.0f * getValueForSetting(Settings::Exposure));
    }
    if (mBuilt & Settings::Hue) {
        // Hue is a fraction of a full turn: 0.25 becomes 90 degrees, about 1.571 radians.
        program->setUniform1f("hueAdjust", static_cast<float>(getValueForSetting(Settings::Hue) *
                                                              360.0 * kRadiansPerDegree));
    }
    if (mBuilt & Settings::Temperature) {
        program->setUniform1f("cct", getValueForSetting(Settings::Temperature));
    }
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
