/*
 * Puts together the shader texts and keys of the blend passes, and sets and unbinds their
 * textures. The vertex and fragment source of one program must get the same background flag, which
 * the key also records.
 */
#include "Render/GPU/BlendPassShaders.h"

#include "Render/GPU/BlendModes.h"
#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

namespace {
const char kBackgroundSwitch[] = "#define BLEND_WITH_BACKGROUND\n";
}

std::string MakeBlendFragmentSource(const char* fragment, bool withBackground, BlendMode mode) {
    // A code that names no mode blends as Normal.
    if (mode < 0 || mode >= kBlendModeCount) mode = kBlendNormal;
    std::string source = withBackground ? kBackgroundSwitch : "";
    source += BlendModes::GetBlendDefineStr(mode);
    // A define needs a line of its own, hence the line breaks. For Multiply this gives
    // BLEND_FUNCTION BlendMultiply, after the function's definition and before the fragment text.
    source += "\n#define BLEND_FUNCTION ";
    source += BlendModes::GetBlendName(mode);
    source += "\n";
    source += fragment;
    return source;
}

std::string MakeBlendVertexSource(const char* vertex, bool withBackground) {
    std::string source = withBackground ? kBackgroundSwitch : "";
    source += vertex;
    return source;
}

std::string MakeBlendShaderKey(const char* passName, bool withBackground, BlendMode mode) {
    std::string key = passName;
    key += withBackground ? "_1_" : "_0_";
    // The code goes in as a number: Multiply with a background ends in _1_3.
    key += std::to_string(static_cast<int>(mode));
    return key;
}

void SetBlendPassTextures(GLShader& shader, const GLTexture& source, const GLTexture* background) {
    shader.setUniform1f("flip_source", source.upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, source.id, 0);
    if (background != nullptr) {
        shader.setUniform1f("flip_previous", background->upsideDown ? -1.0f : 1.0f);
        shader.setUniformTexture("previousTexture", GL_TEXTURE_2D, background->id, 1);
    }
}

void UnbindBlendPassTextures(bool withBackground) {
    OpenGLSuite* gl = Driver::GL();
    // The flag must match the textures that were set, or unit 1 stays bound.
    if (withBackground) {
        gl->glActiveTexture(GL_TEXTURE1);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace Tolvane::Core
