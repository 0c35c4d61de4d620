/*
 * Draws the layer through a screen-pattern program whose line shift is driven by the frame number.
 * The constructor registers the program and creates the parameter streams. prepareForFrame() loads
 * the values and derives the interlace frame from them, and drawSelf() sends both to the shader,
 * so a draw shows the state of the last prepared frame. The shader texts come from
 * PixelScreenShaderLib.
 */
#include "Render/Effects/Stylize/PixelScreenEffect.h"

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Stylize/PixelScreenShaderLib.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<PixelScreenEffect> PixelScreenEffectHelper(PixelScreenEffect::kMatchName);

std::string programKey() { return std::string(PixelScreenEffect::kMatchName) + "_ShadowMask"; }

}  // namespace

const ParameterTable<PixelScreenEffect>& PixelScreenEffect::Parameters() {
    using Row = ParameterTable<PixelScreenEffect>::Row;
    // Row numbers start at 3 while the Parameter enum starts at 0, so an enum value is not a row
    // number here.
    static const ParameterTable<PixelScreenEffect> table({
        Row::Integer(3, "Interlacing Speed", &PixelScreenEffect::mInterlacingSpeed, 16),
        Row::Percent(4, "Pixel Scale", &PixelScreenEffect::mPixelScale, 60.0),
        Row::Number(5, "ScanlineScale", &PixelScreenEffect::mScanlineScale, 100.0),
        Row::Percent(6, "Color Washout", &PixelScreenEffect::mColorWashout, 100.0),
        Row::Percent(7, "Vignette", &PixelScreenEffect::mVignette, 100.0),
        Row::Percent(8, "Curvature", &PixelScreenEffect::mCurvature, 100.0),
    });
    return table;
}

// buildShader() uses mPass and the inherited mParent, both of which are set by the time the body
// runs.
PixelScreenEffect::PixelScreenEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(programKey(), PixelScreenShaderLib::ShadowMaskFragmentShader(), EffectPassNaming::kB,
            PixelScreenShaderLib::VertexShader()) {
    buildShader();
    Parameters().create(*mStreamGroup, mParameters);
}

// The interlace frame and the parameter values are not copied; they start at their defaults until
// prepareForFrame() runs on the copy.
PixelScreenEffect::PixelScreenEffect(const PixelScreenEffect& other)
    : RenderEffect(other), mPass(other.mPass) {}

PixelScreenEffect::~PixelScreenEffect() = default;

void PixelScreenEffect::buildShader() { mPass.registerProgram(mParent); }

void PixelScreenEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // Interlacing Speed is a 1-based menu: 1 freezes the lines, 2 halves their rate.
    const int mode = mInterlacingSpeed - 1;
    const int frame = static_cast<int>(time.frame(false));
    // Needs the speed loaded above. At frame 7, speed 1 gives 0, speed 2 gives 3 by integer
    // division, and the default 16 gives 7. Halving makes frames 6 and 7 share a value, so the
    // parity changes every second frame.
    mInterlaceFrame = mode == 0 ? 0 : (mode == 1 ? frame / 2 : frame);
    RenderPass::prepareForFrame(time);
}

bool PixelScreenEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    // The layer size is used here, not the canvas size, which keeps the pattern independent of the
    // render resolution.
    const Vec2i size = EffectLayerSize(*this);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "t0");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewSize", static_cast<float>(size.x), static_cast<float>(size.y));
    shader->setUniform1f("SHADOWMASK_UV_SCALE", mPixelScale);
    shader->setUniform1f("SCANLINE_UV_SCALE", mScanlineScale);
    shader->setUniform1f("curvatureStrength", mCurvature);
    shader->setUniform1f("washoutStrength", mColorWashout);
    shader->setUniform1f("vignetteStrength", mVignette);
    // A portrait layer bends more across its width.
    if (size.x < size.y) {
        shader->setUniform2f("curvatureFactor", 4.0f, 5.0f);
    } else {
        shader->setUniform2f("curvatureFactor", 5.0f, 4.0f);
    }
    shader->setUniform1i("iFrame", mInterlaceFrame);
    // The vertex stage passes the coordinate on unchanged, so the fragment stage needs this sign
    // to read an upside-down input the right way up.
    shader->setUniform1f("t_flip", input->upsideDown ? -1.0f : 1.0f);
    mPass.draw();
    return true;
}

void PixelScreenEffect::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
