/*
 * Feeds Bodymovin JSON straight to BM_ConfigUtils as text and checks what the reader makes of it.
 * One shared text with deliberate gaps, duplicates and wrongly typed values covers the tolerant
 * cases; short texts written in the tests cover length rules and shapes that make a reader
 * invalid. The constructor does the parsing, so each test builds a reader, asks isValid() and then
 * looks at its public rows. The last test compares readers of the same text with each other and
 * with a copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Import/Bodymovin/BM_ConfigUtils.h"

namespace {

using Tolvane::Core::BM_ConfigUtils;

const char* kText =
    R"({"v": "5.7.4", "fr": 30, "ip": 10, "op": 70, "w": 320, "h": 180, "nm": "name",
    "assets": [{"id": "image_0", "w": 10, "h": 20, "u": "images/", "p": "a.png"},
               {"w": 1},
               {"id": "pre", "layers": [{"ind": 1, "ty": 2, "refId": "image_0"}]},
               {"id": "image_0", "w": 11, "u": "images/", "p": "b.png"}],
    "layers": [{"ind": 1, "ty": 0, "refId": "pre", "sr": 2, "ks": {"o": {"a": 0, "k": 100}}, "parent": 3,
                "masksProperties": [], "ef": {"not": "an array"}, "st": "x"},
               {"ind": 2, "ty": 1, "sc": "#ff0000", "sw": 10, "sh": 10},
               "not a layer"],
    "fonts": {"list": [{"fName": "Sans", "fFamily": "Sans", "ascent": 70}, {"fFamily": "Nameless"}]}})";

TEST(BodymovinReader, TopLevelValuesAndRows) {
    BM_ConfigUtils reader(kText, false);
    ASSERT_TRUE(reader.isValid());
    EXPECT_EQ(reader.getFrameCount(), 70u);  // "op" frames counted from 0, whatever "ip" is
    EXPECT_NEAR(reader.getDuration(), 70.0 / 30.0, 1e-12);
    EXPECT_EQ(reader.getWidth(), 320);
    EXPECT_EQ(reader.getVersion(), "3.0");  // whatever "v" says
    EXPECT_EQ(reader.version, "5.7.4");
    EXPECT_EQ(reader.getDescription(), "name");
    EXPECT_EQ(reader.getBackgroundColor().r, 0.0f);
    EXPECT_EQ(reader.getBackgroundColor().a, 1.0f);
    EXPECT_EQ(reader.getTemplateType(), 1);
    EXPECT_TRUE(reader.getReplaceableAsset().empty());
    EXPECT_TRUE(reader.getReplaceableAssetTimeRange().empty());
    EXPECT_EQ(reader.getAssetByUIKey("x").sourceType, 0);

    ASSERT_EQ(reader.assets.size(), 2u);  // the asset without an id is dropped
    EXPECT_EQ(reader.assets.at("image_0")->p,
              "b.png");  // a later asset of an id replaces the earlier
    EXPECT_EQ(reader.assets.at("pre")->layers.size(), 1u);
    // The array holds three entries; the plain string is skipped without making the reader
    // invalid, so two rows remain.
    ASSERT_EQ(reader.layers.size(), 2u);
    const auto& first = *reader.layers[0];
    EXPECT_EQ(first.sr, 2.0);
    EXPECT_EQ(first.parent, 3);
    // Nested values are kept as compact JSON text, so this compares the exact string, without the
    // spaces of the source text.
    EXPECT_EQ(first.ks, R"({"o":{"a":0,"k":100}})");
    EXPECT_EQ(first.masksProperties, "[]");
    EXPECT_EQ(first.ef, "");  // an object where an array belongs
    // "st" is the string "x" here; a value that is not a number reads as 0 and the row stays.
    EXPECT_EQ(first.st, 0.0);
    const auto& second = *reader.layers[1];
    EXPECT_EQ(second.parent, -1);
    EXPECT_EQ(second.sr, 1.0);  // a missing stretch is 1, not 0
    EXPECT_EQ(second.sc, "#ff0000");
    // Fonts are keyed by "fName", so the entry that has only a family is left out.
    ASSERT_EQ(reader.fonts.size(), 1u);
    EXPECT_EQ(reader.fonts.at("Sans")->ascent, 70.0);
}

TEST(BodymovinReader, LengthRules) {
    // A fractional frame count is cut, not rounded: 59.9 gives 59.
    EXPECT_EQ(BM_ConfigUtils(R"({"fr": 30, "op": 59.9})", false).getFrameCount(), 59u);
    EXPECT_EQ(BM_ConfigUtils(R"({"fr": 30, "op": -5})", false).getFrameCount(), 0u);
    // 1e300 fits no integer type, so only a non-zero count is asked for, not a particular one.
    EXPECT_GT(BM_ConfigUtils(R"({"fr": 30, "op": 1e300})", false).getFrameCount(), 0u);
    EXPECT_EQ(BM_ConfigUtils(R"({"op": 60})", false).getDuration(),
              0.0);  // no rate: no length in seconds
    BM_ConfigUtils empty("{}", false);
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.getFrameCount(), 0u);
}

TEST(BodymovinReader, WrongShapesAndMetadataOnly) {
    BM_ConfigUtils badAssets(R"({"fr": 30, "op": 10, "layers": [{"ind": 1}], "assets": {}})",
                             false);
    EXPECT_FALSE(badAssets.isValid());
    EXPECT_EQ(badAssets.layers.size(), 1u);  // rows read before the failure are kept
    EXPECT_FALSE(BM_ConfigUtils(R"({"layers": 1})", false).isValid());
    EXPECT_FALSE(BM_ConfigUtils(R"({"fonts": []})", false).isValid());
    EXPECT_FALSE(BM_ConfigUtils(R"({"assets": [{"id": "a", "layers": 3}]})", false).isValid());
    EXPECT_FALSE(BM_ConfigUtils("[]", false).isValid());
    EXPECT_FALSE(BM_ConfigUtils("{\"v\"", false).isValid());

    // With the second argument true the rows are not read: an object as "assets" and a number as
    // "layers", both refused above, do no harm here, while rate and length still come through.
    BM_ConfigUtils summary(R"({"fr": 30, "op": 10, "assets": {}, "layers": 1})", true);
    EXPECT_TRUE(summary.isValid());
    EXPECT_EQ(summary.getFrameCount(), 10u);
    EXPECT_TRUE(summary.layers.empty());
}

TEST(BodymovinReader, IdsAndCopies) {
    BM_ConfigUtils a(kText, false);
    BM_ConfigUtils b(kText, false);
    // Identical text still gives each reader its own prefix and main composition name; only a copy
    // shares them.
    EXPECT_NE(a.getMainCompName(), b.getMainCompName());
    EXPECT_NE(a.prefix(), b.prefix());
    BM_ConfigUtils copy(a);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.getMainCompName(), a.getMainCompName());
    EXPECT_EQ(copy.getUUid(), a.getUUid());
    EXPECT_EQ(copy.prefix(), a.prefix());
    EXPECT_EQ(copy.layers.size(), a.layers.size());
    EXPECT_NE(copy.layers[0].get(), a.layers[0].get());  // rows of its own
}

}  // namespace
