// Replacement descriptions applied to small ZE2 trees and drawn on the GPU. The template has a
// 200x100 image slot filling the 200x100 main composition; the replacement is a 400x100 PNG,
// red on its left half and blue on its right half. Pixels worked out by hand per fitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Render/Foundation/FileManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Text/FontDiscovery.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "support/GLTestContext.h"
#include "support/ImageSamples.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLCustomSourceProvider.h"
#include "tolvane/TLCustomSourceProviderDelegate.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// The slot's own picture is green and the replacements are red or blue, so a green pixel means the
// slot was left unchanged.
const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kGreen{0, 255, 0, 255};
// The main composition's own background where no layer draws.
const Rgba8 kEmpty{255, 255, 255, 255};

// The slot asset's "ui" object and extra layers of the main composition are parameters.
std::string makeTemplate(const std::string& slotUi, const std::string& extraLayers) {
    // Extra layers are pasted in front of the slot layer, so a non-empty text has to end with a
    // comma. Anchor and position are both (100, 50), which puts the picture's centre on the
    // composition's centre and fills it exactly.
    return R"({"type": 1, "main": "main", "fps": 25, "duration": 50, "size": [200, 100],
    "assets": [
        {"key": "img", "type": 1, "name": "slot.png", "size": [200, 100], "ui_key": "photo",
         "ui": )" +
           slotUi + R"(}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [200, 100],
        "layers": [)" +
           extraLayers + R"(
        {"l": 0, "f": 1, "a": 1, "s": "img", "ui_key": "slot", "r": [0, 0, 2],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
             "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [100, 50, 0]},
                    {"m": "ADBE Position", "g": 0, "t": 1, "v": [100, 50, 0]}]}]}}
    ]}]})";
}

std::string solidPng(int width, int height, ImageSamples::Rgba colour) {
    return ImageSamples::palettePng(
        ImageSamples::Picture(static_cast<size_t>(width * height), colour), width, height);
}

// Pixels are added row by row, 400 to a row, with the change from red to blue between columns 199
// and 200.
std::string redBluePng() {
    ImageSamples::Picture picture;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x) {
            picture.push_back(x < 200 ? ImageSamples::Rgba{255, 0, 0, 255}
                                      : ImageSamples::Rgba{0, 0, 255, 255});
        }
    }
    return ImageSamples::palettePng(picture, 400, 100);
}

// Each test opens a template, applies a description to the built tree and probes the drawn pixels.
// The tree depends on both the Config and the GL context of the base class, which sets the order
// of creation and release throughout.
class ReplaceRenderTest : public GLTest {
protected:
    // The base class sets up GL first. The green that tests see before a replacement comes from
    // the slot.png under assets, not from the empty one beside ze.json. write returns the path
    // that later goes into the descriptions.
    void SetUp() override {
        GLTest::SetUp();
        mFolder.write("slot.png", "");
        mFolder.write("assets/slot.png", solidPng(200, 100, {0, 255, 0, 255}));
        mRedBlue = mFolder.write("redblue.png", redBluePng());
        mExact = mFolder.write("exact.png", solidPng(200, 100, {0, 0, 255, 255}));
    }

    // The tree goes before the base class tears down GL, because it holds GL objects that must be
    // released while their context exists.
    void TearDown() override {
        mContext.reset();
        GLTest::TearDown();
    }

    // Opens the template with the slot's "ui", builds the tree and stores the description.
    void open(const std::string& slotUi = R"({"type": 1})", const std::string& extraLayers = "") {
        openText(makeTemplate(slotUi, extraLayers));
    }

    // Can be called repeatedly in one test. The old tree is dropped first, since it points at the
    // Config that is replaced further down. A failed ASSERT returns from this helper alone, and
    // the calling test goes on.
    void openText(const std::string& text) {
        mContext.reset();
        mFolder.write("ze.json", text);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        mConfig = std::make_unique<Config>(mFolder.folder(), opened.type, std::move(opened.reader));
        mContext = std::make_unique<RenderContext>(mConfig.get(), mGL->context(), false, 0, -1);
        ASSERT_TRUE(mContext->valid());
        // Templates used with this fixture need exactly one asset with a "ui" object. Its key is
        // read back from the Config and not assumed to equal the "key" in the JSON.
        ASSERT_EQ(mConfig->replaceableAssets().size(), 1u);
        mKey = mConfig->replaceableAssets()[0].key;
    }

