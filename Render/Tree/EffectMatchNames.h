// Every match name the effect registry answers for, one line each, in byte order. An effect
// registrar added anywhere in the library adds its name here; the registry test creates and
// clones every name of this list and fails on a registered name that is missing from it.
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

inline const std::vector<std::string>& EffectMatchNames() {
    static const std::vector<std::string> names = {
        "ADBE Box Blur2",       "ADBE Fast Blur",    "ADBE Gaussian Blur",
        "ADBE Gaussian Blur 2", "ADBE Motion Blur",  "CC Radial Blur",
        "ZE_3D_Bevel",          "ZE_Bilateral_Blur", "ZE_Camera_Blur",
        "ZE_Channel_Shift",     "ZE_Dynamic_Frame",  "ZE_Fast_Blur",
        "ZE_Gaussian_Blur",     "ZE_Glass",          "ZE_Glow",
        "ZE_God_Ray",           "ZE_Neon",           "ZE_SuperGrid",
        "ZE_TrackMatte",        "ZE_Vignette",
    };
    return names;
}

}  // namespace Tolvane::Core
