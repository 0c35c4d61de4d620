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
        "ADBE Remove Color Matting",
        "ADBE Shift Channels",
        "ADBE Threshold2",
        "ADBE Tile",
        "ADBE Tint",
        "ADBE Tritone",
        "ADBE Venetian Blinds",
        "CC Image Wipe",
        "CC Power Pin",
        "CC Radial Blur",
        "CC Radial ScaleWipe",
        "VIDEOCOPILOT VCReflect",
        "ZE_3D_Bevel",
        "ZE_Bezier_Warp",
        "ZE_Bilateral_Blur",
        "ZE_Camera_Blur",
        "ZE_Channel_Shift",
        "ZE_Chroma_Key",
        "ZE_Color_Channel_Adjustment",
        "ZE_Color_Curve",
        "ZE_Color_Studio",
        "ZE_Color_Wheel",
        "ZE_Contrast",
        "ZE_Corner_Pin",
        "ZE_Displacement_Map",
        "ZE_Dynamic_Frame",
        "ZE_EdgeChokerEffect",
        "ZE_Face_Beauty",
        "ZE_Face_Landmark_Display",
        "ZE_Face_Landmark_Tessellation",
        "ZE_Face_ReShape",
        "ZE_Face_ReShape_Mediapipe",
        "ZE_Face_Touch",
        "ZE_Fast_Blur",
        "ZE_Fill",
        "ZE_Game_Screen",
        "ZE_Gamma",
        "ZE_Gaussian_Blur",
        "ZE_Glass",
        "ZE_Glow",
        "ZE_God_Ray",
        "ZE_Half_Tone",
        "ZE_Hue_And_Saturation",
        "ZE_Hue_Saturation_New",
        "ZE_Lego",
        "ZE_Level_Adjustment",
        "ZE_Levels",
        "ZE_Linear_Wipe",
        "ZE_Look_Up_Image",
        "ZE_Money_Filter",
        "ZE_Multi_Color_Adjust",
        "ZE_Neon",
        "ZE_Pixel_Screen",
        "ZE_Shape_Echo",
        "ZE_Simple_Box",
        "ZE_Simple_Cylinder",
        "ZE_Simple_Tile",
        "ZE_Slicer",
        "ZE_SuperGrid",
        "ZE_Super_Glitch",
        "ZE_Super_Mosaic",
        "ZE_TrackMatte",
        "ZE_Transition_Kit",
        "ZE_Vignette",
    };
    return names;
}

}  // namespace Tolvane::Core