    // The Config stores the description, then the tree works through it. The result holds one
    // outcome per record in order, followed by those of the precise "replaces" entries. Without a
    // painter a null one is passed.
    std::vector<ReplaceOutcome> apply(const std::string& json,
                                      const ReplaceTextPainter& painter = nullptr) {
        EXPECT_TRUE(mConfig->setReplaceableConfig(json, false)) << json;
        return mContext->handleConfigReplaceJson(painter);
    }

    // Draws the frame at time 0 and reads it back. Without an output texture the result is empty,
    // and a later probe throws from vector::at instead of reading past the end.
    std::vector<Rgba8> draw() {
        mContext->draw(nullptr, TimeUnit());
        std::shared_ptr<GLTexture> output = mContext->getOutputTexture();
        EXPECT_TRUE(output);
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }

    // Rows are 200 pixels wide, so (150, 50) is index 50 * 200 + 150 = 10150. An x of 200 or more
    // would land in the next row without an error.
    static Rgba8 at(const std::vector<Rgba8>& pixels, int x, int y) {
        return pixels.at(static_cast<size_t>(y) * 200 + static_cast<size_t>(x));
    }

    // One record that puts the red and blue picture into the first asset. attr is inserted as it
    // stands and must be a complete JSON object.
    std::string media(const std::string& attr) const {
        return R"([{"main_file": ")" + mRedBlue + R"(", "attr": )" + attr + "}]";
    }

    // Members are destroyed in reverse order, so the tree would go before its Config, and both
    // before the folder with their files.
    TemplateFolder mFolder;
    std::string mRedBlue;
    std::string mExact;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderContext> mContext;
    std::string mKey;
};

struct Probe {
    int x, y;
    Rgba8 colour;
};

// One fitting: attr is the record's "attr" object, and the probes are pixels with the colour
// worked out for them.
struct FitCase {
    const char* name;
    const char* attr;
    std::vector<Probe> probes;
};

}  // namespace

TEST_F(ReplaceRenderTest, FittingsShowTheReplacementAsWorkedOut) {
    // Scales are box over picture, 200 / 400 = 0.5 across and 100 / 100 = 1 down. Cover takes the
    // larger and cuts (400 - 200) / 2 = 100 columns from either side. Probes keep a few pixels
    // away from a colour change or picture edge, where filtering may mix the colours.
    const std::vector<FitCase> cases = {
        // Scale max(0.5, 1) = 1: the middle 200 columns, 100 of each colour.
        {"cover",
         R"({"adapt_type": 1})",
         {{5, 50, kRed}, {95, 5, kRed}, {105, 95, kBlue}, {195, 50, kBlue}}},
        // Scale min(0.5, 1) = 0.5: 200x50 with 25 empty rows above and below.
        {"fit",
         R"({"adapt_type": 2})",
         {{50, 50, kRed},
          {150, 50, kBlue},
          {50, 10, kEmpty},
          {150, 90, kEmpty},
          {50, 30, kRed},
          {150, 70, kBlue}}},
        // (0.5, 1): the colour change at x 100.
        {"stretch",
         R"({"adapt_type": 3})",
         {{5, 5, kRed}, {98, 95, kRed}, {102, 5, kBlue}, {195, 95, kBlue}}},
        // (x, y) -> (200 - y, x): source rows land on columns 100..200, columns 0..100 (red)
        // on the box's rows.
        {"quarter turn",
         R"({"adapt_type": 4, "transform": [0, -1, 200, 1, 0, 0]})",
         {{150, 50, kRed}, {195, 5, kRed}, {105, 95, kRed}, {50, 50, kEmpty}, {5, 5, kEmpty}}},
        // No fitting: the 400x100 picture under the slot's layer shows its red left half.
        {"none", R"({"adapt_type": 0})", {{5, 50, kRed}, {150, 50, kRed}, {195, 95, kRed}}},
        // A box with a zero side makes no fit composition: used unfitted like none.
        {"box of zero height",
         R"({"adapt_type": 1, "size": [640]})",
         {{5, 50, kRed}, {150, 50, kRed}}},
        {"box past the limit", R"({"adapt_type": 2, "size": [16385, 100]})", {{150, 50, kRed}}},
        // Sides within the limit, pixels in all past it (8192 x 8192).
        {"box of too many pixels",
         R"({"adapt_type": 2, "size": [16384, 16384]})",
         {{150, 50, kRed}}},
        {"box one row past the pixels",
         R"({"adapt_type": 2, "size": [8192, 8193]})",
         {{150, 50, kRed}}},
    };
    for (const FitCase& fit : cases) {
        SCOPED_TRACE(fit.name);
        // A replacement changes the tree, so each case starts from a freshly opened template.
        open();
        const std::vector<ReplaceOutcome> outcomes = apply(media(fit.attr));
        ASSERT_EQ(outcomes.size(), 1u);
        // The cases with an unusable box are expected to count as applied too: the picture is
        // still swapped in, just without a fitting.
        EXPECT_TRUE(outcomes[0].applied) << outcomes[0].reason;
        const std::vector<Rgba8> pixels = draw();
        // 200 * 100 pixels, checked first because the probes index into them.
        ASSERT_EQ(pixels.size(), 20000u);
        for (const Probe& probe : fit.probes) {
            EXPECT_TRUE(PixelNear(at(pixels, probe.x, probe.y), probe.colour, 2))
                << probe.x << "," << probe.y << " is " << ToString(at(pixels, probe.x, probe.y));
        }
        mContext.reset();
    }
}

