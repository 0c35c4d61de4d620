/*
 * Runs the erosion program over one picture. The constructor registers the program under the
 * caller's key, and draw begins the pass, sets the uniforms and issues the draw.
 */
#include "Render/Effects/Keying/KeyingEdgeRender.h"

#include <utility>

extern const char Render_Effects_Keying_KeyingEdgeFragment_glsl[];

namespace Tolvane::Core {

KeyingEdgeRender::KeyingEdgeRender(const RenderPassOwner* owner, std::string programKey)
    : mPass(std::move(programKey), Render_Effects_Keying_KeyingEdgeFragment_glsl) {
    mPass.registerProgram(owner);
}

bool KeyingEdgeRender::draw(const RenderPassOwner* owner, const Vec2i& textureSize, float width,
                            const GLTexture& input) {
    GLShader* program = mPass.begin(owner, input, true, false, "videoTexture");
    // Uniforms can only be set on a begun program, so a failed begin ends here with nothing drawn.
    if (program == nullptr) return false;
    program->setUniform2f("viewPort", static_cast<float>(textureSize.x),
                          static_cast<float>(textureSize.y));
    program->setUniform1f("edgeWidth", width);
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
