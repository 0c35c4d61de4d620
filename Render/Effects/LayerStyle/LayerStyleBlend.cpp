/*
 * Maps a stored mode number to a usable blend mode and completes a style's shader text with the
 * matching blend function.
 */
#include "Render/Effects/LayerStyle/LayerStyleBlend.h"

#include "Render/GPU/BlendModes.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

BlendMode LayerStyleBlendMode(int code, const char* styleName, bool* logged) {
    if (code >= 0 && code < kBlendModeCount) return static_cast<BlendMode>(code);
    // With a null flag nothing is logged, though Normal is still returned.
    if (logged != nullptr && !*logged) {
        ZELogWarn("Layer style %s: blend mode %d is unknown; Normal is used", styleName, code);
        *logged = true;
    }
    return kBlendNormal;
}

std::string LayerStyleBlendSource(const char* fragment, BlendMode mode, const char* function) {
    std::string source = fragment;
    // Starts the appended GLSL on a line of its own, even if the fragment text ends without a line
    // break.
    source += '\n';
    source += BlendModes::GetBlendDefineStr(mode);
    source += "\nvec3 ";
    source += function;
    source += "(vec3 base, vec3 blend) {\n    return ";
    source += BlendModes::GetBlendName(mode);
    source += "(base, blend);\n}\n";
    return source;
}

}  // namespace Tolvane::Core
