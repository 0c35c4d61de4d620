// The bundled collage example (examples/ze2-collage) read through the template reader and drawn
// on llvmpipe: layout "3-1" at 320 x 180 with an edge inset of 4, the photo in the top cell and
// two solids, #3366CC and #EE8833, in the bottom cells, whose divider slides with Slider 1
// from 30 % at 0 s to 70 % at 2 s along the middle divider (its top end at x = 96 at 0 s).
#include <gtest/gtest.h>

#include "Render/Effects/SuperGrid/SuperGrid.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class SuperGridExampleTest : public GLTest {
protected:
    void TearDown() override {
        mManager.reset();
        mConfig.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderContext> mManager;
};

}  // namespace

TEST_F(SuperGridExampleTest, TheExampleShowsThreeCells) {
    mConfig = std::make_unique<Config>(
        TemplateOpener::OpenConfig(std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-collage"));
    mManager = std::make_unique<RenderContext>(mConfig.get(), mGL ? mGL->context() : nullptr, false,
                                               0u, -1);
    ASSERT_TRUE(mManager->valid());
    mManager->draw(nullptr, TimeUnit(0.0, 30.0));
    std::shared_ptr<GLTexture> output = mManager->getOutputTexture();
    ASSERT_TRUE(output);
    const std::vector<Rgba8> pixels = ReadTexture(*output);
    ASSERT_EQ(pixels.size(), 320u * 180u);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(179 - y) * 320 + x]; };

    RenderLayer* collage = mManager->layer("1");
    ASSERT_NE(collage, nullptr);
    auto* grid = dynamic_cast<SuperGrid*>(collage->getEffectByName(SuperGrid::kMatchName));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->layoutModel(), nullptr);
    EXPECT_EQ(grid->layoutModel()->id(), "3-1");
    ASSERT_EQ(grid->polygonParms().size(), 3u);
    EXPECT_EQ(grid->polygonParms()[1].layerId, "3");

    const Rgba8 frame{0x20, 0x20, 0x20, 0xFF};
    const Rgba8 blue{0x33, 0x66, 0xCC, 0xFF};
    const Rgba8 orange{0xEE, 0x88, 0x33, 0xFF};
    // The border and the gaps between the cells: the effect replaces the layer's picture, so
    // they show the composition's background (#202020).
    EXPECT_TRUE(PixelNear(at(1, 1), frame, 2));
    EXPECT_TRUE(PixelNear(at(160, 90), frame, 2));
    EXPECT_TRUE(PixelNear(at(20, 150), blue, 2));
    EXPECT_TRUE(PixelNear(at(300, 150), orange, 2));
    // The top cell shows the photo: neither solid.
    EXPECT_FALSE(PixelNear(at(160, 45), blue, 20));
    EXPECT_FALSE(PixelNear(at(160, 45), orange, 20));
    EXPECT_FALSE(PixelNear(at(160, 45), frame, 20));
}
