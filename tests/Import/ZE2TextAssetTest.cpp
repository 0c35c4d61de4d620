// ZE2 text layers bound by "s" to a text asset (type 6), built by the render context, changed by
// power text (records, precise entries, a dynamic template's type-3 entries) and drawn on the
// GPU. Ink worked out by hand from DejaVu Sans (2048 units to the em): the shaper gives advances
// in whole pixels toward zero, outlines keep their exact horizontal edges and their heights
// hinted to whole pixels, and a pixel more than half covered counts as ink, so that an edge at x
// counts from round(x).
// - At 40 pixels "H" advances 30 (1540 units: 30.08) with ink from 3.93 to 26.15 right of the
//   pen (201 and 1339 units) and 29 above the baseline (1493 units: 29.16); "I" advances 11
//   (604 units: 11.80) with ink from 3.93 to 7.87 (201 and 403 units).
// - At 60 pixels "H" advances 45 with ink from 5.89 to 39.23 and 44 above the baseline (43.74);
//   "I" advances 17 (17.70) with ink from 5.89 to 11.81.
// The layer's layout origin (its pen on the first baseline) sits at (10, 60) of a 160 x 80 frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 80;

// A text layer at (10, 60) showing "HI" in white DejaVu Sans at 40 pixels.
std::string textLayer(const std::string& source, const std::string& uiKey) {
    return R"({"l": 3, "f": 133, "a": 7, "s": ")" + source + R"(", "ui_key": ")" + uiKey +
           R"(", "r": [0, 0, 1],
        "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
            {"m": "ADBE Transform Group", "g": 1, "gs": [
                {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 60, 0]}]},
            {"m": "ADBE Text Properties", "g": 1, "gs": [
                {"m": "ADBE Text Document", "g": 0, "t": 12,
                 "v": {"c": "HI", "s": 40, "fm": "DejaVu Sans", "fi": "#FFFFFFFF"}}]}]}})";
}

std::string normalTemplate(const std::string& layerSource) {
    return R"({"type": 1, "main": "main", "fps": 25, "duration": 25, "size": [160, 80],
        "assets": [{"key": "title", "type": 6, "name": "title", "ui_key": "title_ui",
                    "ui": {"max": 20}}],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [160, 80],
                   "bg": "#000000", "layers": [)" +
           textLayer(layerSource, "title_layer") + "]}]}";
}

// A box of ink (x1, y1 exclusive) and a pixel inside a stroke of it with its colour.
struct Expected {
    int box[4];
    int probe[2];
    Rgba8 colour;
};

// The pixels more than half covered by ink (some channel differs from the ground's by more than
// half its range) lie in the box, from template row fromRow on (y down); the probe has the
// colour.
void expectInk(const std::vector<Rgba8>& pixels, const Rgba8& ground, const Expected& expected,
               int fromRow = 0) {
    ASSERT_EQ(pixels.size(), size_t{kFrameWidth} * kFrameHeight);
    auto at = [&](int x, int y) {
        return pixels[static_cast<size_t>(kFrameHeight - 1 - y) * kFrameWidth + x];
    };
    int x0 = kFrameWidth, y0 = kFrameHeight, x1 = 0, y1 = 0;
    for (int y = fromRow; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            const Rgba8 p = at(x, y);
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(p[c] - ground[c]));
            if (difference <= 128) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    }
    SCOPED_TRACE("ink " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) +
                 " " + std::to_string(y1));
    EXPECT_NEAR(x0, expected.box[0], 1);
    EXPECT_NEAR(y0, expected.box[1], 1);
    EXPECT_NEAR(x1, expected.box[2], 1);
    EXPECT_NEAR(y1, expected.box[3], 1);
    const Rgba8 probe = at(expected.probe[0], expected.probe[1]);
    EXPECT_TRUE(PixelNear(probe, expected.colour, 2)) << ToString(probe);
}

class ZE2TextAssetTest : public GLTest {
protected:
    void TearDown() override {
        mContext.reset();
        mConfig.reset();
        GLTest::TearDown();
    }

