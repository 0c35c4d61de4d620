#include "Render/Effects/Common/ResizeEffect.h"

#include <string>

extern const char Render_Effects_Common_ResizeFragment_glsl[];

namespace Tolvane::Core {

namespace {

// What a mode adds to the program: the suffix of its key and the #define in front of the
// fragment text (both empty for kAsStored).
struct ModeVariant {
    const char* keySuffix;
    const char* define;
};

ModeVariant variantOf(ResizeEffect::Mode mode) {
    switch (mode) {
        case ResizeEffect::Mode::kPremultiply:
            return {"Premultiply", "#define RESIZE_PREMULTIPLY\n"};
        case ResizeEffect::Mode::kUnpremultiply:
            return {"Unpremultiply", "#define RESIZE_UNPREMULTIPLY\n"};
        case ResizeEffect::Mode::kAsStored:
            break;
    }
    return {"", ""};
}

}  // namespace

ResizeEffect::ResizeEffect(RenderPassOwner* layer, Mode mode)
    : mLayer(layer),
      mPass(std::string(kShaderKey) + variantOf(mode).keySuffix,
            std::string(variantOf(mode).define) + Render_Effects_Common_ResizeFragment_glsl,
            EffectPassNaming::kB) {
    mPass.registerProgram(layer);
}

bool ResizeEffect::draw(const Vec2i& size, const std::shared_ptr<GLTexture>& input) {
    if (!input) return false;
    GLShader* shader = mPass.begin(mLayer, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    // Only the premultiplying program reads it; the others lack the uniform and the shader
    // skips it.
    shader->setUniform2f("inputSize", static_cast<float>(input->width),
                         static_cast<float>(input->height));
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
