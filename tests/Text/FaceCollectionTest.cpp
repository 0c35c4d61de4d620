#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Text/FaceCollection.h"
#include "Render/Text/Text.h"
#include "TextTestFonts.h"

using namespace Tolvane::Core;
using Segment = FaceCollection::SegmentInfo;

namespace {

std::vector<Segment> segmentsOf(std::vector<uint32_t>& codepoints) {
    std::vector<Segment> out;
    FaceCollection::classifyCodepointsWithHarfBuzz(codepoints, out);
    return out;
}

// The shaped elements of the one line of content.
std::vector<ShapeCacheElement> shaped(const std::string& content, FT_Face face,
                                      uint32_t size = 40) {
    Text text(content, face, size, false, 0, false, false, 48, false, 0, false);
    FaceCollection collection(FontRegistry::GetFTLibrary(), face, size);
    collection.assignCodepointsFaces(text);
    return text.getLines().empty() ? std::vector<ShapeCacheElement>()
                                   : text.getShapeCache(text.getLines().front());
}

std::string familyOf(FT_Face face) { return face && face->family_name ? face->family_name : ""; }

}  // namespace

TEST(FaceCollection, RunsMergeNeutralsAndGiveBackTrailingSpaces) {
    const struct {
        std::vector<uint32_t> in;
        std::vector<std::pair<std::string, int>> segments;  // script, length
        std::vector<uint32_t> out;
    } cases[] = {
        {{'a', ' ', '1'}, {{"latn", 3}}, {'a', ' ', '1'}},
        // An Arabic word and a space: the space goes back as a neutral run.
        {{0x645, 0x631, ' '}, {{"arab", 2}, {"DFLT", 1}}, {0x645, 0x631, ' '}},
        // Digits inside an Arabic run reach the shaper reversed.
        {{0x645, '1', '2', 0x631}, {{"arab", 4}}, {0x645, '2', '1', 0x631}},
        // A symbol forms a run of its own.
        {{'a', 0x1F600, 'b'}, {{"latn", 1}, {"inva", 1}, {"latn", 1}}, {'a', 0x1F600, 'b'}},
        // A neutral start takes the script of what follows.
        {{' ', 0x4E2D, 0x6587}, {{"hani", 3}}, {' ', 0x4E2D, 0x6587}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> codepoints = c.in;
        const std::vector<Segment> segments = segmentsOf(codepoints);
        ASSERT_EQ(segments.size(), c.segments.size()) << c.in.size();
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].script, c.segments[i].first) << i;
            EXPECT_EQ(segments[i].length, c.segments[i].second) << i;
        }
        EXPECT_EQ(codepoints, c.out);
    }
}

TEST(FaceCollection, RightToLeftSegmentsAreSwappedForDisplay) {
    std::vector<Segment> s(4);
    const char* scripts[] = {"arab", "DFLT", "hebr", "latn"};
    for (int i = 0; i < 4; ++i) {
        s[i].start = i;
        s[i].length = 1;
        s[i].script = scripts[i];
        s[i].direction = i == 0 || i == 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    }
    FaceCollection::sort(s, 0, 2);
    EXPECT_EQ(s[0].script, "hebr");
    EXPECT_EQ(s[1].script, "DFLT");
    EXPECT_EQ(s[2].script, "arab");
    FaceCollection::sort(s, 0, 4);  // out of range: left alone
    EXPECT_EQ(s[0].script, "hebr");
}

TEST(FaceCollection, CodepointsSkipBadBytesAndLineEnds) {
    std::vector<FaceCollection::CodepointInfo> infos;
    FaceCollection::getCodepointInfos(std::string("a\x80\r\nb\xE4\xB8", 7), infos);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].codepoint, 'a');
    EXPECT_EQ(infos[1].codepoint, 'b');
    EXPECT_EQ(infos[1].byteLength, 1);
}

TEST(FaceCollection, LatinInTheTextFace) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    const std::vector<ShapeCacheElement> e = shaped("abc", mono);
    ASSERT_EQ(e.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i].face, mono);
        EXPECT_EQ(e[i].script, "latn");
        EXPECT_EQ(e[i].baseIndex, 0);
        EXPECT_EQ(e[i].codepoint, static_cast<uint32_t>('a' + i));
        EXPECT_EQ(e[i].text, std::string(1, static_cast<char>('a' + i)));
        EXPECT_FALSE(e[i].missingGlyph);
        EXPECT_NE(e[i].glyphIndex, 0u);
    }
    // A monospaced face: every letter advances by the same whole pixels.
    EXPECT_EQ(e[0].advance[0], e[1].advance[0]);
    EXPECT_EQ(e[0].advance[0], 24);  // 1233 / 2048 of 40 pixels, rounded by the shaper
}

