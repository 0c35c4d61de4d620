// The attribute records of replacement descriptions, read from JSON objects, and the
// description summary that reports records without a render tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Sources/ReplaceDescriptionSummary.h"
#include "Render/Sources/ReplaceSourceManager2.h"

using namespace Tolvane::Core;
using Media = ReplaceSourceManager2::MediaAttr;
using Text = ReplaceSourceManager2::TextAttr;

namespace {

// A parse error is reported together with its text, but the test goes on with the returned
// document.
JsonDocument parse(const std::string& json) {
    JsonDocument document;
    document.Parse(json.c_str());
    EXPECT_FALSE(document.HasParseError()) << json;
    return document;
}

// The parsed document is a temporary that is gone once the record is returned, so the tests read
// the records after their JSON has been destroyed.
Media media(const std::string& json) { return Media(parse(json)); }
Text text(const std::string& json) { return Text(parse(json)); }

}  // namespace

TEST(ReplaceAttributesTest, MediaPositionKeysShareOneFieldAndTheLaterWins) {
    struct Case {
        const char* json;
        float x, y;
        bool has;
    };
    // Keys are applied in the order they stand in the object, so swapping the two keys swaps the
    // winner. An array of one number sets x, leaves y at 0 and still counts as a position; a
    // string is ignored.
    for (const Case& c :
         {Case{R"({"position_ali": [3, 4]})", 3, 4, true},
          Case{R"({"position": [1, 2], "position_ali": [5, 6]})", 5, 6, true},
          Case{R"({"position_ali": [5, 6], "position": [1, 2]})", 1, 2, true},
          Case{R"({"position": [7]})", 7, 0, true}, Case{R"({"position": "7, 8"})", 0, 0, false}}) {
        SCOPED_TRACE(c.json);
        const Media attr = media(c.json);
        EXPECT_EQ(attr.position.x, c.x);
        EXPECT_EQ(attr.position.y, c.y);
        EXPECT_EQ(attr.hasPosition, c.has);
    }
}