// The replacement has the box's own 200x100 pixels, so cover, fit and stretch would all scale by 1
// and need no extra composition. Type 4 makes one regardless, even though no transform is given
// here.
TEST_F(ReplaceRenderTest, ExactSizeMakesNoFitCompositionAndTransformAlwaysDoes) {
    for (int adapt : {1, 2, 3, 4}) {
        SCOPED_TRACE(adapt);
        open();
        // The worker is used directly because the names of the compositions and sources it made
        // are read from it, which the outcomes of apply do not offer.
        ReplaceSourceManager2 worker(mContext.get(), mContext.get(), nullptr);
        worker.replace(R"([{"main_file": ")" + mExact + R"(", "attr": {"adapt_type": )" +
                       std::to_string(adapt) + "}}]");
        EXPECT_EQ(worker.getNewComps().size(), adapt == 4 ? 1u : 0u);
        EXPECT_EQ(mContext->adaptTempComps().size(), adapt == 4 ? 1u : 0u);
        EXPECT_TRUE(PixelNear(at(draw(), 100, 50), kBlue, 2));
        mContext.reset();
    }
}

// Each fitting adds a temporary composition and a file source to the tree. A second replacement of
// the same asset must remove the first pair, otherwise they would pile up with every change.
TEST_F(ReplaceRenderTest, ReplacingTwiceReleasesTheFirstFitComposition) {
    open();
    ReplaceSourceManager2 first(mContext.get(), mContext.get(), nullptr);
    first.replace(media(R"({"adapt_type": 1})"));
    ASSERT_EQ(first.getNewComps().size(), 1u);
    ASSERT_EQ(first.getNewSources().size(), 1u);
    // The names are copied now, since the second replacement is meant to remove what they stand
    // for.
    const std::string firstComp = first.getNewComps()[0];
    const std::string firstFile = first.getNewSources()[0];
    ASSERT_NE(mContext->comp(firstComp), nullptr);
    ASSERT_NE(mContext->source(firstFile), nullptr);

    ReplaceSourceManager2 second(mContext.get(), mContext.get(), nullptr);
    second.replace(media(R"({"adapt_type": 2})"));
    ASSERT_EQ(second.getNewComps().size(), 1u);
    // Both the old composition and the source of its file are gone, although the second
    // replacement reads the same file.
    EXPECT_EQ(mContext->comp(firstComp), nullptr);
    EXPECT_EQ(mContext->source(firstFile), nullptr);
    EXPECT_NE(mContext->comp(second.getNewComps()[0]), nullptr);
    ASSERT_EQ(mContext->adaptTempComps().size(), 1u);
    // The bookkeeping has one entry, and that entry names the new composition, not the released
    // one.
    EXPECT_EQ(mContext->adaptTempComps().begin()->second.comps[0], second.getNewComps()[0]);
    const std::vector<Rgba8> pixels = draw();
    // Row 10 tells the two fittings apart: cover would show red there, while fit leaves the upper
    // 25 rows empty.
    EXPECT_TRUE(PixelNear(at(pixels, 50, 10), kEmpty, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 150, 50), kBlue, 2));
}

