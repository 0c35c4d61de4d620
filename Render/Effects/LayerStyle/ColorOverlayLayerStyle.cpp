/*
 * Draws the running picture through a program chosen by blend mode, with a colour and opacity read
 * from streams. prepareForFrame must run before drawSelf, which uses the loaded fields. drawSelf
 * gives the pass a new program only when the mode differs from that of the last one, so changes of
 * colour or opacity cost just a uniform.
 */
#include "Render/Effects/LayerStyle/ColorOverlayLayerStyle.h"

#include <string>

#include "Render/Effects/LayerStyle/LayerStyleBlend.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayerStyleRegistrar.h"

extern const char Render_Effects_LayerStyle_ColorOverlayFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderLayerStyleRegistrar<ColorOverlayLayerStyle> ColorOverlayLayerStyleHelper(
    ColorOverlayLayerStyle::kName);

}  // namespace

const ParameterTable<ColorOverlayLayerStyle>& ColorOverlayLayerStyle::Parameters() {
    using Row = ParameterTable<ColorOverlayLayerStyle>::Row;
    static const ParameterTable<ColorOverlayLayerStyle> table({
        Row::Integer("solidFill/mode2", "Blend Mode", &ColorOverlayLayerStyle::mBlendMode, 0),
        Row::Color("solidFill/color", "Color", &ColorOverlayLayerStyle::mColor,
                   ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f)),
        Row::Percent("solidFill/opacity", "Opacity", &ColorOverlayLayerStyle::mOpacity, 100.0),
    });
    return table;
}

ColorOverlayLayerStyle::ColorOverlayLayerStyle(RenderAVLayer* layer)
    : RenderLayerStyle(layer, kName, kOrder) {
    Parameters().create(*mStreamGroup, mParameters);
}

// The style's own members start from their defaults and are not copied. mProgramMode is therefore
// -1, so the copy sets up a program of its own, and prepareForFrame fills in the mode, colour and
// opacity.
ColorOverlayLayerStyle::ColorOverlayLayerStyle(const ColorOverlayLayerStyle& other)
    : RenderLayerStyle(other) {}

void ColorOverlayLayerStyle::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool ColorOverlayLayerStyle::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    const BlendMode mode = LayerStyleBlendMode(mBlendMode, kName, &mModeLogged);
    if (mode != mProgramMode) {
        // The mode is part of the key because it changes the source: mode 5 gives
        // "solidFill/enabled_5". This has to happen before begin, which uses the program set here.
        mPass.setProgram(mParent, std::string(kName) + "_" + std::to_string(mode),
                         LayerStyleBlendSource(Render_Effects_LayerStyle_ColorOverlayFragment_glsl,
                                               mode, "overlayBlend"));
        mProgramMode = mode;
    }
    GLShader* shader = mPass.begin(mParent, *input, true, false, "previousTexture");
    if (shader == nullptr) return false;
    // The opacity takes the place of the colour's alpha in the fourth component.
    shader->setUniform4f("color", mColor.r, mColor.g, mColor.b, mOpacity);
    mPass.draw();
    return true;
}

void ColorOverlayLayerStyle::unprepare() {
    mPass.release();
    RenderLayerStyle::unprepare();
}

}  // namespace Tolvane::Core
