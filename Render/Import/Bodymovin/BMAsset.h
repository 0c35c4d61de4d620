// One asset row of a Bodymovin description: a media file ("u" folder, "p" name) or a
// precomposition with its own layer rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Bodymovin/BMLayer.h"

namespace Tolvane::Core {

struct BMAsset {
    std::string id;
    int32_t w = 0;
    int32_t h = 0;
    std::string u;  // folder part of a media path
    std::string p;  // file name (or an embedded data: URI, which the engine refuses)
    std::vector<std::unique_ptr<BMLayer>> layers;
};

}  // namespace Tolvane::Core