// The outermost JSON value has to be an array. A lone object is refused as a whole: it is logged,
// gives no outcomes and leaves the source pointer and the picture as they were.
TEST_F(ReplaceRenderTest, DescriptionThatIsAnObjectChangesNothing) {
    open();
    AVSource* before = mContext->source(mKey);
    ReplaceSourceManager2 worker(mContext.get(), mContext.get(), nullptr);
    testing::internal::CaptureStdout();
    worker.replace(R"({"main_file": "x.png"})");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("replace json parse error!"), std::string::npos) << log;
    EXPECT_EQ(mContext->source(mKey), before);
    EXPECT_TRUE(worker.outcomes().empty());
    EXPECT_TRUE(PixelNear(at(draw(), 100, 50), kGreen, 2));
}

TEST_F(ReplaceRenderTest, RecordsThatDoNotFitAreSkippedWithTheirReason) {
    open();
    // Three records and one precise entry make four outcomes. The template has one asset, so
    // records 1 and 2 point past it. Record 2 gets that outcome although it holds nothing but
    // "replaces", and its precise entry is still carried out.
    const std::vector<ReplaceOutcome> outcomes = apply(
        R"([{"type": 2}, {"main_file": "a.png"},
            {"replaces": [{"type": 1, "d_key": "photo", "file": ")" +
        mRedBlue + R"(", "attr": {"adapt_type": 2}}]}])");
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_FALSE(outcomes[0].applied);
    EXPECT_EQ(outcomes[0].reason, "no attr object");
    EXPECT_EQ(outcomes[1].reason, "index past the assets");
    EXPECT_EQ(outcomes[2].reason, "index past the assets");
    // The precise entry of record 2 runs after all records and finds the asset by its
    // description's "ui_key".
    EXPECT_TRUE(outcomes[3].applied) << outcomes[3].reason;
    // Both numbers count from 0: record 2 is the third record, and precise 0 is the first entry of
    // its "replaces" list.
    EXPECT_EQ(outcomes[3].record, 2);
    EXPECT_EQ(outcomes[3].precise, 0);
    const std::vector<Rgba8> pixels = draw();
    EXPECT_TRUE(PixelNear(at(pixels, 50, 50), kRed, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 50, 10), kEmpty, 2));
}

// The position in the description is meant in the composition's pixels, so the parent's scale has
// to be divided out of the layer's own values.
TEST_F(ReplaceRenderTest, PreciseLayerKeyPlacesTheLayerUnderItsScaledParent) {
    // A null layer scaled to 50 % is the slot layer's parent.
    open(R"({"type": 1})", R"({"l": 0, "f": 65537, "a": 9, "r": [0, 0, 2]},)");
    std::vector<RenderLayer*> layers;
    mContext->digLayersByUIKey("slot", layers);
    ASSERT_EQ(layers.size(), 1u);
    // The parent is linked by its layer id, the "a": 9 of the extra layer, and must be in place
    // before the replacement, which reads its scale.
    layers[0]->setLinkedLayerID("9");
    ASSERT_NE(layers[0]->linkedLayer(), nullptr);
    layers[0]->linkedLayer()->setScale(Vec3T<float>(0.5f, 0.5f, 1.0f));
    const std::vector<ReplaceOutcome> outcomes =
        apply(R"([{"replaces": [{"type": 1, "d_key": "slot", "key_mode": 2, "file": ")" + mExact +
              R"(", "attr": {"position": [30, 20]}}]}])");
    // Outcome 0 belongs to the record itself and outcome 1 to its precise entry.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[1].applied) << outcomes[1].reason;
    // The scale becomes 1 / 0.5 = 2 and the position (30 / 0.5, 20 / 0.5) = (60, 40). With the
    // anchor moved from the centre to 0, that position is the picture's left upper corner.
    EXPECT_NEAR(layers[0]->scale().x, 2.0f, 1e-4);
    EXPECT_NEAR(layers[0]->scale().y, 2.0f, 1e-4);
    EXPECT_NEAR(layers[0]->position().x, 60.0f, 1e-3);
    EXPECT_NEAR(layers[0]->position().y, 40.0f, 1e-3);
    EXPECT_NEAR(layers[0]->anchor().x, 0.0f, 1e-4);
    // The 200x100 picture starts at (30, 20): columns left of 30 stay empty.
    const std::vector<Rgba8> pixels = draw();
    EXPECT_TRUE(PixelNear(at(pixels, 10, 50), kEmpty, 2));
    // Columns 28 and 32 lie on either side of the edge at 30, so a shift of a few pixels would be
    // noticed.
    EXPECT_TRUE(PixelNear(at(pixels, 28, 50), kEmpty, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 32, 50), kBlue, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 190, 50), kBlue, 2));
}

