/*
 * Builds a line-engraving shader out of a table of line families and draws the layer with it.
 * fragmentSource() writes one shader call per row of kLevels into the program text, so the table
 * is fixed once the text is made, while the animated parameters travel as uniforms.
 * prepareForFrame() loads those parameters and drawSelf() converts and sends them, in that order
 * for each frame.
 */
#include "Render/Effects/Stylize/MoneyFilter.h"

#include <cmath>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Stylize_MoneyFilterProgram_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<MoneyFilter> MoneyFilterHelper(MoneyFilter::kMatchName);

}  // namespace

// Row order is drawing order, as each generated call takes the result of the one before. At full
// Threshold a pixel of luminance 0.55 lies below the levels 0.6, 0.7 and 0.8, so it gets the last
// three families.
const MoneyFilter::Level MoneyFilter::kLevels[kLevelCount] = {
    {-45.0f, 0.0f, 0.9f, 0.5f}, {0.0f, 0.3f, 0.3f, 1.0f},  {0.0f, 0.5f, 0.3f, 1.8f},
    {90.0f, 0.6f, 0.2f, 3.0f},  {90.0f, 0.7f, 0.0f, 4.0f}, {0.0f, 0.8f, 0.0f, 5.0f},
};

const ParameterTable<MoneyFilter>& MoneyFilter::Parameters() {
    using Row = ParameterTable<MoneyFilter>::Row;
    static const ParameterTable<MoneyFilter> table({
        Row::Number(1, "Wave Width", &MoneyFilter::mWaveWidth, 50.0),
        Row::Number(2, "Wave Height", &MoneyFilter::mWaveHeight, 10.0),
        Row::Percent(3, "Threshold", &MoneyFilter::mThreshold, 100.0),
        Row::Color(4, "Wave Color", &MoneyFilter::mWaveColor,
                   ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
        Row::Checkbox(5, "Use Layer Color", &MoneyFilter::mUseLayerColor, false),
        Row::Point2D(6, "Center", &MoneyFilter::mCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Checkbox(7, "Transparent Background", &MoneyFilter::mTransparentBackground, false),
    });
    return table;
}

// The text is assembled on the first call and then shared by every instance; the reference stays
// valid because the string is a function-local static.
const std::string& MoneyFilter::fragmentSource() {
    static const std::string text = [] {
        std::string levels;
        for (const Level& l : kLevels) {
            // The arguments are positional, so their order has to match the parameters of the
            // shader's level function. Each call feeds "o" back in, which lets a later family
            // cover an earlier one.
            levels += "    o = level(o, coords, L, sc, bg, " + EffectGlslFloat(l.angleDegrees) +
                      ", " + EffectGlslFloat(l.luminance) + ", " + EffectGlslFloat(l.strength) +
                      ", " + EffectGlslFloat(l.thickness) + ");\n";
        }
        std::string made = Render_Effects_Stylize_MoneyFilterProgram_glsl;
        // The token includes its line break, since every generated line already ends with one.
        EffectReplaceToken(made, "MONEY_LEVELS\n", levels);
        return made;
    }();
    return text;
}

MoneyFilter::MoneyFilter(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mPass(kMatchName, fragmentSource()) {
    Parameters().create(*mStreamGroup, mParameters);
    // Both are on/off switches, so they hold their value between keys instead of blending.
    for (Parameter hold : {kUseLayerColor, kTransparentBackground}) {
        if (const auto& stream = mParameters.stream(hold)) stream->setHoldOnly(true);
    }
    mPass.registerProgram(layer);
}

// Only the base and the pass are taken from the other effect; the frame values restart at their
// defaults until prepareForFrame() loads them.
MoneyFilter::MoneyFilter(const MoneyFilter& other) : RenderEffect(other), mPass(other.mPass) {}

MoneyFilter::~MoneyFilter() = default;

void MoneyFilter::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool MoneyFilter::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    const float ratio = EffectRatio(*this);
    // Tested after conversion, because the product is what the shader receives. Only an exact zero
    // stops the draw; a negative width goes on to the program.
    if (mWaveWidth * ratio == 0.0f) {
        mWidthLog.once(*this, 0, "Wave Width %d would divide by zero; the layer is kept");
        return false;
    }
    mWidthLog.clear();
    const Vec2i canvas = EffectCanvasSize(*this);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    shader->setUniform1f("waveWidth", mWaveWidth * ratio);
    shader->setUniform1f("waveHeight", mWaveHeight * ratio);
    shader->setUniform1f("threshold", mThreshold);
    shader->setUniform2f("origin", mCenter);
    shader->setUniform1f("bgAlpha", mTransparentBackground ? 0.0f : 1.0f);
    // Sent as a number, 1 for the pixel's own colour and 0 for the wave colour, so switching needs
    // no second program.
    shader->setUniform1f("layerAlpha", mUseLayerColor ? 1.0f : 0.0f);
    shader->setUniform4f("bgColor", mWaveColor);
    mPass.draw();
    return true;
}

void MoneyFilter::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
