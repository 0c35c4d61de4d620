/*
 * Checks a record of text settings in which every setter stores a value and also raises a bit in a
 * shared flag word. The change queries read those bits, equality compares them along with most of
 * the values, and a reset clears them. Two records must therefore have had the same setters called
 * before a comparison says anything about their values.
 */
#include <gtest/gtest.h>

#include "Render/Sources/UserTextData.h"

using namespace Tolvane::Core;

TEST(UserTextData, ContentIsNormalisedAndFlagged) {
    UserTextData data;
    EXPECT_EQ(data.changedFlags(), 0u);
    EXPECT_EQ(data.adapt(), -1);
    EXPECT_EQ(data.truncate(), 1);
    // A carriage return followed by a line feed counts as one break, so it becomes a single line
    // feed and not two.
    data.setContent("a\r\nb\rc\nd");
    EXPECT_EQ(data.getContent(), "a\nb\nc\nd");
    EXPECT_EQ(data.changedFlags(), 0x1u);
    EXPECT_TRUE(data.contentChanged());
    EXPECT_FALSE(data.fontFileChanged());

    // Setting a value equal to the default still raises the bit.
    data.setStrokeOverFill(false);
    EXPECT_TRUE(data.strokeStyleChanged());
    // Bits add up over calls: 0x1 for the content and 0x40 for the stroke order.
    EXPECT_EQ(data.changedFlags(), 0x41u);
}

TEST(UserTextData, EachSetterRaisesItsOwnBit) {
    struct Case {
        void (*set)(UserTextData&);
        uint32_t bit;
        bool (UserTextData::*query)() const;
    } cases[] = {
        {[](UserTextData& d) { d.setContent("x"); }, 0x1, &UserTextData::contentChanged},
        {[](UserTextData& d) { d.setFontFile("f.ttf"); }, 0x2, &UserTextData::fontFileChanged},
        {[](UserTextData& d) {
             d.setFillColor({1, 0, 0, 1});
         },
         0x4, &UserTextData::fillColorChanged},
        {[](UserTextData& d) {
             d.setStrokeColor({0, 1, 0, 1});
         },
         0x8, &UserTextData::strokeColorChanged},
        {[](UserTextData& d) { d.setFontSize(12); }, 0x10, &UserTextData::fontSizeChanged},
        {[](UserTextData& d) { d.setStrokeWidth(2); }, 0x20, &UserTextData::strokeWidthChanged},
        {[](UserTextData& d) { d.setStrokeOverFill(true); }, 0x40,
         &UserTextData::strokeStyleChanged},
        {[](UserTextData& d) { d.setAdapt(2); }, 0x80, &UserTextData::adaptChanged},
        {[](UserTextData& d) { d.setFontFamily("Sans"); }, 0x100, &UserTextData::fontFamilyChanged},
        {[](UserTextData& d) { d.setTruncate(0); }, 0x200, &UserTextData::truncateChanged},
        {[](UserTextData& d) { d.setUseStandardLineSpace(true); }, 0x400,
         &UserTextData::standardLineSpaceChanged},
        {[](UserTextData& d) { d.setLineSpace(1.5f); }, 0x800, &UserTextData::lineSpaceChanged},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh object, so the exact comparison also proves that the
        // setter raises no other bit.
        UserTextData d;
        c.set(d);
        EXPECT_EQ(d.changedFlags(), c.bit);
        EXPECT_TRUE((d.*c.query)());
    }
}

TEST(UserTextData, EqualityIgnoresTruncateAndLineSpacing) {
    UserTextData a, b;
    a.setFontSize(10);
    b.setFontSize(10);
    a.setTruncate(0);  // raises a flag: flags now differ
    EXPECT_NE(a, b);
    // Once b has its truncate bit too, both flag words are equal again and the differing values 0
    // and 3 are ignored.
    b.setTruncate(3);
    b.setLineSpace(0);
    a.setLineSpace(4);
    EXPECT_EQ(a, b);  // same flags, only truncate and line space differ

    // Stroke widths are compared with a tolerance, so a difference of 1e-7 does not count.
    b.setStrokeWidth(1e-7f);
    a.setStrokeWidth(0);
    EXPECT_EQ(a, b);
    b.setFillColor({0.5f, 0, 0, 1});
    a.setFillColor({0.5f, 0, 0, 1});
    EXPECT_EQ(a, b);
    // Both records now have the font family bit, so the inequality comes from the names
    // themselves.
    b.setFontFamily("Other");
    a.setFontFamily("Sans");
    EXPECT_NE(a, b);
}

TEST(UserTextData, ResetUnsetsColoursAndFlags) {
    UserTextData d;
    d.setContent("x");
    d.setFillColor({1, 1, 1, 1});
    d.setFontSize(30);
    d.reset();
    EXPECT_EQ(d.changedFlags(), 0u);
    EXPECT_FALSE(d.contentChanged());
    EXPECT_FALSE(d.fillColorChanged());
    EXPECT_EQ(d.getContent(), "");
    EXPECT_EQ(d.getFontSize(), 0);
    // Unset colours hold -1 in every channel, which lies outside the range 0 to 1 and so cannot be
    // confused with transparent black.
    for (const ColorT<float>& c : {d.getFillColor(), d.getStrokeColor()}) {
        EXPECT_EQ(c.r, -1);
        EXPECT_EQ(c.g, -1);
        EXPECT_EQ(c.b, -1);
        EXPECT_EQ(c.a, -1);
    }
}
