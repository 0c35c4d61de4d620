#include "Render/GPU/BlendPassShaders.h"

#include "Render/GPU/BlendModes.h"

namespace Tolvane {
namespace Core {

namespace {
const char kBackgroundSwitch[] = "#define BLEND_WITH_BACKGROUND\n";
}

std::string MakeBlendFragmentSource(const char* fragment, bool withBackground, BlendMode mode) {
    // A code that names no mode blends as Normal.
    if (mode < 0 || mode >= kBlendModeCount) mode = kBlendNormal;
    std::string source = withBackground ? kBackgroundSwitch : "";
    source += BlendModes::GetBlendDefineStr(mode);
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
    key += std::to_string(static_cast<int>(mode));
    return key;
}

}  // namespace Core
}  // namespace Tolvane
