// "source_type" records of the first-generation replace manager on a small ZE2 template drawn
// on the GPU: a 200 x 200 main composition filled by the slot layer "photo" (anchor and position
// at its centre) showing a green 200 x 200 picture. The media is a 400 x 300 PNG, red on its
// left half and blue on its right half; pixels are worked out by hand per adapt type.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "support/GLTestContext.h"
#include "support/ImageSamples.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kGreen{0, 255, 0, 255};
// The main composition's own background where no layer draws.
const Rgba8 kEmpty{255, 255, 255, 255};

std::string slotLayer(const std::string& id, const std::string& source, const std::string& key) {
    return R"({"l": 0, "f": 1, "a": )" + id + R"(, "s": ")" + source + R"(", "ui_key": ")" + key +
           R"(", "r": [0, 0, 2], "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [
               {"m": "ADBE Transform Group", "g": 1, "gs": [
               {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [100, 100, 0]},
               {"m": "ADBE Position", "g": 0, "t": 1, "v": [100, 100, 0]}]}]}})";
}

// The photo slot, and when asked a second asset "img2" with the same "ui_key" and a layer
// "other" that shows the photo's picture too (drawn below the slot).
std::string makeTemplate(bool second) {
    std::string assets =
        R"({"key": "img", "type": 1, "name": "slot.png", "size": [200, 200], "ui_key": "photo",
            "ui": {"type": 1}})";
    std::string layers = slotLayer("1", "img", "photo");
    if (second) {
        assets += R"(, {"key": "img2", "type": 1, "name": "slot.png", "size": [200, 200],
            "ui_key": "photo", "ui": {"type": 1}})";
        layers = slotLayer("2", "img2", "second") + ", " + slotLayer("3", "img", "other") + ", " +
                 layers;
    }
    return R"({"type": 1, "main": "main", "fps": 25, "duration": 50, "size": [200, 200],
        "assets": [)" +
           assets + R"(], "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50,
        "size": [200, 200], "layers": [)" +
           layers + "]}]}";
}

std::string solidPng(int width, int height, ImageSamples::Rgba colour) {
    return ImageSamples::palettePng(
        ImageSamples::Picture(static_cast<size_t>(width * height), colour), width, height);
}

std::string redBluePng() {
    ImageSamples::Picture picture;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            picture.push_back(x < 200 ? ImageSamples::Rgba{255, 0, 0, 255}
                                      : ImageSamples::Rgba{0, 0, 255, 255});
        }
    }
    return ImageSamples::palettePng(picture, 400, 300);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class FirstGenerationRecordsTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mFolder.write("slot.png", "");
        mFolder.write("assets/slot.png", solidPng(200, 200, {0, 255, 0, 255}));
        mRedBlue = mFolder.write("redblue.png", redBluePng());
        mRed = mFolder.write("red.png", solidPng(200, 200, {255, 0, 0, 255}));
    }

    void TearDown() override {
        mContext.reset();
        GLTest::TearDown();
    }

    void open(bool second = false) {
        mContext.reset();
        mFolder.write("ze.json", makeTemplate(second));
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        mConfig = std::make_unique<Config>(mFolder.folder(), opened.type, std::move(opened.reader));
        mContext = std::make_unique<RenderContext>(mConfig.get(), mGL->context(), false, 0, -1);
        ASSERT_TRUE(mContext->valid());
        mSlot = layerWithKey("photo");
        ASSERT_NE(mSlot, nullptr);
    }

    RenderAVLayer* layerWithKey(const std::string& key) {
        std::vector<RenderLayer*> found;
        mContext->digLayersByUIKey(key, found);
        return found.size() == 1 ? dynamic_cast<RenderAVLayer*>(found[0]) : nullptr;
    }

    ReplaceSourceManager::Counts apply(const std::string& records) {
        return mContext->replaceSourceManager()->replace_s(records);
    }

    std::string media(const std::string& file, const std::string& attr,
                      const std::string& extra = "") const {
        return R"([{"source_type": 1, "ui_key": "photo", "main_file": ")" + file +
               R"(", "attr": )" + attr + extra + "}]";
    }

    std::vector<Rgba8> draw(const TimeUnit& time = TimeUnit()) {
        mContext->draw(nullptr, time);
        std::shared_ptr<GLTexture> output = mContext->getOutputTexture();
        EXPECT_TRUE(output);
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }

    // (x, y) with y down; the read-back runs from the bottom row.
    static Rgba8 at(const std::vector<Rgba8>& pixels, int x, int y) {
        return pixels.at(static_cast<size_t>(199 - y) * 200 + static_cast<size_t>(x));
    }

    TemplateFolder mFolder;
    std::string mRedBlue;
    std::string mRed;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderContext> mContext;
    RenderAVLayer* mSlot = nullptr;
};