    void build(const std::string& description, const std::string& replaceJson) {
        mContext.reset();
        mFolder.write("ze.json", description);
        mConfig = std::make_unique<Config>(TemplateOpener::OpenConfig(mFolder.folder()));
        ASSERT_TRUE(mConfig->isValid());
        if (!replaceJson.empty()) {
            ASSERT_TRUE(mConfig->setReplaceableConfig(replaceJson, false));
        }
        mContext = std::make_unique<RenderContext>(mConfig.get(), mGL->context(), false, 0u, -1);
        ASSERT_TRUE(mContext->valid());
    }

    std::vector<Rgba8> draw(const TimeUnit& time) {
        mContext->draw(nullptr, time);
        std::shared_ptr<GLTexture> output = mContext->getOutputTexture();
        EXPECT_TRUE(output);
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }

    TemplateFolder mFolder;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderContext> mContext;
};

const Rgba8 kBlack{0, 0, 0, 255};
const Rgba8 kWhite{255, 255, 255, 255};
const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kGreen{0, 255, 0, 255};

}  // namespace

TEST_F(ZE2TextAssetTest, TheTextAssetsSourceDrawsTheLayerAndTakesPowerText) {
    if (FontRegistry::SystemFontFiles().empty()) GTEST_SKIP() << "no system fonts";
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    struct Case {
        const char* name;
        std::string replace;
        std::vector<bool> applied;
        Expected ink;
    };
    const Case cases[] = {
        // "HI": H's ink from 13.93, I's pen at 40 and its ink to 47.87; rows 31 to 60. H's left
        // stem covers column 15.
        {"the asset's text", "", {}, {{14, 31, 48, 60}, {15, 45}, kWhite}},
        // "IH" at 60 pixels: I's ink from 15.89, H's pen at 27 and its ink to 66.23; rows 16 to 60.
        {"a power-text record",
         R"([{"power_text": {"text": "IH", "size": 60, "fill": "#FFFF0000"}}])",
         {true},
         {{16, 16, 66, 60}, {18, 40}, kRed}},
        // DejaVu Sans Mono at 40 pixels: every letter advances 24 (1233 units: 24.08); H's ink
        // from 2.68 (137 units), I's to 20.12 (1030 units) right of its pen at 34.
        {"a power-text record with a font file",
         R"([{"power_text": {"font_file": ")" + mono + R"("}}])",
         {true},
         {{13, 31, 54, 60}, {14, 45}, kWhite}},
        // An outline 4 pixels wide reaches 2 pixels past the ink on every side; the fill lies
        // over it.
        {"a power-text record with a stroke",
         R"([{"power_text": {"stroke": "#FF0000FF", "stroke_width": 4}}])",
         {true},
         {{12, 29, 50, 62}, {12, 45}, Rgba8{0, 0, 255, 255}}},
        // Two lines 20 pixels apart: the second stands on the baseline at 80.
        {"a power-text record with line spacing",
         R"([{"power_text": {"text": "I\nI", "line_h": 20}}])",
         {true},
         {{14, 31, 18, 80}, {15, 70}, kWhite}},
        // The layer is moved so that its origin (the point text has no box) lies at (30, 70).
        {"a power-text record with a position",
         R"([{"power_text": {"position": [30, 70]}}])",
         {true},
         {{34, 41, 68, 70}, {35, 55}, kWhite}},
        // The record itself names no file; its precise entry finds the source by "ui_key".
        {"a precise entry by source",
         R"([{"replaces": [{"type": 3, "d_key": "title_ui", "attr": {"text": "I"}}]}])",
         {false, true},
         {{14, 31, 18, 60}, {15, 45}, kWhite}},
        {"a precise entry by layer",
         R"([{"replaces": [{"type": 3, "key_mode": 0, "d_key": "title_layer",
                            "attr": {"fill": "#FF00FF00"}}]}])",
         {false, true},
         {{14, 31, 48, 60}, {15, 45}, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(normalTemplate("title"), c.replace);
        ASSERT_EQ(mConfig->replaceableAssets().size(), 1u);
        AVSource* source = mContext->source(mConfig->replaceableAssets()[0].key);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->sourceType(), kAVSourceTypeText);
        // The asset's "ui" reached the Source Text: at most 20 characters.
        const TextDocument* document =
            source->getTextProvider()->sourceTextStream()->defaultValue()->payload<TextDocument>();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->maxCount, 20u);
        if (!c.replace.empty()) {
            const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(nullptr);
            ASSERT_EQ(outcomes.size(), c.applied.size());
            for (size_t i = 0; i < outcomes.size(); ++i) {
                EXPECT_EQ(outcomes[i].applied, c.applied[i]) << i << ": " << outcomes[i].reason;
            }
        }
        expectInk(draw(TimeUnit()), kBlack, c.ink);
    }
}

