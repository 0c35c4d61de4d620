// The fixed tables that turn After Effects codes, as the template descriptions carry them, into
// the engine's values: layer transfer modes, mask modes, ZE1 layer type bits, layer-style and
// text blend modes, and shape blend modes. Stateless; used while templates are loaded.
#pragma once

#include "Render/GPU/BlendMode.h"

namespace Tolvane::Core {

class TypeConverter {
public:
    // After Effects transfer mode (0 to 37) to blend mode; anything else gives Normal. Note that
    // classic colour burn (24) gives Overlay.
    static BlendMode ConvertTransferToBlendMode(int transferMode);
    // After Effects mask mode to the polygon clipper's clip type (0 intersection, 1 union,
    // 2 difference, 3 xor): subtract 2, intersect 0, lighten 1, darken 0, difference 3; every
    // other mode (none and add included) 1.
    static int ConvertMaskModeToClipType(int maskMode);
    // ZE1 layer type bits to the render layer's object type and flags (After Effects SDK
    // numbering); a later bit's object type overrides an earlier one's.
    static void ConvertLayerTypeToObjTypeAndFlags(int layerType, int& objectType, int& flags);
    // Layer-style blend mode (4 to 32) to blend mode; anything else gives Normal.
    static BlendMode ConvertLayerStyleBlendMode(int mode);
    // Text character blend mode (4 to 29) to blend mode; anything else gives Normal.
    static BlendMode ConvertTextBlendMode(int mode);

    // Shape blend modes by After Effects code 0 to 29; its users decide what a code outside the
    // table means.
    static constexpr int AE_Shape_Blend_Modes_Count = 30;
    static const BlendMode AE_Shape_Blend_Modes[AE_Shape_Blend_Modes_Count];
};

}  // namespace Tolvane::Core
