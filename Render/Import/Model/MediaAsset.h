// A picture or clip a template description names, as `tolvane info` lists them: the id layers
// use, the file (folder part and name as the description gives them; empty for an embedded
// image), the size the description gives, and whether its data are embedded in the description.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

struct MediaAsset {
    std::string id;
    std::string file;
    int32_t width = 0;
    int32_t height = 0;
    bool embedded = false;
};

}  // namespace Tolvane::Core
