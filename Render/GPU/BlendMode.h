// The engine's blend modes: how a layer's colour combines with what lies below it. Codes outside
// 0..28 name no mode.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum BlendMode : int32_t {
    BlendNormal = 0,
    BlendLighten = 1,
    BlendDarken = 2,
    BlendMultiply = 3,
    BlendAverage = 4,
    BlendAdd = 5,
    BlendSubtract = 6,
    BlendDifference = 7,
    BlendNegation = 8,
    BlendExclusion = 9,
    BlendScreen = 10,
    BlendOverlay = 11,
    BlendSoftLight = 12,
    BlendHardLight = 13,
    BlendColorDodge = 14,
    BlendColorBurn = 15,
    BlendLinearDodge = 16,
    BlendLinearBurn = 17,
    BlendLinearLight = 18,
    BlendVividLight = 19,
    BlendPinLight = 20,
    BlendHardMix = 21,
    BlendReflect = 22,
    BlendGlow = 23,
    BlendPhoenix = 24,
    BlendHue = 25,
    BlendSaturation = 26,
    BlendColor = 27,
    BlendLuminosity = 28,
};

}  // namespace Tolvane::Core
