#include "Render/Effects/Common/ResizeEffect.h"

extern const char Render_Effects_Common_ResizeFragment_glsl[];

namespace Tolvane::Core {

ResizeEffect::ResizeEffect(RenderPassOwner* layer)
    : mLayer(layer),
      mPass(kShaderKey, Render_Effects_Common_ResizeFragment_glsl, EffectPassNaming::kB) {
    mPass.registerProgram(layer);
}

bool ResizeEffect::draw(const Vec2i& size, const std::shared_ptr<GLTexture>& input) {
    if (!input) return false;
    GLShader* shader = mPass.begin(mLayer, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
