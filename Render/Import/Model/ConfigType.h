// The format of the description file a template folder holds.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum ConfigType : int32_t {
    ConfigTypeNone = 0,       // no description found
    ConfigTypeZE1 = 1,        // config.json
    ConfigTypeZE2 = 2,        // ze.json
    ConfigTypeBodymovin = 3,  // data.json
};

}  // namespace Tolvane::Core
