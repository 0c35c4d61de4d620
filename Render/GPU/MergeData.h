// One input of the glow's merge stage: a texture and its weight (multiplier, addend).
#pragma once

#include <vector>

#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

struct MergeData {
    GLuint texture = 0;
    float multiplier = 0.0f;
    float addend = 0.0f;

    // With exactly two values per name, sizes out to the names and fills entry i with
    // (names[i], values[2i], values[2i + 1]); otherwise leaves out unchanged.
    static void Alloc(const std::vector<GLuint>& names, const std::vector<float>& values,
                      std::vector<MergeData>& out);
};

}  // namespace Tolvane::Core
