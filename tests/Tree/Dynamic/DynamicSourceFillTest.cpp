// How a user-media composition fits its file: a 1000 x 1000 composition shows a 2000 x 1000
// picture whose left half is red and right half blue, for fill types 0 to 6. Covering (scale 1)
// shows the picture's middle: red left of x 500, blue right of it, over the whole height.
// Fitting (scale 0.5) shows the whole picture in rows 250 to 750; above and below lies either
// nothing or, for the blurred types, the covering picture blurred with a Gaussian of sigma 20,
// whose profile across x 500 is computed here on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/ContentLayerEffect.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"
#include "ThreeDFixture.h"
#include "support/MediaTestSupport.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kRed = {255, 0, 0, 255};
const Rgba8 kBlue = {0, 0, 255, 255};
const Rgba8 kNothing = {0, 0, 0, 0};

class DynamicSourceFillTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        mPicture = mScratch.path() + "/halves.png";
        std::vector<Rgba8> pixels;
        for (int y = 0; y < 1000; ++y) {
            for (int x = 0; x < 2000; ++x) pixels.push_back(x < 1000 ? kRed : kBlue);
        }
        ASSERT_TRUE(ImageLoader::instance()->saveToImage(
            reinterpret_cast<const unsigned char*>(pixels.data()), 2000, 1000, 2000 * 4, mPicture,
            false));
    }

    // A fresh tree whose main composition shows one 1000 x 1000 user-media composition.
    DynamicSourceComp* showSourceComp(int size = 1000) {
        makeTree(size, size);
        auto* comp = new DynamicSourceComp(mManager.get(), size, size, 30, Unique::GenerateID());
        const std::string id = mManager->createCompSource(comp, Unique::GenerateID(), "");
        mManager->addAVLayer(mManager->source(id));
        return comp;
    }

    ScratchFolder mScratch{"tolvane-fill"};
    std::string mPicture;
};

// The share of red at column x after a Gaussian of sigma 20 truncated at 36 taps and normalised,
// for a picture red left of x 500.
double redShare(int x) {
    double total = 0.0;
    double red = 0.0;
    for (int i = -36; i <= 36; ++i) {
        const double weight = std::exp(-(i * i) / 800.0);
        total += weight;
        if (x + i < 500) red += weight;
    }
    return red / total;
}

}  // namespace

TEST_F(DynamicSourceFillTest, FillTypesScaleThePictureAndBlurTheCover) {
    const struct {
        uint32_t type;
        float scale;
        bool blurred;
    } cases[] = {{0, 1.0f, false}, {1, 0.5f, true},  {2, 0.5f, false}, {3, 0.5f, false},
                 {4, 0.5f, true},  {5, 1.0f, false}, {6, 1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        DynamicSourceComp* comp = showSourceComp();
        comp->setFillType(c.type);
        ZeReplaceableAssetInfo file;
        file.path = mPicture;
        RenderAVLayer* layer = comp->setNewSourceFile(file, TimeUnit());
        ASSERT_NE(layer, nullptr);
        const Vec3T<float> scale = layer->transformManager()->scaleAtTime(TimeUnit());
        EXPECT_NEAR(scale.x, 100.0f * c.scale, 1e-3);
        EXPECT_NEAR(scale.y, 100.0f * c.scale, 1e-3);
        EXPECT_EQ(comp->blurredBackground() != nullptr, c.blurred);

        const std::vector<Rgba8> pixels = drawAt(0.0);
        // The middle rows show the picture at either scale.
        EXPECT_TRUE(PixelNear(at(pixels, 250, 500), kRed, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 750, 500), kBlue, 1));
        // Row 100 lies outside the fitted picture: the cover, blurred or not, or nothing.
        const bool covered = c.scale == 1.0f || c.blurred;
        EXPECT_TRUE(PixelNear(at(pixels, 250, 100), covered ? kRed : kNothing, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 750, 900), covered ? kBlue : kNothing, 1));
        if (c.scale == 1.0f) {
            // The picture itself on top: a sharp change at x 500 on every row.
            EXPECT_TRUE(PixelNear(at(pixels, 499, 100), kRed, 1));
            EXPECT_TRUE(PixelNear(at(pixels, 500, 100), kBlue, 1));
        } else if (c.blurred) {
            for (int x = 456; x <= 544; x += 4) {
                const double red = redShare(x);
                EXPECT_TRUE(PixelNear(at(pixels, x, 100), ToRgba8(red, 0.0, 1.0 - red, 1.0), 2))
                    << "x " << x;
            }
        }
    }
}

