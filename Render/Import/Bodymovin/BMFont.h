// One font row of a Bodymovin description ("fonts"."list").
#pragma once

#include <string>

namespace Tolvane::Core {

struct BMFont {
    std::string fPath;
    std::string fFamily;
    std::string fStyle;
    std::string fName;
    std::string fClass;
    std::string fWeight;
    double ascent = 0.0;
};

}  // namespace Tolvane::Core