// The main composition shows the slot picture squeezed into its left half (layer "side") and,
// squeezed into its right half, a precomposition whose own layer "deep" shows the same picture
// over the whole 200x100 precomposition.
const char kNestedTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [200, 100],
    "assets": [
        {"key": "img", "type": 1, "name": "slot.png", "size": [200, 100], "ui": {"type": 1}},
        {"key": "pre", "type": 3, "name": "inner", "size": [200, 100]}
    ],
    "comps": [
        {"name": "inner", "id": 4, "fps": 25, "duration": 50, "size": [200, 100], "layers": [
            {"l": 0, "f": 1, "a": 5, "s": "img", "ui_key": "deep", "r": [0, 0, 2],
             "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
                 "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [100, 50, 0]},
                        {"m": "ADBE Position", "g": 0, "t": 1, "v": [100, 50, 0]}]}]}}]},
        {"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [200, 100], "layers": [
            {"l": 0, "f": 1, "a": 2, "s": "pre", "ui_key": "outer", "r": [0, 0, 2],
             "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
                 "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [100, 50, 0]},
                        {"m": "ADBE Position", "g": 0, "t": 1, "v": [150, 50, 0]},
                        {"m": "ADBE Scale", "g": 0, "t": 2, "v": [50, 100, 100]}]}]}},
            {"l": 0, "f": 1, "a": 3, "s": "img", "ui_key": "side", "r": [0, 0, 2],
             "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
                 "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [100, 50, 0]},
                        {"m": "ADBE Position", "g": 0, "t": 1, "v": [50, 50, 0]},
                        {"m": "ADBE Scale", "g": 0, "t": 2, "v": [50, 100, 100]}]}]}}]}
    ]})";

// A replacement aimed at a layer changes what that layer shows, not the asset. The other layer
// using the same asset has to keep its picture.
TEST_F(ReplaceRenderTest, PreciseLayerKeyReachesALayerInsideAPrecomposition) {
    openText(kNestedTemplate);
    std::vector<RenderLayer*> deep;
    mContext->digLayersByUIKey("deep", deep);
    ASSERT_EQ(deep.size(), 1u);
    // Makes sure the layer found really belongs to the inner composition, or the test would not go
    // through a precomposition at all.
    ASSERT_NE(deep[0]->parentComp(), static_cast<RenderComp*>(mContext.get()));
    // Green before the replacement proves that the nested layer is what draws the right half.
    ASSERT_TRUE(PixelNear(at(draw(), 150, 50), kGreen, 2));

    const std::vector<ReplaceOutcome> outcomes =
        apply(R"([{"replaces": [{"type": 1, "d_key": "deep", "key_mode": 2, "file": ")" + mRedBlue +
              R"(", "attr": {"adapt_type": 1}}]}])");
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[1].applied) << outcomes[1].reason;
    EXPECT_EQ(outcomes[1].precise, 0);
    // One fit composition for the one layer addressed; "side" gets none.
    EXPECT_EQ(mContext->adaptTempComps().size(), 1u);
    // Cover fits the 400x100 picture into the 200x100 box: red on the precomposition's columns
    // 0..100, blue on 100..200; squeezed to half width at x 100 that is red on 100..150 and blue
    // on 150..200. The layer "side" keeps the slot's green picture on columns 0..100.
    const std::vector<Probe> probes = {{5, 50, kGreen}, {95, 50, kGreen}, {105, 50, kRed},
                                       {145, 10, kRed}, {155, 90, kBlue}, {195, 50, kBlue}};
    const std::vector<Rgba8> pixels = draw();
    ASSERT_EQ(pixels.size(), 20000u);
    for (const Probe& probe : probes) {
        EXPECT_TRUE(PixelNear(at(pixels, probe.x, probe.y), probe.colour, 2))
            << probe.x << "," << probe.y << " is " << ToString(at(pixels, probe.x, probe.y));
    }
}

