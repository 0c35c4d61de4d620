// The track matte effect on llvmpipe: a 4 x 1 layer of (0.2, 0.4, 0.6) matted by a 4 x 1 PNG
// that the test writes into a template folder. Matte pixels, left to right: white, black,
// black at alpha 128, grey 128. With L = 0.299 r + 0.587 g + 0.114 b:
//
//   type 0 luma           L a      : 255   0    0  128
//   type 1 inverted luma  1 - L a  :   0 255  255  127
//   type 2 alpha          a        : 255 255  128  255
//   type 3 inverted alpha 1 - a    :   0   0  127    0
//   type 4 none                    : 255 255  255  255
//
// The layer's colour is kept wherever its alpha is not 0.
#include <gtest/gtest.h>

#include <fstream>

#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/RenderEffectManager.h"
#include "Render/Tree/TrackMatteEffect.h"
#include "ThreeDFixture.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const char kDescription[] = R"({
  "config_v": 2, "type": 1, "uuid": "track-matte-test", "version": "1.0.0", "main": "main",
  "fps": 30, "duration": 30,
  "comps": [{"name": "main", "fps": 30, "duration": 30, "size": [4, 1], "bg": "#00000000",
             "layers": []}],
  "assets": []
})";

void writePng(const std::string& path, const std::vector<Rgba8>& pixels, int width) {
    const int height = static_cast<int>(pixels.size()) / width;
    ASSERT_TRUE(
        ImageLoader::instance()->saveToImage(reinterpret_cast<const unsigned char*>(pixels.data()),
                                             width, height, width * 4, path, false));
}

class TrackMatteEffectTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // The template lies one folder down, so that a file "next to it" is still private.
        mFolder.write("tpl/config.json", kDescription);
        mFolder.write("tpl/mattes/.keep", "");
        writePng(mFolder.path("tpl/mattes/matte.png"),
                 {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 128}, {128, 128, 128, 255}}, 4);
        mWidth = 4;
        mHeight = 1;
        mConfig = std::make_unique<Config>(TemplateOpener::OpenConfig(mFolder.path("tpl")));
        mManager = std::make_unique<RenderManager>(mConfig.get(), mGL ? mGL->context() : nullptr,
                                                   false, 0, -1);
        ASSERT_TRUE(mManager->valid());
        mLayer = addSolid({0.2f, 0.4f, 0.6f, 1.0f}, 4, 1);
        RenderEffect* made =
            RenderEffectManager::createEffect(TrackMatteEffect::kMatchName, mLayer);
        mEffect = dynamic_cast<TrackMatteEffect*>(made);
        ASSERT_NE(mEffect, nullptr);
        mLayer->addEffect(mEffect);
    }

    // The alpha of the four pixels; the colour is checked where the alpha is not 0.
    std::vector<int> alphas() {
        const std::vector<Rgba8> pixels = drawAt(0.0);
        std::vector<int> result;
        for (int x = 0; x < 4; ++x) {
            const Rgba8 p = at(pixels, x, 0);
            result.push_back(p[3]);
            if (p[3] != 0) {
                EXPECT_TRUE(PixelNear(p, {51, 102, 153, p[3]}, 1)) << x;
            }
        }
        return result;
    }

    static void expectAlphas(const std::vector<int>& actual, const std::vector<int>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1) << "pixel " << i;
    }

    TemplateFolder mFolder;
    RenderAVLayer* mLayer = nullptr;
    TrackMatteEffect* mEffect = nullptr;
};

}  // namespace

TEST_F(TrackMatteEffectTest, LumaAndAlphaOfTheMatteFile) {
    mEffect->setMatteFile("mattes/matte.png");
    const struct {
        int type;
        std::vector<int> alpha;
    } cases[] = {
        {TrackMatteEffect::kMatteLuma, {255, 0, 0, 128}},
        {TrackMatteEffect::kMatteLumaInverted, {0, 255, 255, 127}},
        {TrackMatteEffect::kMatteAlpha, {255, 255, 128, 255}},
        {TrackMatteEffect::kMatteAlphaInverted, {0, 0, 127, 0}},
        {TrackMatteEffect::kMatteNone, {255, 255, 255, 255}},
        {5, {255, 255, 255, 255}},
        {-1, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        mEffect->setMatteType(c.type);
        expectAlphas(alphas(), c.alpha);
    }
    EXPECT_EQ(TrackMatteEffect::ShaderKey(0), "ZE_TrackMatte_0");
    EXPECT_EQ(TrackMatteEffect::ShaderKey(4), "ZE_TrackMatte");
}

TEST_F(TrackMatteEffectTest, TheMatteSourceIsMadeOnceAndReplacedWhenTheFileChanges) {
    mEffect->setMatteFile("mattes/matte.png");
    mEffect->setMatteType(TrackMatteEffect::kMatteAlpha);
    alphas();
    AVSource* first = mEffect->matteSource();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isValid());
    const std::string firstKey = first->key();
    mEffect->setMatteFile("mattes/matte.png");
    alphas();
    EXPECT_EQ(mEffect->matteSource(), first);

    // Another file: a new source on the next frame, the old one leaves the render manager.
    writePng(mFolder.path("tpl/mattes/clear.png"),
             {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 4);
    mEffect->setMatteFile("mattes/clear.png");
    expectAlphas(alphas(), {0, 0, 0, 0});
    EXPECT_NE(mEffect->matteSource()->key(), firstKey);
    EXPECT_EQ(mManager->source(firstKey), nullptr);

    // A copy of the effect makes its own source.
    auto* copy = dynamic_cast<TrackMatteEffect*>(RenderEffectManager::cloneEffect(mEffect, mLayer));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->matteFile(), "mattes/clear.png");
    EXPECT_EQ(copy->matteType(), TrackMatteEffect::kMatteAlpha);
    EXPECT_EQ(copy->matteSource(), nullptr);
    delete copy;
}

TEST_F(TrackMatteEffectTest, NamesLeavingTheTemplateFolderAreRefused) {
    // A fully transparent picture next to the template folder: were it read, the layer would
    // vanish. Refused, the matte is the placeholder (opaque): the layer stays whole.
    writePng(mFolder.path("escape.png"), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
             4);
    mEffect->setMatteType(TrackMatteEffect::kMatteAlpha);
    mEffect->setMatteFile("../escape.png");
    expectAlphas(alphas(), {255, 255, 255, 255});
    ASSERT_NE(mEffect->matteSource(), nullptr);
    EXPECT_FALSE(mEffect->matteSource()->isValid());
    // A missing file behaves the same.
    mEffect->setMatteFile("mattes/none.png");
    expectAlphas(alphas(), {255, 255, 255, 255});
}

TEST_F(TrackMatteEffectTest, AnEmptyInputDrawsNothing) {
    mEffect->setMatteFile("mattes/matte.png");
    mEffect->prepareForFrame(TimeUnit());
    EXPECT_FALSE(mEffect->drawSelf(nullptr, TimeUnit()));
}