struct Probe {
    int x, y;
    Rgba8 colour;
};

}  // namespace

TEST_F(FirstGenerationRecordsTest, MediaIsFittedByAdaptType) {
    const struct {
        const char* name;
        const char* attr;
        const char* mode;
        std::vector<Probe> probes;
    } cases[] = {
        // Fit: scale min(0.5, 2/3) = 0.5, 200 x 150 with 25 empty rows above and below.
        {"fit",
         R"({"adapt_type": 1})",
         "",
         {{50, 100, kRed},
          {150, 100, kBlue},
          {50, 26, kRed},
          {150, 173, kBlue},
          {50, 23, kEmpty},
          {150, 177, kEmpty}}},
        // Cover: scale 2/3 both ways, 266.7 x 200 centred; the colour change stays at x 100.
        {"cover", R"({})", "", {{5, 5, kRed}, {97, 195, kRed}, {103, 5, kBlue}, {195, 195, kBlue}}},
        {"other adapt types cover",
         R"({"adapt_type": 7})",
         "",
         {{97, 100, kRed}, {103, 100, kBlue}}},
        // Stretch: (0.5, 2/3) fills the box.
        {"stretch", R"({"adapt_type": 2})", "", {{5, 5, kRed}, {97, 195, kRed}, {103, 5, kBlue}}},
        // Targets found through the asset description's "ui_key" fit the same way.
        {"by source",
         R"({"adapt_type": 1})",
         R"(, "ui_key_mode": 1)",
         {{150, 100, kBlue}, {50, 23, kEmpty}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const ReplaceSourceManager::Counts counts = apply(media(mRedBlue, c.attr, c.mode));
        EXPECT_EQ(counts.applied, 1);
        // A picture's fit composition lasts as long as the template: the same at 1.5 s.
        for (double seconds : {0.0, 1.5}) {
            SCOPED_TRACE(seconds);
            const std::vector<Rgba8> pixels = draw(TimeUnit(seconds, 25.0));
            ASSERT_EQ(pixels.size(), 40000u);
            for (const Probe& probe : c.probes) {
                EXPECT_TRUE(PixelNear(at(pixels, probe.x, probe.y), probe.colour, 2))
                    << probe.x << "," << probe.y << " is "
                    << ToString(at(pixels, probe.x, probe.y));
            }
        }
    }
}

TEST_F(FirstGenerationRecordsTest, BoxesNoCompositionTakesLeaveTheMediaUnfitted) {
    const struct {
        const char* attr;
        bool fitted;
    } cases[] = {
        // [200] is 200 wide and 0 high.
        {R"({"adapt_type": 1, "size": [200]})", false},
        {R"({"adapt_type": 1, "size": [16385, 100]})", false},
        // Each side within the limit, the pixels in all (8192 x 8192 at most) past it.
        {R"({"adapt_type": 1, "size": [16384, 16384]})", false},
        {R"({"adapt_type": 1, "size": [8193, 8192]})", false},
        {R"({"adapt_type": 1, "size": [-5, 100]})", false},
        // Sizes that are no size: the layer's own 200 x 200.
        {R"({"adapt_type": 1, "size": []})", true},
        {R"({"adapt_type": 1, "size": [200, "x"]})", true},
        {R"({"adapt_type": 1, "size": [200.5, 100]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        open();
        testing::internal::CaptureStdout();
        EXPECT_EQ(apply(media(mRedBlue, c.attr)).applied, 1);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(mSlot->layerSource(), nullptr);
        EXPECT_EQ(mSlot->layerSource()->sourceType() == kAVSourceTypeComp, c.fitted);
        EXPECT_EQ(occurrences(log, "no fit composition"), c.fitted ? 0u : 1u) << log;
        if (!c.fitted) {
            // The 400 x 300 picture under the 200 x 200 layer: its red left part.
            const std::vector<Rgba8> pixels = draw();
            EXPECT_TRUE(PixelNear(at(pixels, 150, 100), kRed, 2));
            EXPECT_TRUE(PixelNear(at(pixels, 195, 195), kRed, 2));
        }
    }
}

TEST_F(FirstGenerationRecordsTest, SourceTypesDecideTheRecordKind) {
    open();
    RenderTextLayer* caption = mContext->addText("old", "");
    caption->setUIKey("caption");
    const std::string file = R"(, "ui_key": "photo", "main_file": ")" + mRed + "\"}";
    const ReplaceSourceManager::Counts counts =
        apply(R"([{"source_type": 0)" + file + R"(, {"source_type": 1)" + file +
              R"(, {"source_type": 2, "ui_key": "caption", "power_text": {"text": "new"}},
            {"source_type": 3)" +
              file + R"(, {"source_type": -1)" + file + R"(, {"source_type": "1")" + file +
              R"(, {"source_type": 1, "ui_key": "photo", "main_file": "/nonexistent/x.png"},
            {"source_type": 1, "ui_key": "nothing", "main_file": ")" +
              mRed + R"("}, 5])");
    EXPECT_EQ(counts.applied, 3);
    EXPECT_EQ(counts.passedOver, 6);
    ASSERT_NE(caption->layerSource()->getUserTextData(), nullptr);
    EXPECT_EQ(caption->layerSource()->getUserTextData()->getContent(), "new");
    EXPECT_TRUE(PixelNear(at(draw(), 100, 100), kRed, 2));

    // Nothing at all for a text that is not an array of records.
    for (const char* text : {"", "[", R"({"source_type": 1})", "[1, 2"}) {
        const ReplaceSourceManager::Counts none = apply(text);
        EXPECT_EQ(none.applied + none.passedOver, 0) << text;
    }
}

TEST_F(FirstGenerationRecordsTest, TextRecordsSetTheOverridesTheyName) {
    const struct {
        const char* power;
        int fontSize;  // -1: not set
        int adapt;     // -1: not set
        bool truncate;
    } cases[] = {
        {R"({"size": 12.9})", 12, -1, true},
        {R"({"size": -1, "adapt": false})", -1, 0, true},
        {R"({"size": 1e10, "adapt": true, "truncate": false})", -1, 1, false},
        {R"({"size": "12", "adapt": 1, "truncate": "no"})", -1, -1, true},
        {R"({"size": 30, "size": true})", -1, -1, true},
    };
    for (int mode : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.power) + " mode " + std::to_string(mode));
            open();
            RenderTextLayer* caption = mContext->addText("old", "");
            caption->setUIKey("caption");
            caption->layerSource()->setConfigJson(R"({"ui_key": "caption"})");
            EXPECT_EQ(apply(R"([{"source_type": 2, "ui_key": "caption", "ui_key_mode": )" +
                            std::to_string(mode) + R"(, "power_text": )" + c.power + "}]")
                          .applied,
                      1);
            const UserTextData* data = caption->layerSource()->getUserTextData();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->fontSizeChanged(), c.fontSize >= 0);
            if (c.fontSize >= 0) {
                EXPECT_EQ(data->getFontSize(), c.fontSize);
            }
            EXPECT_EQ(data->adaptChanged(), c.adapt >= 0);
            if (c.adapt >= 0) {
                EXPECT_EQ(data->adapt(), c.adapt);
            }
            EXPECT_EQ(data->truncate(), c.truncate ? 1 : 0);
            EXPECT_FALSE(data->contentChanged());
            EXPECT_FALSE(data->fillColorChanged());
        }
    }
}