// The painter receives a completed description: the colour loses its alpha part, 36.9 is cut to
// 36, and an area of all zeros becomes the full 200x100 canvas.
TEST_F(ReplaceRenderTest, TextRecordShowsThePaintedFile) {
    open(R"({"type": 2, "area": [0, 0, 0, 0]})");
    const std::string painted = mFolder.path("painted.png");
    std::string seen;
    // Returns the file to show and whether it was painted already. With true the engine takes the
    // file as it is; with false it draws the text into that path itself. The captured locals are
    // used while apply runs.
    ReplaceTextPainter painter = [&](const std::string& json) {
        seen = json;
        mFolder.write("painted.png", solidPng(200, 100, {0, 0, 255, 255}));
        return std::make_pair(painted, true);
    };
    const std::vector<ReplaceOutcome> outcomes = apply(
        R"([{"type": 2, "attr": {"text": "Hi", "fill": "#80FF0000", "size": 36.9}}])", painter);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].applied) << outcomes[0].reason;
    EXPECT_NE(seen.find(R"("default":"Hi")"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"("fill":"#FF0000")"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"("size":36)"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"("canvas":[200,100])"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"("area":[0,0,200,100])"), std::string::npos) << seen;
    EXPECT_TRUE(PixelNear(at(draw(), 100, 50), kBlue, 2));
}

// Three ways for a text record to fail: a box of 4097 pixels across, an area of 4097 pixels down,
// and an asset whose "ui" type is 1, not text. The slot must stay green in each.
TEST_F(ReplaceRenderTest, TextRecordWithoutPaintedFileFails) {
    struct Case {
        const char* ui;
        const char* log;
    };
    // A box wider than 4096 pixels is not drawn, by the painter or the engine.
    for (const Case& c : {Case{R"({"type": 2, "editSize": [4097, 100]})", "draw text failed!"},
                          Case{R"({"type": 2, "area": [0, 0, 200, 4097]})", "draw text failed!"},
                          Case{R"({"type": 1})", "asset type not match"}}) {
        SCOPED_TRACE(c.ui);
        open(c.ui);
        ReplaceTextPainter painter = [](const std::string&) {
            return std::make_pair(std::string("/nonexistent/x.png"), false);
        };
        // Output is captured around apply alone, so the message looked for comes from handling
        // this description.
        testing::internal::CaptureStdout();
        const std::vector<ReplaceOutcome> outcomes =
            apply(R"([{"type": 2, "attr": {"text": "Hi"}}])", painter);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].applied);
        EXPECT_TRUE(PixelNear(at(draw(), 100, 50), kGreen, 2));
        mContext.reset();
    }
}

// The painter names a file and returns false, which leaves the drawing to the engine. The test
// then measures the letter, so it needs a font with known outlines and is skipped where that font
// is not installed.
TEST_F(ReplaceRenderTest, TheEngineDrawsTheTextIntoTheFileThePainterNames) {
    FontDiscovery* discovery = FontDiscovery::Installed();
    const std::string mono = discovery ? discovery->findFontFile("DejaVu Sans Mono") : "";
    if (mono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    open(R"({"type": 2, "area": [0, 0, 200, 100]})");
    const std::string named = mFolder.path("engine.png");
    ReplaceTextPainter painter = [&](const std::string&) { return std::make_pair(named, false); };
    const std::vector<ReplaceOutcome> outcomes = apply(
        R"([{"type": 2, "attr": {"text": "H", "fill": "#FF0000", "size": 40, "font_file": ")" +
            mono + R"("}}])",
        painter);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].applied) << outcomes[0].reason;
    EXPECT_TRUE(FileManager::exist(named));
    // The slot's green picture is gone: a red "H" on a clear image over the composition's white.
    // In DejaVu Sans Mono at 40 pixels an "H" rises 29 pixels (1493 / 2048 x 40) and its ink runs
    // from 2.7 to 21.4 pixels right of the pen (137 and 1096 / 2048 x 40): 20 pixel columns.
    const std::vector<Rgba8> pixels = draw();
    // The box starts inside out, so the first inked pixel sets all four sides. If nothing was
    // drawn, right stays -1, which is checked before the box is used.
    int left = 200, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const Rgba8 p = at(pixels, x, y);
            // Catches remains of the green slot. Red text blended over white keeps its red channel
            // at 255, so soft letter edges do not trip this.
            ASSERT_FALSE(p[1] > 200 && p[0] < 100) << x << "," << y << " " << ToString(p);
            // The comparison is exact, so a faintly tinted edge pixel already counts as ink.
            if (p == kEmpty) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, 0) << "no text drawn";
    // Both end rows belong to the letter, hence the + 1. The tolerance allows for partly covered
    // rows at the top and bottom.
    EXPECT_NEAR(bottom - top + 1, 29, 1.5);
    EXPECT_NEAR(right - left + 1, 20, 1);
    // One column in from the left edge, because ink from 2.7 covers its first column by less than
    // a third and the colour there is mixed. Half way down, this pixel lies on the left stem.
    EXPECT_TRUE(PixelNear(at(pixels, left + 1, (top + bottom) / 2), kRed, 2))
        << ToString(at(pixels, left + 1, (top + bottom) / 2));
}