TEST(ReplaceAttributesTest, MediaSizeTransformAndAdaptType) {
    // One number is enough to raise the size flag and leaves the height at 0, while an empty array
    // does not raise it.
    Media attr = media(R"({"size": [640]})");
    EXPECT_EQ(attr.width, 640);
    EXPECT_EQ(attr.height, 0);
    EXPECT_TRUE(attr.hasSize);
    EXPECT_FALSE(media(R"({"size": []})").hasSize);

    // Only an array of exactly six numbers is accepted. Five entries, seven entries or a string
    // among six leave the whole matrix at identity, with no partial copy of the good numbers.
    const float identity[6] = {1, 0, 0, 0, 1, 0};
    for (const char* json :
         {R"({"transform": [0, -1, 200, 1, 0]})", R"({"transform": [0, -1, 200, 1, 0, 0, 7]})",
          R"({"transform": [0, -1, 200, 1, 0, "0"]})"}) {
        SCOPED_TRACE(json);
        attr = media(json);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(attr.transform[i], identity[i]);
    }
    // The six numbers are two rows of three, as the identity above shows. This one maps (x, y) to
    // (200 - y, x), so (10, 20) goes to (180, 10).
    attr = media(R"({"transform": [0, -1, 200, 1, 0, 0]})");
    const float turned[6] = {0, -1, 200, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(attr.transform[i], turned[i]);

    // The JSON number 1.0 is a floating-point value and not an integer, so it is not taken and the
    // type stays 0.
    EXPECT_EQ(media(R"({"adapt_type": 1.0})").adaptType, 0);
    EXPECT_EQ(media(R"({"adapt_type": 3})").adaptType, 3);
}

TEST(ReplaceAttributesTest, MediaUserFileRecord) {
    // These are the values a record has when the JSON names none of the keys. A clip bound of -1
    // therefore means that none was given, since 0 is a usable time.
    const Media defaults;
    EXPECT_EQ(defaults.info.loop, 0);
    EXPECT_EQ(defaults.info.volume, 1.0f);
    EXPECT_EQ(defaults.info.clipStart, -1.0);
    EXPECT_EQ(defaults.info.clipEnd, -1.0);
    EXPECT_FALSE(defaults.info.matting);

    const Media attr = media(
        R"({"clip_start": 1.1, "clip_end": 2.5, "loop": 1, "volume": 0.25, "matting": true})");
    // The clip times pass through a float before they are stored as doubles, so 1.1 comes out as
    // about 1.10000002. An exact comparison with 1.1 fails, while 2.5 survives because a float
    // holds it exactly.
    EXPECT_EQ(attr.info.clipStart, static_cast<double>(1.1f));
    EXPECT_NE(attr.info.clipStart, 1.1);
    EXPECT_EQ(attr.info.clipEnd, 2.5);
    EXPECT_EQ(attr.info.loop, 1);
    EXPECT_EQ(attr.info.volume, 0.25f);
    EXPECT_TRUE(attr.info.matting);
    // A fractional number is not accepted for the integer field, so loop keeps its default and is
    // not cut to 1.
    EXPECT_EQ(media(R"({"loop": 1.5})").info.loop, 0);
}

TEST(ReplaceAttributesTest, TextFontSizes) {
    struct Case {
        const char* json;
        int size;
    };
    // The size is cut to a whole number before it is checked: 36.9 gives 36, but 0.5 becomes 0 and
    // is rejected like 0 and -12. Rejected sizes, arrays and numbers beyond the int range all give
    // -1.
    for (const Case& c : {Case{R"({"size": 36.9})", 36}, Case{R"({"size": 0})", -1},
                          Case{R"({"size": -12})", -1}, Case{R"({"size": 0.5})", -1},
                          Case{R"({"size": [36]})", -1}, Case{R"({"size": 1e300})", -1}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(text(c.json).fontSize, c.size);
    }
}

TEST(ReplaceAttributesTest, TextColours) {
    struct Case {
        const char* json;
        float r, g, b, a;
    };
    // In the three-digit form each digit is doubled, so 8 becomes 0x88, and 136 / 255 is 8 / 15.
    // With eight digits the alpha comes first: 0x80 gives 128 / 255. A colour name is not
    // understood and gives opaque white.
    for (const Case& c : {Case{R"({"fill": "#F80"})", 1, 8 / 15.0f, 0, 1},
                          Case{R"({"fill": "#80FF0000"})", 1, 0, 0, 128 / 255.0f},
                          Case{R"({"fill": "red"})", 1, 1, 1, 1}}) {
        SCOPED_TRACE(c.json);
        const Text attr = text(c.json);
        EXPECT_NEAR(attr.fill.r, c.r, 1e-6);
        EXPECT_NEAR(attr.fill.g, c.g, 1e-6);
        EXPECT_NEAR(attr.fill.b, c.b, 1e-6);
        EXPECT_NEAR(attr.fill.a, c.a, 1e-6);
        // Even the colour that could not be read counts as set, because its key was present. The
        // stroke has no key in these cases and stays unset.
        EXPECT_TRUE(ReplaceSourceManager2::colorIsSet(attr.fill));
        EXPECT_FALSE(ReplaceSourceManager2::colorIsSet(attr.stroke));
    }
}

TEST(ReplaceAttributesTest, TextFlagsFollowTheirKeys) {
    // Truncation is on by default while its flag is down, so only the flag tells a default from a
    // value given in the JSON.
    const Text none = text("{}");
    EXPECT_TRUE(none.truncate);
    EXPECT_FALSE(none.hasTruncate || none.hasText || none.hasAdapt || none.hasStrokeWidth ||
                 none.hasStrokeOverFill || none.hasLineSpacingMode || none.hasLineSpacing ||
                 none.hasPosition);
    // The "adapt" key appears twice on purpose: the later false replaces the earlier true, and the
    // flag stays raised.
    const Text all = text(
        R"({"text": "", "adapt": true, "stroke_width": 2, "stroke_over_fill": true,
            "truncate": false, "line_h_s": true, "line_h": 1.5, "font_family": "Sans",
            "font_file": "f.ttf", "position_ali": [1, 2], "adapt": false})");
    EXPECT_TRUE(all.hasText);
    EXPECT_TRUE(all.text.empty());
    EXPECT_TRUE(all.hasAdapt);
    EXPECT_FALSE(all.adapt);
    EXPECT_TRUE(all.hasStrokeWidth);
    EXPECT_EQ(all.strokeWidth, 2.0f);
    EXPECT_TRUE(all.hasTruncate);
    EXPECT_FALSE(all.truncate);
    EXPECT_TRUE(all.hasLineSpacing);
    EXPECT_EQ(all.lineSpacing, 1.5f);
    EXPECT_EQ(all.fontFamily, "Sans");
    EXPECT_EQ(all.fontFile, "f.ttf");
    EXPECT_TRUE(all.hasPosition);
}

TEST(ReplaceAttributesTest, SummaryGivesEffectiveTypesAndSkipReasons) {
    // Top-level records are matched to these assets by position, so the order matters: the first
    // record goes to "image", the fourth to "solid", and the fifth has no asset left.
    std::vector<TemplateAsset> assets(4);
    assets[0].key = "image";
    assets[0].sourceType = 1;
    assets[1].key = "area";
    assets[1].sourceType = 1;
    assets[1].replaceable = true;
    assets[1].replaceType = 2;
    assets[2].key = "words";
    assets[2].sourceType = 6;
    assets[3].key = "solid";
    assets[3].sourceType = 4;
    std::vector<ReplaceOutcome> out;
    const std::string json = R"([
        {"type": 2, "main_file": "/nonexistent/a.png", "volume": 0.5, "attr": {"volume": 0.75}},
        {"type": 2},
        {"type": 1, "power_text": {}},
        {"main_file": "customProvider_x"},
        {"main_file": "b.png", "replaces": [{"type": 1, "d_key": ""}, {"d_key": "k"},
                                            {"type": 2, "d_key": "k", "attr": {"text": "t"}}]}
    ])";
    ASSERT_TRUE(ReplaceDescriptionSummary::Summarise(assets, json, out));
    // Five top-level records and the three "replaces" entries of the last one make eight outcomes.
    // The nested entries follow their parent and are judged on their own, although the parent
    // itself is skipped.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0].type, 1);  // a text record with a main file is a media record
    EXPECT_EQ(out[0].reason, "missing file");
    // The volume inside "attr" wins over the 0.5 given beside it.
    EXPECT_NE(out[0].attributes.find("\"volume\":0.75"), std::string::npos) << out[0].attributes;
    EXPECT_EQ(out[1].reason, "no attr object");
    EXPECT_EQ(out[2].type, 3);  // an empty "power_text" object makes a power-text record
    EXPECT_TRUE(out[2].applied) << out[2].reason;  // the text asset's source takes it
    EXPECT_EQ(out[3].reason, "type mismatch");
    EXPECT_EQ(out[4].reason, "index past the assets");
    // Nested outcomes carry their place in the "replaces" array, which is 0 for the first.
    EXPECT_EQ(out[5].precise, 0);
    EXPECT_EQ(out[5].reason, "empty d_key");
    EXPECT_EQ(out[6].reason, "no valid type");
    EXPECT_TRUE(out[7].applied);
    EXPECT_EQ(out[7].type, 2);

    out.clear();
    // The description must be an array at the top level. A single object is refused just like text
    // that does not parse.
    EXPECT_FALSE(ReplaceDescriptionSummary::Summarise(assets, R"({"main_file": "a"})", out));
    EXPECT_FALSE(ReplaceDescriptionSummary::Summarise(assets, "[", out));
}
