/*
 * Pins the number tables that TypeConverter uses to translate a template's blend modes, mask modes
 * and layer type bits into the engine's own values. Each test feeds in numbers and compares the
 * results, including numbers that have no counterpart and fall back to a default.
 */
#include <gtest/gtest.h>

#include "Render/Import/Model/TypeConverter.h"

namespace {

using Tolvane::Core::TypeConverter;

TEST(TypeConverter, TransferModes) {
    const struct {
        int in;
        int out;
    } cases[] = {{0, 0},  {4, 5},   {5, 3},   {13, 25}, {17, 0}, {22, 0}, {24, 11},
                 {26, 7}, {28, 15}, {34, 21}, {35, 0},  {37, 6}, {38, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TypeConverter::ConvertTransferToBlendMode(c.in), c.out) << c.in;
}

TEST(TypeConverter, MaskModes) {
    // The index is the mode. The fallback for an unknown mode is 1, the same as for mode 0,
    // whereas an unknown transfer mode falls back to 0.
    const int expected[] = {1, 1, 2, 0, 1, 0, 3, 1};  // modes 0..7
    for (int mode = 0; mode < 8; ++mode)
        EXPECT_EQ(TypeConverter::ConvertMaskModeToClipType(mode), expected[mode]) << mode;
    EXPECT_EQ(TypeConverter::ConvertMaskModeToClipType(-5), 1);
}

TEST(TypeConverter, LayerTypeBits) {
    const struct {
        int type;
        int object;
        int flags;
    } cases[] = {
        {0x18, 4, 0x80},                   // text then shape: the later bit's kind wins
        {0x10804, 2, 0x2000 | 0x800 | 2},  // camera, 3D, audio
        {0x3, 1, 0},                       // the light bit wins over the AV bit
        {0x1 | 0x100 | 0x200 | 0x400 | 0x20000, 0, 0x40000 | 0x200 | 0x10000 | 0x80},
    };
    for (const auto& c : cases) {
        // Both start at -1, a value no row expects, so an output the converter leaves unset is
        // noticed even where the expected value is 0.
        int object = -1;
        int flags = -1;
        TypeConverter::ConvertLayerTypeToObjTypeAndFlags(c.type, object, flags);
        EXPECT_EQ(object, c.object) << c.type;
        EXPECT_EQ(flags, c.flags) << c.type;
    }
}

TEST(TypeConverter, LayerStyleAndTextTablesDiffer) {
    // The same number means different things in the two tables: 32 gives 6 for a layer style but 0
    // for text, and 9 gives 0 and 5. They cannot be merged.
    EXPECT_EQ(TypeConverter::ConvertLayerStyleBlendMode(32), 6);
    EXPECT_EQ(TypeConverter::ConvertTextBlendMode(32), 0);
    EXPECT_EQ(TypeConverter::ConvertLayerStyleBlendMode(3), 0);
    EXPECT_EQ(TypeConverter::ConvertLayerStyleBlendMode(6), 15);
    EXPECT_EQ(TypeConverter::ConvertTextBlendMode(6), 17);
    EXPECT_EQ(TypeConverter::ConvertLayerStyleBlendMode(9), 0);
    EXPECT_EQ(TypeConverter::ConvertTextBlendMode(9), 5);
    EXPECT_EQ(TypeConverter::ConvertTextBlendMode(29), 28);
    EXPECT_EQ(TypeConverter::AE_Shape_Blend_Modes_Count, 30);
    EXPECT_EQ(TypeConverter::AE_Shape_Blend_Modes[3], 2);
    // With 30 entries, 29 is the last index; it holds 28, which is also what the text conversion
    // returns for 29.
    EXPECT_EQ(TypeConverter::AE_Shape_Blend_Modes[29], 28);
}

}  // namespace