TEST_F(DynamicSourceFillTest, UnknownFillTypesCoverAndSourceImageLayersAreNotRescaled) {
    DynamicSourceComp* comp = showSourceComp();
    comp->setFillType(9);
    EXPECT_EQ(comp->fillType(), DynamicSourceComp::kFillCover);

    // A "_source_img_" layer takes the file as it stands, whatever the fill type.
    DynamicSourceComp* fixed = showSourceComp();
    RenderAVLayer* own = fixed->addSolid({0, 1, 0, 1}, "", 1000, 1000);
    own->setUIKey(DynamicSourceComp::kSourceImageKey);
    fixed->setFillType(DynamicSourceComp::kFillFitBlurred);
    ZeReplaceableAssetInfo file;
    file.path = mPicture;
    EXPECT_EQ(fixed->setNewSourceFile(file, TimeUnit()), own);
    const Vec3T<float> scale = own->transformManager()->scaleAtTime(TimeUnit());
    EXPECT_FLOAT_EQ(scale.x, 100.0f);
    EXPECT_EQ(fixed->blurredBackground(), nullptr);
    EXPECT_EQ(fixed->layerCount(), 1u);
}

TEST_F(DynamicSourceFillTest, AStillIsDrawnOnceAVideoEveryFrame) {
    const std::string movie = MediaTest::tempFile("fill-video.mp4");
    MediaTest::writeTestMovie(movie);
    const struct {
        std::string path;
        uint64_t draws;
    } cases[] = {{mPicture, 1}, {movie, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DynamicSourceComp* comp = showSourceComp(100);
        ZeReplaceableAssetInfo file;
        file.path = c.path;
        ASSERT_NE(comp->setNewSourceFile(file, TimeUnit()), nullptr);
        for (double t : {0.0, 0.1, 0.2}) drawAt(t);
        EXPECT_EQ(comp->drawCount(), c.draws);
    }
}

TEST_F(DynamicSourceFillTest, FactoriesOfUserMediaCompositionsAndVideoSequences) {
    makeTree(100, 100, 25.0, 50);
    const struct {
        const char* name;
        bool timeForm;
        uint32_t fillType;
        uint32_t expectedFill;
    } cases[] = {
        {"by frames", false, 4, 4}, {"by time", true, 6, 6}, {"unknown fill", false, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name =
            c.timeForm
                ? mManager->createDynamicSourceComp(40, 20, TimeUnit(2.0, 25.0), c.fillType, c.name)
                : mManager->createDynamicSourceComp(40, 20, 50ul, c.fillType, c.name);
        ASSERT_EQ(name, c.name);
        auto* comp = dynamic_cast<DynamicSourceComp*>(mManager->comp(name));
        ASSERT_NE(comp, nullptr);
        EXPECT_EQ(comp->fillType(), c.expectedFill);
        EXPECT_EQ(comp->frameRate(), 25.0);
        EXPECT_EQ(comp->durationFrame(), 50);
        EXPECT_EQ(comp->compWidth(false), 40);
        // A copy keeps the class and the fill type, but shows no file.
        auto* copy =
            dynamic_cast<DynamicSourceComp*>(mManager->comp(mManager->duplicateComp(comp)));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->fillType(), c.expectedFill);
        EXPECT_TRUE(copy->sourceFile().empty());
    }
    // A taken name makes nothing.
    EXPECT_TRUE(mManager->createDynamicSourceComp(40, 20, 50ul, 0, "by frames").empty());

    const std::string movie = MediaTest::tempFile("sequence-part.mp4");
    MediaTest::writeTestMovie(movie);
    VideoSequenceData sequence;
    sequence.videos = {{movie, 1.0}, {movie, 0.5}};
    const std::string id = mManager->createVideoSequenceSource(sequence, "sequence", nullptr);
    ASSERT_EQ(id, "sequence");
    AVSource* source = mManager->source(id);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->fileType(), kAVFileTypeVideoSequence);
    EXPECT_TRUE(source->isValid());
    EXPECT_EQ(source->width(false), MediaTest::kWidth);
    EXPECT_TRUE(mManager->createVideoSequenceSource(sequence, "sequence", nullptr).empty());
}

