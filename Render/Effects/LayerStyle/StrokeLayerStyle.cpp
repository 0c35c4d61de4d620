/*
 * Draws an outline from three pictures: the layer's own shape, what lies below the layer, and the
 * running picture. prepareForFrame loads the parameters, and drawSelf picks the program for the
 * blend mode, binds the pictures and sends the settings as uniforms. The shape is required, while
 * the background may be absent, which the shader learns from a flag.
 */
#include "Render/Effects/LayerStyle/StrokeLayerStyle.h"

#include <string>

#include "Render/Effects/LayerStyle/LayerStyleBlend.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayerStyleRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainA_glsl[];
extern const char Render_Effects_LayerStyle_StrokeFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderLayerStyleRegistrar<StrokeLayerStyle> StrokeLayerStyleHelper(StrokeLayerStyle::kName);

}  // namespace

const ParameterTable<StrokeLayerStyle>& StrokeLayerStyle::Parameters() {
    using Row = ParameterTable<StrokeLayerStyle>::Row;
    static const ParameterTable<StrokeLayerStyle> table({
        Row::Integer("frameFX/mode2", "Blend Mode", &StrokeLayerStyle::mBlendMode, 0),
        Row::Color("frameFX/color", "Color", &StrokeLayerStyle::mColor,
                   ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f)),
        Row::Number("frameFX/size", "Size", &StrokeLayerStyle::mSize, 3.0),
        Row::Percent("frameFX/opacity", "Opacity", &StrokeLayerStyle::mOpacity, 100.0),
        Row::Integer("frameFX/style", "Position", &StrokeLayerStyle::mPosition, 1),
    });
    return table;
}

StrokeLayerStyle::StrokeLayerStyle(RenderAVLayer* layer) : RenderLayerStyle(layer, kName, kOrder) {
    Parameters().create(*mStreamGroup, mParameters);
}

// Only the base part is copied. The program mode starts at -1 and the pass is fresh, so the copy
// sets up its own program when first drawn.
StrokeLayerStyle::StrokeLayerStyle(const StrokeLayerStyle& other) : RenderLayerStyle(other) {}

void StrokeLayerStyle::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool StrokeLayerStyle::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    const std::shared_ptr<GLTexture>& shape = layerTexture();
    if (!input || !shape || mParent == nullptr) return false;
    const BlendMode mode = LayerStyleBlendMode(mBlendMode, kName, &mModeLogged);
    // Modes are 0 or higher, so the initial -1 forces a program on the first draw. After that,
    // only a change of mode brings a new source and key.
    if (mode != mProgramMode) {
        mPass.setProgram(mParent, std::string(kName) + "_" + std::to_string(mode),
                         LayerStyleBlendSource(Render_Effects_LayerStyle_StrokeFragment_glsl, mode,
                                               "strokeBlend"),
                         Render_Effects_Common_EffectVertexPlainA_glsl);
        mProgramMode = mode;
    }
    GLShader* shader = mPass.begin(mParent, *shape, true, false, "layerResultTexture");
    if (shader == nullptr) return false;
    const std::shared_ptr<GLTexture>& background = backgroundTexture();
    // Without a background, hasPrevious is 0 and nothing is bound to unit 1 here. The flip is -1
    // only for a background stored upside down; a missing one gives 1.
    shader->setUniform1f("hasPrevious", background ? 1.0f : 0.0f);
    shader->setUniform1f("flip", background && background->upsideDown ? -1.0f : 1.0f);
    if (background) mPass.bindTexture("layerPreviousTexture", background->id, 1);
    mPass.bindTexture("previousTexture", input->id, 2);
    // The resolution is the shape's size in pixels, so the stroke width below has to be in pixels
    // too.
    shader->setUniform2f("iResolution", static_cast<float>(shape->width),
                         static_cast<float>(shape->height));
    shader->setUniform4f("color", mColor.r, mColor.g, mColor.b, mOpacity);
    // Size is in composition pixels and the ratio converts it to picture pixels: size 3 at ratio
    // 0.5 gives 1.5. This keeps the outline in proportion when the picture is rendered smaller.
    shader->setUniform1f("WIDTH", mSize * mParent->resolutionRatio());
    // Passed on unchecked, so it is the shader that decides what a value other than 1, 2 or 3
    // does.
    shader->setUniform1i("strokePosition", mPosition);
    mPass.draw();
    return true;
}

void StrokeLayerStyle::unprepare() {
    mPass.release();
    RenderLayerStyle::unprepare();
}

}  // namespace Tolvane::Core
