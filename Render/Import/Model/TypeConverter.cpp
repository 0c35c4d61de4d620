#include "Render/Import/Model/TypeConverter.h"

#include <iterator>

namespace Tolvane::Core {

namespace {

BlendMode fromTable(const int* table, int count, int first, int code) {
    if (code < first || code >= first + count) return static_cast<BlendMode>(0);
    return static_cast<BlendMode>(table[code - first]);
}

// After Effects transfer modes 0..37. 17 to 22 are the stencil, silhouette, luminescent and
// alpha-add modes, which the engine draws as Normal.
constexpr int kTransferModes[] = {
    0,  0,  0,  0,  5,  3,  10, 11, 12, 13,  //  0 copy .. 9 hard light
    2,  1,  0,  25, 26, 27, 28, 0,  0,  0,   // 10 darken .. 19
    0,  0,  0,  0,  11, 9,  7,  14, 15, 16,  // 20 .. 29 linear dodge (24 classic burn -> Overlay)
    17, 18, 19, 20, 21, 0,  0,  6,           // 30 linear burn .. 37 subtract
};

// Layer-style blend modes 4..32.
constexpr int kLayerStyleModes[] = {
    2, 3, 15, 17, 0,  0,  1,  10, 14, 16,  //  4 .. 13
    0, 0, 11, 12, 13, 19, 18, 20, 21, 0,   // 14 .. 23
    7, 9, 0,  25, 26, 27, 28, 0,  6,       // 24 .. 32
};

// Text character blend modes 4..29; differs from the layer-style order at 6/7, 9, 12/13, 18/19.
constexpr int kTextModes[] = {
    2, 3,  17, 15, 0,  5,  1,  10, 16, 14,  //  4 .. 13
    0, 11, 12, 13, 18, 19, 20, 21, 0,  7,   // 14 .. 23
    9, 0,  25, 26, 27, 28,                  // 24 .. 29
};

}  // namespace

const BlendMode TypeConverter::AE_Shape_Blend_Modes[AE_Shape_Blend_Modes_Count] = {
    BlendMode(0),  BlendMode(0),  BlendMode(0),  BlendMode(2),  BlendMode(3),  BlendMode(15),
    BlendMode(17), BlendMode(0),  BlendMode(0),  BlendMode(1),  BlendMode(10), BlendMode(14),
    BlendMode(16), BlendMode(0),  BlendMode(0),  BlendMode(11), BlendMode(12), BlendMode(13),
    BlendMode(18), BlendMode(19), BlendMode(20), BlendMode(21), BlendMode(0),  BlendMode(7),
    BlendMode(9),  BlendMode(0),  BlendMode(25), BlendMode(26), BlendMode(27), BlendMode(28),
};

BlendMode TypeConverter::ConvertTransferToBlendMode(int transferMode) {
    return fromTable(kTransferModes, static_cast<int>(std::size(kTransferModes)), 0, transferMode);
}

int TypeConverter::ConvertMaskModeToClipType(int maskMode) {
    switch (maskMode) {
        case 2:
            return 2;  // subtract: difference
        case 3:
            return 0;  // intersect: intersection
        case 5:
            return 0;  // darken: intersection
        case 6:
            return 3;  // difference: xor
        default:
            return 1;  // none, add, lighten and unknown modes: union
    }
}

void TypeConverter::ConvertLayerTypeToObjTypeAndFlags(int layerType, int& objectType, int& flags) {
    objectType = 0;
    flags = 0;
    if (layerType & (1 | 2)) objectType = (layerType & 2) ? 1 : 0;  // light, else AV
    if (layerType & 4) {
        objectType = 2;  // camera, looking at its point of interest
        flags |= 0x2000;
    }
    if (layerType & 8) {
        objectType = 3;  // text, collapsed
        flags |= 0x80;
    }
    if (layerType & 0x10) {
        objectType = 4;  // shape, collapsed
        flags |= 0x80;
    }
    if (layerType & 0x100) flags |= 0x40000;  // guide
    if (layerType & 0x200) flags |= 0x200;    // adjustment
    if (layerType & 0x400) flags |= 0x10000;  // null
    if (layerType & 0x800) flags |= 2;        // audio active
    if (layerType & 0x10000) flags |= 0x800;  // 3D
    if (layerType & 0x20000) flags |= 0x80;   // collapse transformations
}

BlendMode TypeConverter::ConvertLayerStyleBlendMode(int mode) {
    return fromTable(kLayerStyleModes, static_cast<int>(std::size(kLayerStyleModes)), 4, mode);
}

BlendMode TypeConverter::ConvertTextBlendMode(int mode) {
    return fromTable(kTextModes, static_cast<int>(std::size(kTextModes)), 4, mode);
}

}  // namespace Tolvane::Core
