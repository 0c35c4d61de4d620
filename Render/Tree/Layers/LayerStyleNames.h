// Every name the layer-style registry answers for, one line each, in byte order. A style
// registrar added anywhere in the library adds its name here; the registry test creates and
// clones every name of this list and fails on a registered name that is missing from it.
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

inline const std::vector<std::string>& LayerStyleNames() {
    static const std::vector<std::string> names = {
        "dropShadow/enabled",
        "frameFX/enabled",
        "solidFill/enabled",
    };
    return names;
}

}  // namespace Tolvane::Core
