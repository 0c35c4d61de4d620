/*
 * Pairs texture names with weights taken two at a time: names {7, 9} with values {1, 0, 0.5, 0.2}
 * give (7, 1, 0) and (9, 0.5, 0.2).
 */
#include "Render/GPU/MergeData.h"

#include <cstddef>

namespace Tolvane::Core {

void MergeData::Alloc(const std::vector<GLuint>& names, const std::vector<float>& values,
                      std::vector<MergeData>& out) {
    if (values.size() != names.size() * 2) return;
    out.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        out[i].texture = names[i];
        out[i].multiplier = values[2 * i];
        out[i].addend = values[2 * i + 1];
    }
}

}  // namespace Tolvane::Core
