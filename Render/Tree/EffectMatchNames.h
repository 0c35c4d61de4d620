// Every match name the effect registry answers for, one line each, in byte order. An effect
// registrar added anywhere in the library adds its name here; the registry test creates and
// clones every name of this list and fails on a registered name that is missing from it.
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

inline const std::vector<std::string>& EffectMatchNames() {
    static const std::vector<std::string> names = {
        "ADBE BEZMESH",
        "ADBE Box Blur2",
        "ADBE Corner Pin",
        "ADBE Fast Blur",
        "ADBE Gaussian Blur",
        "ADBE Gaussian Blur 2",
        "ADBE Linear Wipe",
        "ADBE Motion Blur",
        "ADBE Tile",
        "ADBE Venetian Blinds",
        "CC Image Wipe",
        "CC Power Pin",
        "CC Radial Blur",
        "CC Radial ScaleWipe",
        "VIDEOCOPILOT VCReflect",
        "ZE_Bezier_Warp",
        "ZE_Bilateral_Blur",
        "ZE_Camera_Blur",
        "ZE_Channel_Shift",
        "ZE_Corner_Pin",
        "ZE_Displacement_Map",
        "ZE_Dynamic_Frame",
        "ZE_Fast_Blur",
        "ZE_Gaussian_Blur",
        "ZE_Glow",
        "ZE_God_Ray",
        "ZE_Linear_Wipe",
        "ZE_Simple_Tile",
        "ZE_Slicer",
        "ZE_SuperGrid",
        "ZE_TrackMatte",
        "ZE_Transition_Kit",
        "ZE_Vignette",
    };
    return names;
}

}  // namespace Tolvane::Core
