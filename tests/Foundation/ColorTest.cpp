/*
 * Converts colours from and to hexadecimal text and compares them. Text that cannot be parsed
 * yields opaque white, the same as a default colour. A negative component marks a colour as unset,
 * which changes both how it prints and how it compares.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Foundation/Math/ColorT.h"

using namespace Tolvane::Core;

TEST(ColorT, ParsesHexTextForms) {
    struct Case {
        const char* text;
        float r, g, b, a;
    };
    // A short digit stands for itself doubled: 8 becomes 0x88, and 136 / 255 equals 8 / 15, hence
    // the fractions of 15.
    const Case cases[] = {
        {"#FFF", 1, 1, 1, 1},
        {"#FFFFFF", 1, 1, 1, 1},
        {"#f80", 1, 8 / 15.0f, 0, 1},
        {"#8F00", 1, 0, 0, 8 / 15.0f},         // #ARGB: alpha first
        {"#80FF0000", 1, 0, 0, 128 / 255.0f},  // #AARRGGBB
        {"#336699", 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1},
        {"#00000000", 0, 0, 0, 0},
        {"FF0000", 1, 1, 1, 1},  // no '#': white
        {"#12345", 1, 1, 1, 1},  // five digits: white
        {"#", 1, 1, 1, 1},
        {"", 1, 1, 1, 1},
        {"#GG0000", 1, 1, 1, 1},  // not hexadecimal: white
        {"#123456789", 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColorT<float> col(c.text);
        EXPECT_FLOAT_EQ(col.r, c.r);
        EXPECT_FLOAT_EQ(col.g, c.g);
        EXPECT_FLOAT_EQ(col.b, c.b);
        EXPECT_FLOAT_EQ(col.a, c.a);
    }
    EXPECT_TRUE(ColorT<float>(std::string("#FFFFFF")).equal(ColorT<float>()));
    // A null pointer is accepted and gives the default colour; the cast picks the overload for C
    // strings.
    EXPECT_TRUE(ColorT<float>(static_cast<const char*>(nullptr)).equal(ColorT<float>()));
}

TEST(ColorT, PrintsHexTextAlphaFirst) {
    struct Case {
        ColorT<float> color;
        const char* rgb;
        const char* argb;
    };
    // Channels are scaled by 255 and truncated, not rounded: 0.5 gives 127.5 and prints as 7F. One
    // negative channel is enough to print zeros throughout, alpha included.
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, "#FF7F00", "#FFFF7F00"},       {{0, 0, 0, 0}, "#000000", "#00000000"},
        {{-1, 0.5f, 0.5f, 1}, "#000000", "#00000000"},  // unset
        {{2, 0.5f, 1, 0.5f}, "#FF7FFF", "#7FFF7FFF"},   // above 1 is clamped
        {{0.2f, 0.4f, 0.6f, 1}, "#336699", "#FF336699"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.toHexString(false), c.rgb);
        EXPECT_EQ(c.color.toHexString(true), c.argb);
    }
}

TEST(ColorT, EqualityTreatsUnsetColoursAsOne) {
    const ColorT<float> unsetA(-1, 0, 0, 1);
    const ColorT<float> unsetB(0.3f, 0.3f, 0.3f, -0.5f);
    const ColorT<float> set(0.3f, 0.3f, 0.3f, 1);
    // The two differ in every channel but are both unset, one through red and the other through
    // alpha, so they count as equal.
    EXPECT_TRUE(unsetA.equal(unsetB));
    EXPECT_FALSE(unsetA.equal(set));
    EXPECT_FALSE(set.equal(unsetA));
    // Set colours are compared with a small tolerance: a difference of 5e-7 passes, while 0.01 in
    // alpha alone does not.
    EXPECT_TRUE(set.equal(ColorT<float>(0.3f + 5e-7f, 0.3f, 0.3f, 1)));
    EXPECT_FALSE(set.equal(ColorT<float>(0.3f, 0.3f, 0.3f, 0.99f)));
    EXPECT_FALSE(unsetA.isSet());
    EXPECT_TRUE(set.isSet());
}