TEST_F(ZE2TextAssetTest, ALayerWhoseSourceNamesNoAssetShowsItsOwnText) {
    if (FontRegistry::SystemFontFiles().empty()) GTEST_SKIP() << "no system fonts";
    build(normalTemplate("nothing"), "");
    ASSERT_EQ(mConfig->replaceableAssets().size(), 1u);
    EXPECT_EQ(mContext->source(mConfig->replaceableAssets()[0].key), nullptr)
        << "no layer shows the asset";
    expectInk(draw(TimeUnit()), kBlack, Expected{{14, 31, 48, 60}, {15, 45}, kWhite});
}

TEST_F(ZE2TextAssetTest, AnAssetWithoutUiFitsItsBox) {
    std::string description = normalTemplate("title");
    const std::string ui = R"(, "ui_key": "title_ui",
                    "ui": {"max": 20})";
    ASSERT_NE(description.find(ui), std::string::npos);
    description.replace(description.find(ui), ui.size(), "");
    build(description, "");
    EXPECT_TRUE(mConfig->replaceableAssets().empty());
    const TextDocument* document = nullptr;
    for (const auto& entry : mContext->allSources()) {
        AVSource* source = entry.second;
        if (source == nullptr || entry.first.find("title") == std::string::npos) continue;
        ASSERT_TRUE(source->getTextProvider());
        document =
            source->getTextProvider()->sourceTextStream()->defaultValue()->payload<TextDocument>();
    }
    ASSERT_NE(document, nullptr) << "the asset's text source";
    EXPECT_TRUE(document->adaptive);
    EXPECT_FALSE(document->standardLineSpace);
    EXPECT_EQ(document->maxCount, 1000u);
    EXPECT_EQ(document->content, "HI");
}

// A dynamic template whose segment shows the user file through "dimg_1" (16 x 8 at the top left)
// and holds a text layer "dtext_1.1" bound to a text asset: the group's type-3 entry reaches the
// layer of the segment placed for the file.
TEST_F(ZE2TextAssetTest, ADynamicTemplatesTypeThreeEntryChangesTheText) {
    if (FontRegistry::SystemFontFiles().empty()) GTEST_SKIP() << "no system fonts";
    using namespace TolvaneTest::DynamicLayout;
    const std::vector<Rgba8> grey(16 * 8, Rgba8{128, 128, 128, 255});
    mFolder.write("assets/.keep", "");
    ASSERT_TRUE(
        ImageLoader::instance()->saveToImage(reinterpret_cast<const unsigned char*>(grey.data()),
                                             16, 8, 64, mFolder.path("assets/user.png"), false));
    const std::string file = mFolder.path("file.png");
    ASSERT_TRUE(ImageLoader::instance()->saveToImage(
        reinterpret_cast<const unsigned char*>(grey.data()), 16, 8, 64, file, false));
    const std::string description =
        R"({"config_v": 3, "type": 2, "uuid": "dynamic-power-text", "fps": 30,
            "size": [160, 80], "segments": [)" +
        comp("A", kFrameWidth, kFrameHeight,
             {layer("k_s_a", 0, 0, "dimg_1"), textLayer("caption", "dtext_1.1")}) +
        R"(], "sources": [)" + sourceComp("s_a") + R"(], "assets": [
            {"key": "k_s_a", "type": 3, "name": "s_a"},
            {"key": "user", "type": 1, "name": "user.png", "size": [16, 8]},
            {"key": "caption", "type": 6, "name": "caption", "ui": {"type": 6}}]})";
    // The entry's "text" joins its "attr".
    build(description, R"([{"main_file": ")" + file + R"(", "replaces": [
        {"type": 3, "text": "IH", "attr": {"size": 60, "fill": "#FFFF0000"}}]}])");
    const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(nullptr);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].applied) << outcomes[0].reason;
    // The frame is white where nothing draws; below the user's picture (rows 0 to 7) only the
    // text has ink.
    expectInk(draw(TimeUnit()), kWhite, Expected{{16, 16, 66, 60}, {18, 40}, kRed}, 10);
}