// The drawing is left to the engine, and the folder it should save into does not exist. The
// failure has to reach both the log and the outcome.
TEST_F(ReplaceRenderTest, AnEngineImageThatCannotBeSavedIsReported) {
    open(R"({"type": 2, "area": [0, 0, 200, 100]})");
    ReplaceTextPainter painter = [](const std::string&) {
        return std::make_pair(std::string("/nonexistent/x.png"), false);
    };
    testing::internal::CaptureStdout();
    const std::vector<ReplaceOutcome> outcomes =
        apply(R"([{"type": 2, "attr": {"text": "Hi"}}])", painter);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("save image to '/nonexistent/x.png' failed!"), std::string::npos) << log;
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].applied);
}

// Two trees share one Config, each on its own thread with its own GL context. One is destroyed
// while the other goes on drawing, which would fail if fit compositions were shared between trees
// or had the same names.
TEST_F(ReplaceRenderTest, TwoTreesOnTwoThreadsKeepTheirOwnFitCompositions) {
    mFolder.write("ze.json", makeTemplate(R"({"type": 1})", ""));
    OpenedTemplate opened = TemplateOpener::Open(mFolder.folder(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(mFolder.folder(), opened.type, std::move(opened.reader));
    config.getSettings();
    ASSERT_TRUE(config.setReplaceableConfig(media(R"({"adapt_type": 2})"), false));

    // What the threads share: the mutex lets one tree be built at a time, built counts the
    // finished ones, and firstGone says that tree 0 is destroyed. The arrays have one slot per
    // thread, after is written by thread 1 alone, and the results are read once both are joined.
    std::mutex building;
    std::atomic<int> built{0};
    std::atomic<bool> firstGone{false};
    std::string comps[2];
    bool intact[2] = {false, false};
    Rgba8 before[2]{}, after{};
    auto run = [&](int index) {
        // GL contexts are current per thread, so each thread makes its own. It is declared before
        // the tree and therefore outlives it.
        GLTestContext gl;
        if (!gl.valid()) return;
        std::unique_ptr<RenderContext> tree;
        {
            // The lock covers construction alone; replacing and drawing run side by side from here
            // on.
            std::lock_guard<std::mutex> lock(building);
            tree = std::make_unique<RenderContext>(&config, gl.context(), false, 0, -1);
        }
        // Neither thread goes on until both trees exist, so the two replacements can overlap in
        // time.
        ++built;
        while (built.load() < 2) std::this_thread::yield();
        tree->handleConfigReplaceJson(nullptr);
        if (tree->adaptTempComps().size() == 1) {
            comps[index] = tree->adaptTempComps().begin()->second.comps.at(0);
        }
        tree->draw(nullptr, TimeUnit());
        before[index] = at(ReadTexture(*tree->getOutputTexture()), 150, 50);
        if (index == 0) {
            // Destroying tree 0 releases its fit composition. The flag is set afterwards, so
            // thread 1 looks at its own tree once that release is complete.
            tree.reset();
            firstGone = true;
            return;
        }
        while (!firstGone.load()) std::this_thread::yield();
        // Thread 1 checks that its composition survived the end of the other tree, then draws
        // again to show that it can still be used.
        intact[index] = tree->comp(comps[index]) != nullptr;
        tree->draw(nullptr, TimeUnit());
        after = at(ReadTexture(*tree->getOutputTexture()), 150, 50);
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_FALSE(comps[0].empty());
    EXPECT_FALSE(comps[1].empty());
    EXPECT_NE(comps[0], comps[1]);
    EXPECT_TRUE(intact[1]);
    // With the fit scale of 0.5 the picture spans the full width, so x 150 is in its blue half.
    EXPECT_TRUE(PixelNear(before[0], kBlue, 2));
    EXPECT_TRUE(PixelNear(before[1], kBlue, 2));
    EXPECT_TRUE(PixelNear(after, kBlue, 2));
}

TEST_F(ReplaceRenderTest, VideoReplacementStartsAtItsClipStartAndLoops) {
    // Frame k of the 64x48 test movie (30 frames per second, 60 frames) codes k in its colour.
    const std::string movie = mFolder.path("movie.mp4");
    MediaTest::writeTestMovie(movie, MediaTest::MovieOptions{});
    // Draws at the given time and decodes the movie's frame number from the centre pixel. Red and
    // blue are swapped first, because frameNumberOf takes its bytes in BGRA order.
    auto frameAt = [&](double seconds) {
        mContext->draw(nullptr, TimeUnit(seconds, 25.0));
        const Rgba8 rgba = at(ReadTexture(*mContext->getOutputTexture()), 100, 50);
        const uint8_t bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
        return MediaTest::frameNumberOf(bgra);
    };
    // Stretched over the box through an endless fit composition.
    open();
    apply(R"([{"main_file": ")" + movie + R"(", "attr": {"clip_start": 1.0, "adapt_type": 3}}])");
    // Clip start 1.0 s at 30 frames per second is frame 30.
    EXPECT_EQ(frameAt(0.0), 30);
    open();
    apply(R"([{"main_file": ")" + movie +
          R"(", "attr": {"clip_start": 1.0, "loop": 1, "adapt_type": 3}}])");
    EXPECT_EQ(frameAt(0.0), 30);
    // The movie is 60 / 30 = 2 s long, so 1.0 s is left after the clip start. At 1.2 s that part
    // has run once and is 0.2 s into the next round: 30 + 0.2 * 30 = 36. Looping back to the start
    // of the file would give frame 6.
    EXPECT_EQ(frameAt(1.2), 36);
}

