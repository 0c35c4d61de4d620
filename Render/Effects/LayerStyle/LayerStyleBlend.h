// The blend-mode part of the layer styles' generated programs: a style's fixed fragment text
// declares "vec3 <function>(vec3 base, vec3 blend);" and this appends the mode's GLSL and that
// function calling it. Modes outside 0..28 name no GLSL: they blend as Normal.
#pragma once

#include <string>

#include "Render/GPU/BlendMode.h"

namespace Tolvane::Core {

// The mode itself, or Normal (with one log line per call site's first refusal, which the caller
// keeps in *logged) for a code outside 0..28.
BlendMode LayerStyleBlendMode(int code, const char* styleName, bool* logged);
// fragment + the mode's definitions + "vec3 <function>(base, blend) { return Blend...; }".
std::string LayerStyleBlendSource(const char* fragment, BlendMode mode, const char* function);

}  // namespace Tolvane::Core