TEST_F(DynamicSourceFillTest, SuperFrameFillShowsTheFileUnscaledOnlyOnAChosenLayer) {
    // Type 7 hands the file to the content layer of a super frame effect, which no layer here
    // carries: a composition with layers but no "_dynamic_img_" layer refuses the file and keeps
    // showing its own green; an empty composition or a "_dynamic_img_" layer takes the file
    // without any scaling.
    const Rgba8 kGreen = {0, 255, 0, 255};
    const struct {
        const char* name;
        bool ownLayer;
        const char* uiKey;
        bool shown;
    } cases[] = {{"a layer without a key", true, "", false},
                 {"no layers", false, "", true},
                 {"a dynamic image layer", true, DynamicSourceComp::kDynamicImageKey, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicSourceComp* comp = showSourceComp();
        comp->setFillType(DynamicSourceComp::kFillSuperFrame);
        RenderAVLayer* own = nullptr;
        if (c.ownLayer) {
            own = comp->addSolid({0, 1, 0, 1}, "", 1000, 1000);
            own->setUIKey(c.uiKey);
        }
        AVSource* before = own != nullptr ? own->layerSource() : nullptr;
        ZeReplaceableAssetInfo file;
        file.path = mPicture;
        testing::internal::CaptureStdout();
        RenderAVLayer* layer = comp->setNewSourceFile(file, TimeUnit());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(comp->blurredBackground(), nullptr);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        if (!c.shown) {
            EXPECT_EQ(layer, nullptr);
            EXPECT_NE(log.find("Illegal source comp! Replace File:" + mPicture), std::string::npos)
                << log;
            EXPECT_EQ(own->layerSource(), before);
            EXPECT_TRUE(PixelNear(at(pixels, 250, 500), kGreen, 1));
            EXPECT_TRUE(PixelNear(at(pixels, 750, 500), kGreen, 1));
            continue;
        }
        ASSERT_NE(layer, nullptr);
        if (own != nullptr) {
            EXPECT_EQ(layer, own);
        }
        EXPECT_EQ(log.find("Illegal source comp!"), std::string::npos) << log;
        ASSERT_NE(layer->layerSource(), nullptr);
        EXPECT_EQ(layer->layerSource()->width(false), 2000);
        const Vec3T<float> scale = layer->transformManager()->scaleAtTime(TimeUnit());
        EXPECT_FLOAT_EQ(scale.x, 100.0f);
        EXPECT_FLOAT_EQ(scale.y, 100.0f);
        EXPECT_EQ(comp->layerCount(), 1u);
        // Unscaled, the picture's red left half alone covers the composition's left side.
        EXPECT_TRUE(PixelNear(at(pixels, 250, 500), kRed, 1));
    }
}

TEST_F(DynamicSourceFillTest, SuperFrameFillPutsTheFileIntoTheFramesContentLayer) {
    // The first solid layer carrying a super frame decides: its content layer takes the file,
    // unscaled, and the frame shows it. The frame layer (blue, on top) uses itself as the frame,
    // stretched over the whole layer, and stretches the content into the inset square
    // [250, 750) x [250, 750): the picture's red left half fills x 250 to 500 there, its blue
    // half the rest. A content id that names no layer refuses the file.
    const struct {
        const char* name;
        bool named;
    } cases[] = {{"content layer named", true}, {"no such layer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicSourceComp* comp = showSourceComp();
        comp->setFillType(DynamicSourceComp::kFillSuperFrame);
        RenderAVLayer* content = comp->addSolid({0, 1, 0, 1}, "", 1000, 1000);
        content->setLayerId("content");
        RenderAVLayer* frame = comp->addSolid({0, 0, 1, 1}, "", 1000, 1000);
        frame->setLayerId("frame");
        RenderEffect* effect =
            RenderEffectManager::createEffect(ContentLayerEffect::kSuperFrameMatchName, frame);
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(dynamic_cast<ContentLayerEffect*>(effect), nullptr);
        frame->addEffect(effect);
        auto set = [&](const char* key, const PropertyValue& value) {
            effect->streamGroup()->getKeyframeStreamByMatchName(key)->setDefaultValue(value);
        };
        set("ZE_Super_Frame-0002", PropertyValue(std::string("frame")));
        set("ZE_Super_Frame-0003", PropertyValue(std::string(c.named ? "content" : "elsewhere")));
        set("ZE_Super_Frame-0010", PropertyValue(3.0, PropertyValue::kNumber));
        for (const char* key : {"ZE_Super_Frame-0012", "ZE_Super_Frame-0013", "ZE_Super_Frame-0014",
                                "ZE_Super_Frame-0015"}) {
            set(key, PropertyValue(250.0, PropertyValue::kNumber));
        }
        ZeReplaceableAssetInfo file;
        file.path = mPicture;
        testing::internal::CaptureStdout();
        RenderAVLayer* layer = comp->setNewSourceFile(file, TimeUnit());
        const std::string log = testing::internal::GetCapturedStdout();
        if (!c.named) {
            EXPECT_EQ(layer, nullptr);
            EXPECT_NE(log.find("Illegal source comp!"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(log.find("Illegal source comp!"), std::string::npos) << log;
        EXPECT_EQ(layer, content);
        ASSERT_NE(content->layerSource(), nullptr);
        EXPECT_EQ(content->layerSource()->width(false), 2000);
        const Vec3T<float> scale = content->transformManager()->scaleAtTime(TimeUnit());
        EXPECT_FLOAT_EQ(scale.x, 100.0f);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        EXPECT_TRUE(PixelNear(at(pixels, 300, 500), kRed, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 700, 500), kBlue, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 300, 100), kBlue, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 100, 500), kBlue, 1));
    }
}

namespace {

// Frames of a given size from the application; it never delivers a picture.
class SizedProvider : public BaseVideoSourceProvider {
public:
    SizedProvider(int width, int height) {
        mMetadata.width = width;
        mMetadata.height = height;
        mMetadata.hasVideo = true;
        mMetadata.fps = 30.0;
        mMetadata.duration = 1.0;
        mMetadata.colorFormat = ColorFormatRGBA;
    }
    bool isValid() const override { return true; }
    std::string getFilePath() const override { return {}; }
    bool readNextFrame(RenderManager*) override { return false; }
    bool updateTextureWithCurrentFrameData(RenderManager*, std::shared_ptr<GLTexture>&) override {
        return false;
    }
    uint8_t* getCurrentFrameData() override { return nullptr; }
    ColorFormat outputColorFormat() const override { return ColorFormatRGBA; }
};

}  // namespace

TEST_F(DynamicSourceFillTest, ProviderFilesAreFittedWhenTheyHaveASize) {
    // Providers registered in the description under "customProvider_" names. One without a
    // width or height leaves the layer unscaled instead of dividing by zero; a name with no
    // provider changes nothing.
    const struct {
        const char* path;
        bool made;
        float scale;
    } cases[] = {{"customProvider_sized", true, 0.5f},
                 {"customProvider_flat", true, 1.0f},
                 {"customProvider_narrow", true, 1.0f},
                 {"customProvider_absent", false, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DynamicSourceComp* comp = showSourceComp();
        std::map<std::string, std::shared_ptr<BaseVideoSourceProvider>> providers{
            {"customProvider_sized", std::make_shared<SizedProvider>(2000, 1000)},
            {"customProvider_flat", std::make_shared<SizedProvider>(2000, 0)},
            {"customProvider_narrow", std::make_shared<SizedProvider>(0, 1000)}};
        ASSERT_TRUE(mConfig->setReplaceableConfig(
            std::string(R"([{"main_file": ")") + c.path + "\"}]", providers, false));
        RenderAVLayer* own = comp->addSolid({0, 1, 0, 1}, "", 1000, 1000);
        own->setUIKey(DynamicSourceComp::kDynamicImageKey);
        AVSource* before = own->layerSource();
        comp->setFillType(DynamicSourceComp::kFillFit);
        ZeReplaceableAssetInfo file;
        file.path = c.path;
        RenderAVLayer* layer = comp->setNewSourceFile(file, TimeUnit());
        const Vec3T<float> scale = own->transformManager()->scaleAtTime(TimeUnit());
        EXPECT_FLOAT_EQ(scale.x, 100.0f * c.scale);
        EXPECT_FLOAT_EQ(scale.y, 100.0f * c.scale);
        if (c.made) {
            EXPECT_EQ(layer, own);
            ASSERT_NE(own->layerSource(), nullptr);
            EXPECT_NE(own->layerSource(), before);
            EXPECT_TRUE(comp->animated());
        } else {
            EXPECT_EQ(layer, nullptr);
            EXPECT_EQ(own->layerSource(), before);
        }
        // The picture-less provider draws nothing worth checking, but drawing must not fail.
        drawAt(0.0);
    }
}
