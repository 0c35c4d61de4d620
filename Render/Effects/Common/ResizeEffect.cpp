#include "Render/Effects/Common/ResizeEffect.h"

#include <string>

extern const char Render_Effects_Common_ResizeFragment_glsl[];

namespace Tolvane::Core {

namespace {

std::string keyOf(ResizeEffect::Mode mode) {
    switch (mode) {
        case ResizeEffect::Mode::kPremultiply:
            return std::string(ResizeEffect::kShaderKey) + "Premultiply";
        case ResizeEffect::Mode::kUnpremultiply:
            return std::string(ResizeEffect::kShaderKey) + "Unpremultiply";
        case ResizeEffect::Mode::kAsStored:
            break;
    }
    return ResizeEffect::kShaderKey;
}

std::string fragmentOf(ResizeEffect::Mode mode) {
    switch (mode) {
        case ResizeEffect::Mode::kPremultiply:
            return std::string("#define RESIZE_PREMULTIPLY\n") +
                   Render_Effects_Common_ResizeFragment_glsl;
        case ResizeEffect::Mode::kUnpremultiply:
            return std::string("#define RESIZE_UNPREMULTIPLY\n") +
                   Render_Effects_Common_ResizeFragment_glsl;
        case ResizeEffect::Mode::kAsStored:
            break;
    }
    return Render_Effects_Common_ResizeFragment_glsl;
}

}  // namespace

ResizeEffect::ResizeEffect(RenderPassOwner* layer, Mode mode)
    : mLayer(layer), mMode(mode), mPass(keyOf(mode), fragmentOf(mode), EffectPassNaming::kB) {
    mPass.registerProgram(layer);
}

bool ResizeEffect::draw(const Vec2i& size, const std::shared_ptr<GLTexture>& input) {
    if (!input) return false;
    GLShader* shader = mPass.begin(mLayer, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    if (mMode == Mode::kPremultiply) {
        shader->setUniform2f("inputSize", static_cast<float>(input->width),
                             static_cast<float>(input->height));
    }
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