TEST_F(FirstGenerationRecordsTest, PositionPlacesTheLayerOrigin) {
    // Without a parent: the layer's own transform becomes the point.
    open();
    EXPECT_EQ(apply(media(mRed, R"({"position_ali": [100, 50]})")).applied, 1);
    for (double seconds : {0.0, 1.5}) {
        const TransformManager& transform = *mSlot->transformManager();
        const TimeUnit time(seconds, 25.0);
        EXPECT_EQ(transform.positionAtTime(time), Vec3T<float>(100, 50, 0));
        EXPECT_EQ(transform.anchorAtTime(time), Vec3T<float>(0, 0, 0));
        EXPECT_EQ(transform.scaleAtTime(time), Vec3T<float>(100, 100, 100));
        EXPECT_EQ(transform.rotationAtTime(time), Vec3T<float>(0, 0, 0));
    }

    // Under a parent at half size, and under one scaled to nothing (no placement).
    for (float parentScale : {0.5f, 0.0f}) {
        SCOPED_TRACE(parentScale);
        open();
        RenderNullLayer* parent = mContext->addNull();
        parent->setScale(Vec3T<float>(parentScale, parentScale, 1.0f));
        mSlot->setLinkedLayerID(parent->layerID());
        testing::internal::CaptureStdout();
        EXPECT_EQ(apply(media(mRed, R"({"position_ali": [100, 50]})")).applied, 1);
        const std::string log = testing::internal::GetCapturedStdout();
        if (parentScale == 0.0f) {
            EXPECT_NE(log.find("is not placed"), std::string::npos) << log;
            EXPECT_EQ(mSlot->transformManager()->positionAtTime(TimeUnit()),
                      Vec3T<float>(100, 100, 0));
            EXPECT_EQ(mSlot->transformManager()->anchorAtTime(TimeUnit()),
                      Vec3T<float>(100, 100, 0));
            continue;
        }
        // The red picture's top-left corner lands on (100, 50) at its own size.
        const std::vector<Rgba8> pixels = draw();
        EXPECT_TRUE(PixelNear(at(pixels, 102, 52), kRed, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 195, 195), kRed, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 97, 100), kEmpty, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 150, 47), kEmpty, 2));
    }
}

