// How a layer's colour combines with the colour already drawn below it: the After Effects modes
// plus Average, Negation, Reflect, Glow and Phoenix. Codes outside 0..28 name no mode.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum BlendMode : int32_t {
    kBlendNormal = 0,
    kBlendLighten = 1,
    kBlendDarken = 2,
    kBlendMultiply = 3,
    kBlendAverage = 4,
    kBlendAdd = 5,
    kBlendSubtract = 6,
    kBlendDifference = 7,
    kBlendNegation = 8,
    kBlendExclusion = 9,
    kBlendScreen = 10,
    kBlendOverlay = 11,
    kBlendSoftLight = 12,
    kBlendHardLight = 13,
    kBlendColorDodge = 14,
    kBlendColorBurn = 15,
    kBlendLinearDodge = 16,
    kBlendLinearBurn = 17,
    kBlendLinearLight = 18,
    kBlendVividLight = 19,
    kBlendPinLight = 20,
    kBlendHardMix = 21,
    kBlendReflect = 22,
    kBlendGlow = 23,
    kBlendPhoenix = 24,
    kBlendHue = 25,
    kBlendSaturation = 26,
    kBlendColor = 27,
    kBlendLuminosity = 28,
};

constexpr int kBlendModeCount = 29;

}  // namespace Tolvane::Core