TEST(FaceCollection, ChineseInLatinTextIsFoundByFallback) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    TOLVANE_FACE_OR_SKIP(cjk, "Noto Sans CJK SC");
    const std::vector<ShapeCacheElement> e = shaped(
        "a\xE4\xB8\xAD"
        "b",
        mono);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].face, mono);
    EXPECT_EQ(e[2].face, mono);
    ASSERT_NE(e[1].face, nullptr);
    EXPECT_NE(e[1].face, mono);
    EXPECT_NE(familyOf(e[1].face).find("CJK"), std::string::npos) << familyOf(e[1].face);
    EXPECT_EQ(e[1].codepoint, 0x4E2Du);
    EXPECT_EQ(e[1].script, "hani");
    EXPECT_EQ(e[1].advance[0], 40);  // an ideograph advances by the pixel size
    EXPECT_FALSE(e[1].missingGlyph);
}

TEST(FaceCollection, ArabicIsRightToLeftInDisplayOrder) {
    TOLVANE_FACE_OR_SKIP(sans, "DejaVu Sans");
    // Meem, Reh, Hah, Beh, Alef ("welcome"), logical order.
    const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    const std::vector<ShapeCacheElement> e = shaped(word, sans);
    ASSERT_EQ(e.size(), 5u);
    for (const ShapeCacheElement& element : e) {
        EXPECT_TRUE(element.isRTL);
        EXPECT_EQ(element.script, "arab");
        EXPECT_EQ(element.face, sans);
    }
    // Display order: the first logical letter comes last.
    EXPECT_EQ(e.back().codepoint, 0x645u);
    EXPECT_EQ(e.front().codepoint, 0x627u);
}

TEST(FaceCollection, EmojiSequencesAreOneGlyph) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    TOLVANE_FACE_OR_SKIP(emoji, "Noto Color Emoji");
    (void)emoji;
    const char* cases[] = {
        "\xF0\x9F\x98\x80",                  // grinning face
        "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3",  // flag
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",  // family
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",  // thumbs up, skin tone
    };
    for (const char* text : cases) {
        const std::vector<ShapeCacheElement> e = shaped(text, mono);
        ASSERT_EQ(e.size(), 1u) << text;
        EXPECT_TRUE(e[0].isEmoji) << text;
        // Some text faces carry outlines of a few emoji; the emoji renderer draws the
        // cluster from the colour font whichever face shaping found.
        EXPECT_NE(e[0].face, nullptr) << text;
        EXPECT_EQ(e[0].text, text);
        EXPECT_FALSE(e[0].missingGlyph);
    }
}

TEST(FaceCollection, IdenticalLinesAreShapedOnce) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Text text("ab\ncd\nab", mono, 20, false, 0, false, false, 24, false, 0, false);
    FaceCollection collection(FontRegistry::GetFTLibrary(), mono, 20);
    collection.assignCodepointsFaces(text);
    EXPECT_EQ(text.shapeCache.size(), 2u);
    EXPECT_EQ(text.getShapeCache("ab").front().baseIndex, 0);
    EXPECT_EQ(text.getShapeCache("cd").front().baseIndex, 2);
}

TEST(FaceCollection, AGlyphNoFaceHasIsMarkedMissing) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    // A private-use character: no installed face has it.
    const std::vector<ShapeCacheElement> e = shaped("\xEE\x80\x80", mono);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(e[0].missingGlyph);
    EXPECT_EQ(e[0].glyphIndex, 0u);
    EXPECT_EQ(e[0].face, mono);
}

TEST(FaceCollection, Versions) {
    const std::string out = [] {
        testing::internal::CaptureStdout();
        FaceCollection::getFreeType2Version(FontRegistry::GetFTLibrary());
        FaceCollection::getHarfbuzzVersion();
        return testing::internal::GetCapturedStdout();
    }();
    EXPECT_NE(out.find("freetype version: 2."), std::string::npos) << out;
    EXPECT_NE(out.find("harfbuzz version: "), std::string::npos) << out;
}

TEST(FaceCollection, ThaiIsShapedThroughTheShaperList) {
    TOLVANE_FACE_OR_SKIP(sans, "DejaVu Sans");
    // Pho Samphao, Sara Aa, So Rusi, Sara Aa: one glyph each, marked missing when no
    // installed face has Thai.
    const std::string thai = "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2";
    const std::vector<ShapeCacheElement> e = shaped(thai, sans);
    ASSERT_EQ(e.size(), 4u);
    for (const ShapeCacheElement& element : e) {
        EXPECT_EQ(element.script, "thai");
        EXPECT_FALSE(element.isRTL);
        ASSERT_NE(element.face, nullptr);
        EXPECT_EQ(element.missingGlyph, FT_Get_Char_Index(element.face, element.codepoint) == 0);
    }
    EXPECT_EQ(e[0].codepoint, 0xE20u);
}
