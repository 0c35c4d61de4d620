// Program sources of the blend passes: the vertex and fragment text of one pass, specialised for
// blending with or without a background and for one blend mode.
#pragma once

#include <string>

#include "Render/GPU/BlendMode.h"

namespace Tolvane {
namespace Core {

// The fragment source: the background switch, the mode's definition text, the name of its
// function, then the pass's fragment text.
std::string MakeBlendFragmentSource(const char* fragment, bool withBackground, BlendMode mode);
// The vertex source with the background switch.
std::string MakeBlendVertexSource(const char* vertex, bool withBackground);
// "<pass name>_<1 or 0>_<mode>", the key of a blend pass's program.
std::string MakeBlendShaderKey(const char* passName, bool withBackground, BlendMode mode);

}  // namespace Core
}  // namespace Tolvane
