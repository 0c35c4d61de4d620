// Program sources of the blend passes: the vertex and fragment text of one pass, specialised for
// blending with or without a background and for one blend mode; and the texture inputs all
// blend pass programs share.
#pragma once

#include <string>

#include "Render/GPU/BlendMode.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

// The fragment source: the background switch, the mode's definition text, the name of its
// function, then the pass's fragment text.
std::string MakeBlendFragmentSource(const char* fragment, bool withBackground, BlendMode mode);
// The vertex source with the background switch.
std::string MakeBlendVertexSource(const char* vertex, bool withBackground);
// "<pass name>_<1 or 0>_<mode>", the key of a blend pass's program.
std::string MakeBlendShaderKey(const char* passName, bool withBackground, BlendMode mode);

// With the program in use: the picture as "texture_q1k" on unit 0 with its "flip_source" and,
// when there is a background, that as "previousTexture" on unit 1 with its "flip_previous".
void SetBlendPassTextures(GLShader& shader, const GLTexture& source, const GLTexture* background);
// Unbinds the units SetBlendPassTextures bound, leaving unit 0 active.
void UnbindBlendPassTextures(bool withBackground);

}  // namespace Tolvane::Core
