/*
 * Pins down the JSON form of a text document: its defaults, what reading accepts, clamps or
 * ignores, and that a round trip loses nothing. Reading lays the JSON's members over a document
 * passed in, so a test can tell an ignored member from one reset to its default.
 */
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Text/TextDocument.h"

using namespace Tolvane::Core;

namespace {
std::string toJsonText(const TextDocument& document) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    document.toJson(writer);
    return buffer.GetString();
}

TextDocument read(const char* text, TextDocument document = TextDocument()) {
    JsonDocument json;
    // Full precision parses decimals to the nearest double, which the exact comparisons after a
    // round trip rely on.
    json.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text);
    document.fromJson(json);
    return document;
}
}  // namespace

TEST(TextDocument, DefaultsAndTheirJson) {
    EXPECT_EQ(
        toJsonText(TextDocument()),
        R"({"c":"","bt":0,"bx":[0,0,0,0],"cs":0,"lh":0,"s":40.0,"m":1000,"fi":"#FF000000",)"
        R"("af":true,"d":0,"al":0,"w":0.0,"st":"#FF000000","sf":false,"sfa":false,"f":"",)"
        R"("fs":"","fm":"","ff":"","bs":0.0,"fb":false,"it":false,"a":false,"u":false,"sls":false})");
}

TEST(TextDocument, ReadingRules) {
    TextDocument changed;
    // Differs from the default, so a reader that reset the document instead of leaving it alone
    // would fail below.
    changed.content = "keep";
    for (const char* ignored : {"{}", "[]", "\"text\"", R"({"c": 5})", R"({"bt": 1.0})",
                                R"({"bx": [1, 2, 3]})", R"({"af": 1})", R"({"unknown": "x"})"}) {
        EXPECT_EQ(read(ignored, changed), changed) << ignored;
    }

    EXPECT_EQ(read(R"({"bt": 1})").boxText, 1);
    // A fifth element is ignored, whereas an array of three is refused as a whole (above).
    const TextDocument box = read(R"({"bx": [-5, 6, 300, 200, 9]})");
    EXPECT_EQ(box.boxX, -5);
    EXPECT_EQ(box.boxY, 6);
    EXPECT_EQ(box.boxWidth, 300u);
    EXPECT_EQ(box.boxHeight, 200u);
    // Fractions are cut toward zero (-12.9 gives -12, not -13), and counts are clamped to the
    // 32-bit unsigned range.
    EXPECT_EQ(read(R"({"cs": -12.9})").characterSpace, -12);
    EXPECT_EQ(read(R"({"m": -3})").maxCount, 0u);
    EXPECT_EQ(read(R"({"m": 1e12})").maxCount, 4294967295u);
    EXPECT_EQ(read(R"({"s": 12.5, "w": 2})").fontSize, 12.5f);
    EXPECT_EQ(read(R"({"c": "a", "c": "b"})").content, "b");  // the later member wins

    EXPECT_EQ(read(R"({"fi": "#80FF0000"})").fillColor, 0x80FF0000u);
    // Short forms double each digit: #F00 becomes FF 00 00 with alpha FF, #8F00 becomes 88 FF 00
    // 00. Without the "#" the result is opaque white.
    EXPECT_EQ(read(R"({"fi": "#F00"})").fillColor, 0xFFFF0000u);
    EXPECT_EQ(read(R"({"fi": "FF0000"})").fillColor, 0xFFFFFFFFu);
    EXPECT_EQ(read(R"({"st": "#8F00"})").strokeColor, 0x88FF0000u);

    // "sf" is the inverse of strokeStyle: true reads as 0, false as 1. The second read starts from
    // 0, so its 1 can only come from the member.
    const TextDocument over = read(R"({"sf": true})");
    EXPECT_EQ(over.strokeStyle, 0u);
    EXPECT_NE(toJsonText(over).find(R"("sf":true)"), std::string::npos);
    EXPECT_EQ(read(R"({"sf": false})", over).strokeStyle, 1u);
}

TEST(TextDocument, EveryFieldSurvivesARoundTrip) {
    // Each value set below differs from its default, so a member missed by the writer or the
    // reader breaks the equality.
    TextDocument document;
    document.content = "Zeile\n\"zwei\" \xE2\x9C\x93";
    document.boxText = 1;
    document.boxX = -40;
    document.boxY = 12;
    document.boxWidth = 800;
    document.boxHeight = 90;
    document.characterSpace = -25;
    document.lineSpace = 48;
    document.fontSize = 33.3f;
    document.maxCount = 12;
    document.fillColor = 0x7F102030u;
    document.applyFill = false;
    document.direction = 1;
    document.alignment = 2;
    document.strokeWidth = 1.5f;
    document.strokeColor = 0x01FEDCBAu;
    document.strokeStyle = 0;
    document.strokeStyleAll = true;
    document.fontName = "NotoSans-Bold";
    document.fontStyle = "Bold";
    document.fontFamily = "Noto Sans";
    document.fontFile = "fonts/a.ttf";
    document.bs = 0.25f;
    document.fauxBold = true;
    document.fauxItalic = true;
    document.adaptive = true;
    document.upToMaxSize = true;
    document.standardLineSpace = true;
    const std::string text = toJsonText(document);
    EXPECT_EQ(read(text.c_str()), document);
    EXPECT_EQ(toJsonText(read(text.c_str())), text);

    // Every packed colour formats and parses back to itself.
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Each channel runs through all 256 values, so a lost leading zero would show: byte 1
        // gives 0x01FE015B.
        const uint32_t packed = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        EXPECT_EQ(TextDocument::colorFromHex(TextDocument::colorToHex(packed)), packed) << byte;
    }
}
