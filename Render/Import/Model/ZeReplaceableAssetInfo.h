// One user file for a replaceable asset (an element of the replacement description, or a path the
// application gave).
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

struct ZeReplaceableAssetInfo {
    std::string path;  // "main_file"
    int32_t loop = 0;
    float volume = 1.0f;
    double clipStart = -1.0;  // seconds; -1 means from the start
    double clipEnd = -1.0;    // seconds; -1 means to the end
    bool matting = false;
};

}  // namespace Tolvane::Core