TEST_F(FirstGenerationRecordsTest, OldSourcesGoOnlyWhenNothingShowsThem) {
    // By source: both assets named "photo" get a new source each, and both old ones go.
    open(true);
    AVSource* first = mContext->source(mSlot->sourceID());
    RenderAVLayer* second = layerWithKey("second");
    RenderAVLayer* other = layerWithKey("other");
    ASSERT_TRUE(first != nullptr && second != nullptr && other != nullptr);
    const std::string firstKey = first->key();
    const std::string secondKey = second->sourceID();
    EXPECT_EQ(apply(media(mRed, "{}", R"(, "ui_key_mode": 1)")).applied, 1);
    EXPECT_EQ(mContext->source(firstKey), nullptr);
    EXPECT_EQ(mContext->source(secondKey), nullptr);
    for (RenderAVLayer* layer : {mSlot, second, other}) {
        ASSERT_NE(layer->layerSource(), nullptr);
        EXPECT_EQ(layer->layerSource()->mainFile(), mRed);
    }
    EXPECT_NE(mSlot->layerSource(), second->layerSource());

    // By layer: the slot's old source still shows in "other", so it stays.
    open(true);
    other = layerWithKey("other");
    AVSource* shared = mSlot->layerSource();
    ASSERT_EQ(other->layerSource(), shared);
    EXPECT_EQ(apply(media(mRedBlue, R"({"adapt_type": 1})")).applied, 1);
    EXPECT_EQ(mContext->source(shared->key()), shared);
    EXPECT_EQ(other->layerSource(), shared);
    // "other" lies below the slot: the slot's empty bands show the green picture through.
    const std::vector<Rgba8> pixels = draw();
    EXPECT_TRUE(PixelNear(at(pixels, 50, 10), kGreen, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 50, 100), kRed, 2));
}
