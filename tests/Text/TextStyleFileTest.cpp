/*
 * Feeds small JSON texts to TextStyleFile::LoadStyleJson and checks the layers, brushes and log
 * lines that come out. Most cases go through load, which writes the text to a scratch folder, runs
 * the loader with stdout captured and returns the styles. Repeated loads within one test overwrite
 * the same file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLStrokeBrush.h"
#include "Render/Text/TextStyleFile.h"
#include "support/ScratchFolder.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;

namespace {

// Writes text as the folder's "ze.json" and loads it.
std::vector<CustomTextStyleData> load(const TolvaneTest::ScratchFolder& folder,
                                      const std::string& text, std::string* log = nullptr) {
    const std::string path = folder.path() + "/ze.json";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the loader opens the file.
    std::ofstream(path, std::ios::binary) << text;
    std::vector<CustomTextStyleData> styles;
    const std::string captured =
        TolvaneTest::CapturedStdout([&] { TextStyleFile::LoadStyleJson(path, styles); });
    if (log != nullptr) *log = captured;
    return styles;
}

}  // namespace

// Three of the seven elements survive: a "bt" of 2, a "pt" of 3, a "bt" written as 1.0 and a bare
// number are skipped without stopping the rest. The first element therefore ends up at index 2.
TEST(TextStyleFile, LayersComeInReverseFileOrderWithTheirValues) {
    TolvaneTest::ScratchFolder folder("style");
    const auto styles = load(folder, R"({"style_s": [
        {"bt": 0, "pt": 0, "bl": 12, "of": 10, "ag": 90, "si": 3,
         "attr": {"a": 0.5, "c": ["#80FF0000", "FF0000"], "w": 6, "j": 2, "x": 1}},
        {"bt": 2, "pt": 0},
        {"bt": 1, "pt": 3},
        {"bt": 1.0, "pt": 0},
        7,
        {"bt": 1, "pt": 0, "si": 0, "attr": {"c": ["#0F0"]}},
        {"bt": 1, "pt": 0, "si": 1, "bl": 258}
    ]})");
    ASSERT_EQ(styles.size(), 3u);

    // Last element first: no "attr", so no colours; "bl" keeps its low 8 bits.
    EXPECT_EQ(styles[0].cycleLength, 1);
    EXPECT_EQ(styles[0].blur, 2);
    EXPECT_TRUE(styles[0].colors.empty());

    EXPECT_EQ(styles[1].cycleLength, 1);
    ASSERT_EQ(styles[1].colors.size(), 1u);
    EXPECT_TRUE((styles[1].colors[0]).equal(ColorT<float>(0, 1, 0, 1)));
    EXPECT_EQ(styles[1].brush->brushType(), kPLBrushFill);

    const CustomTextStyleData& stroke = styles[2];
    EXPECT_EQ(stroke.brush->brushType(), kPLBrushStroke);
    EXPECT_EQ(stroke.blur, 12);
    EXPECT_FLOAT_EQ(stroke.offset, 10.0f);
    // The file's 90 degrees come back in radians, as pi / 2.
    EXPECT_FLOAT_EQ(stroke.angle, 1.5707963f);
    EXPECT_EQ(stroke.cycleLength, 3);
    EXPECT_FLOAT_EQ(stroke.strokeWidth, 6.0f);
    EXPECT_EQ(stroke.lineJoin, 2);
    // An "a" of 0.5 becomes 50, because the brush holds its opacity in percent.
    EXPECT_FLOAT_EQ(stroke.brush->opacity(), 50.0f);
    ASSERT_EQ(stroke.colors.size(), 2u);
    EXPECT_FLOAT_EQ(stroke.colors[0].r, 1.0f);
    EXPECT_FLOAT_EQ(stroke.colors[0].g, 0.0f);
    // Eight digits put alpha first: 80 is 128 of 255, then FF, 00 and 00 are red, green and blue.
    EXPECT_FLOAT_EQ(stroke.colors[0].a, 128.0f / 255.0f);
    EXPECT_TRUE((stroke.colors[1]).equal(ColorT<float>(1, 1, 1, 1)));  // no leading '#'
}

TEST(TextStyleFile, GradientStopsAndCycleLengths) {
    TolvaneTest::ScratchFolder folder("style");
    // Three colours come with only two positions; the missing last one is filled in as 1.
    const auto styles = load(folder, R"({"style_s": [
        {"bt": 1, "pt": 2, "si": 256,
         "attr": {"gr": {"t": 1, "d": 1, "c": ["#FF0000", "#00FF00", "#0000FF"], "cs": [0, 0.5]}}}
    ]})");
    ASSERT_EQ(styles.size(), 1u);
    // 256 cut to 8 bits would be a cycle of no characters.
    EXPECT_EQ(styles[0].cycleLength, 1);
    EXPECT_EQ(styles[0].gradientDirection, 1);
    // The gradient's colours are kept in its brush, so the layer's own list stays empty.
    EXPECT_TRUE(styles[0].colors.empty());
    auto* gradient = dynamic_cast<PLGradientFillBrush*>(styles[0].brush.get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->gradientType(), kPLGradientRadial);
    // Must run before the positions and colours are read below. The qualified name picks
    // PLGradientPattern's version even where a derived class overrides it.
    gradient->PLGradientPattern::prepareForTime(TimeUnit(0.0, 30));
    ASSERT_EQ(gradient->colorPositions().size(), 3u);
    const float positions[] = {0.0f, 0.5f, 1.0f};
    const ColorT<float> colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(gradient->colorPositions()[i], positions[i]) << i;
        EXPECT_TRUE(gradient->colors()[i].equal(colors[i])) << i;
    }
}

// An "attr" without "c" gives one white entry, unlike a layer with no "attr" at all, whose colour
// list stays empty.
TEST(TextStyleFile, SolidFillWithoutColourLogsOnceAndUsesWhite) {
    TolvaneTest::ScratchFolder folder("style");
    std::string log;
    const auto styles =
        load(folder, R"({"style_s": [{"bt": 1, "pt": 0, "attr": {"a": 1}}]})", &log);
    ASSERT_EQ(styles.size(), 1u);
    ASSERT_EQ(styles[0].colors.size(), 1u);
    EXPECT_TRUE((styles[0].colors[0]).equal(ColorT<float>(1, 1, 1, 1)));
    EXPECT_EQ(TolvaneTest::CountOccurrences(log, "There is no color, use white instead"), 1u);
}

// A refused name costs the layer only its image path; the layer itself still loads.
// "a/../../x.png" goes down one folder and up two, so it ends above the style folder. The test
// writes no images, so a kept path does not show that the image exists.
TEST(TextStyleFile, ImageNamesStayInsideTheStyleFolder) {
    TolvaneTest::ScratchFolder folder("style");
    struct Case {
        const char* name;
        bool kept;
    } cases[] = {{"fill.png", true},
                 {"img/fill.png", true},
                 {"../fill.png", false},
                 {"/etc/passwd", false},
                 {"a/../../x.png", false}};
    for (const Case& c : cases) {
        const std::string text =
            std::string(R"({"style_s": [{"bt": 1, "pt": 1, "attr": {"im": {"f": ")") + c.name +
            R"("}}}]})";
        const auto styles = load(folder, text);
        ASSERT_EQ(styles.size(), 1u) << c.name;
        if (c.kept) {
            EXPECT_EQ(styles[0].imagePath, folder.path() + "/" + c.name);
        } else {
            EXPECT_TRUE(styles[0].imagePath.empty()) << c.name;
        }
    }
}

// The messages are matched letter for letter, so their spelling must change here and in the loader
// together. An array as the root is reported like a syntax error, and a "style_s" that is no array
// like a missing key.
TEST(TextStyleFile, BrokenFilesGiveNoLayers) {
    TolvaneTest::ScratchFolder folder("style");
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{not json", "Text style json error."},
        {"[1, 2]", "Text style json error."},
        {R"({"style": []})", "Text style json dose not has key:style_s"},
        {R"({"style_s": {"bt": 1}})", "Text style json dose not has key:style_s"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_TRUE(load(folder, c.text, &log).empty()) << c.text;
        EXPECT_EQ(TolvaneTest::CountOccurrences(log, c.message), 1u) << c.text;
    }
    // Calls the loader directly, since load would create the file it reads. A missing file gives
    // neither layers nor a log line.
    std::vector<CustomTextStyleData> styles;
    const std::string log = TolvaneTest::CapturedStdout(
        [&] { TextStyleFile::LoadStyleJson(folder.path() + "/missing.json", styles); });
    EXPECT_TRUE(styles.empty());
    EXPECT_TRUE(log.empty());
}