namespace {

// Hands out a new blue texture per call. The shared pointer keeps it alive after the call returns,
// because the caller gets just its GL name; the next call releases the one before.
struct SolidDelegate : TLCustomSourceProviderDelegate {
    std::shared_ptr<GLTexture> current;
    bool updateTexture(uint32_t* name, double, bool* flip) override {
        current = MakeSolidTexture(200, 100, Rgba8{0, 0, 255, 255});
        *name = current->id;
        *flip = false;
        return true;
    }
};

}  // namespace

TEST_F(ReplaceRenderTest, ProviderKeyShowsTheProvidersFramesAndProvidersGoAfterThePass) {
    open();
    // The provider and its delegate are held in locals until the test ends, so the delegate can
    // still supply a texture for the draw in the last line.
    auto application = TLCustomSourceProvider::create(200, 100, 25.0, 2.0);
    auto delegate = std::make_shared<SolidDelegate>();
    application->setDelegate(delegate);
    std::map<std::string, std::shared_ptr<BaseVideoSourceProvider>> providers{
        {"customProvider_a", application->getBaseProvier()}};
    // The first key is in the provider map and the second is not. The second record also points
    // past the template's one asset, so just its presence among the outcomes is checked.
    ASSERT_TRUE(mConfig->setReplaceableConfig(
        R"([{"main_file": "customProvider_a"}, {"main_file": "customProvider_b"}])", providers,
        false));
    const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(nullptr);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].applied) << outcomes[0].reason;
    // After the pass the Config no longer finds the provider by its key, while the id of the
    // source made from it stays listed and the tree keeps drawing its frames.
    EXPECT_EQ(mConfig->getProviderByKey("customProvider_a"), nullptr);
    EXPECT_EQ(mConfig->customProviderSourceIds().size(), 1u);
    EXPECT_TRUE(PixelNear(at(draw(), 100, 50), kBlue, 2));
}
