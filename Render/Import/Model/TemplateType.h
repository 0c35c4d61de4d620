// The kind bits of a template description ("type"), and the format of a description file.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

// A bit set: a template may carry several of these.
enum TemplateType : int32_t {
    TemplateTypeNone = 0,
    TemplateTypeNormal = 1,   // one main composition
    TemplateTypeDynamic = 2,  // segments assembled from the user's files
    TemplateTypeFilter = 4,
    TemplateTypeBlank = 8,  // a canvas filled by program
    TemplateTypeSticker = 0x80,
    TemplateTypeCamera = 0x100,
};

}  // namespace Tolvane::Core
