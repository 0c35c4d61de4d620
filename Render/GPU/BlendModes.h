// The GLSL of the blend modes. Each mode is a self-contained text that defines, after any helper
// functions it needs, "vec3 Blend<Name>(vec3 base, vec3 blend)": base is the colour already drawn
// below, blend the colour being drawn, both straight RGB in 0..1. A shader generator pastes the
// definition text of one mode before main and calls the function by its name; two texts in one
// source would define the same helpers twice.
#pragma once

#include <string>

#include "Render/GPU/BlendMode.h"

namespace Tolvane::Core {

// A record of the constant table of function names.
struct StaticBlendName {
    BlendMode mode;
    char name[40];
};

class BlendModes {
public:
    // "BlendNormal" .. "BlendLuminosity"; empty for a code outside 0..28.
    static std::string GetBlendName(BlendMode mode);
    // The definition text; empty for a code outside 0..28.
    static std::string GetBlendDefineStr(BlendMode mode);
    // The After Effects name ("Normal", "Soft Light"...); empty for a code outside 0..28.
    static std::string GetBlendDisplayName(BlendMode mode);
};

extern const StaticBlendName StaticBlendNames[kBlendModeCount];

}  // namespace Tolvane::Core
