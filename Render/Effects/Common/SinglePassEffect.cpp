/*
 * Runs the fixed sequence of a one-program effect: begin the pass with the input, let the subclass
 * set its uniforms, then draw.
 */
#include "Render/Effects/Common/SinglePassEffect.h"

#include <utility>

#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

SinglePassEffect::SinglePassEffect(RenderLayer* layer, const std::string& matchName,
                                   EffectPass pass, const char* sampler)
    : RenderEffect(layer, matchName), mPass(std::move(pass)), mSampler(sampler) {
    // Registered from the member, since the parameter was moved from.
    mPass.registerProgram(layer);
}

// The copy takes over the pass and registers nothing itself.
SinglePassEffect::SinglePassEffect(const SinglePassEffect& other)
    : RenderEffect(other), mPass(other.mPass), mSampler(other.mSampler) {}

bool SinglePassEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    GLShader* program = mPass.begin(mParent, *input, true, false, mSampler);
    if (program == nullptr) return false;
    // Uniforms go to the program in use, so this must stay between begin and draw.
    setUniforms(*program, *input);
    mPass.draw();
    return true;
}

void SinglePassEffect::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
