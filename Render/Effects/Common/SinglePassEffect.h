// An effect drawn by one pass (EffectPass): the input goes through the effect's program into the
// current destination. The subclass gives the pass (its key, fragment source and naming) to the
// constructor, which registers the program in the layer's tree, loads its parameters in
// prepareForFrame and sets its uniforms in setUniforms; everything else (no input, a program that
// does not build, binding, drawing, releasing the cached program) is done here once.
//
// Drawing thread of the tree only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class SinglePassEffect : public RenderEffect {
public:
    // False, nothing drawn, without an input or when the program does not build.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // Forgets the cached program; the tree keeps it for the next draw.
    void unprepare() override;

protected:
    // sampler: the name the input is bound under at unit 0.
    SinglePassEffect(RenderLayer* layer, const std::string& matchName, EffectPass pass,
                     const char* sampler = "texture_q1k");
    SinglePassEffect(const SinglePassEffect& other);

    // The effect's own uniforms (and further textures, through mPass.bindTexture) on the program
    // in use; input is the picture bound at unit 0.
    virtual void setUniforms(GLShader& program, const GLTexture& input) = 0;

    EffectPass mPass;

private:
    const char* mSampler;
};

}  // namespace Tolvane::Core
