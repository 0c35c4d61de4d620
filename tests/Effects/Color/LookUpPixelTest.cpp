// The look-up image effect on a composition: identity tables of both layouts (the table layer
// stored upright or upside down, the input upright or upside down) give back the input, and the
// look-up layer is found by id, by index from the top, or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Color/ColorTestSupport.h"
#include "Render/Effects/Color/LookUpImageEffect.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

struct Layout {
    int code;
    int side;
    int grid;
};
const Layout kLayouts[] = {{1, 512, 8}, {2, 64, 4}};

// The identity table of a layout, top row first: tile n (blue level n) at column n mod grid, row
// n / grid; inside it red grows to the right and green downward.
Rgba8 identity(const Layout& layout, int x, int y) {
    const int tile = layout.side / layout.grid;
    const int levels = layout.grid * layout.grid - 1;
    const int n = (y / tile) * layout.grid + x / tile;
    auto level = [](double v) { return static_cast<uint8_t>(std::lround(v * 255.0)); };
    return {level((x % tile) / double(tile - 1)), level((y % tile) / double(tile - 1)),
            level(n / double(levels)), 255};
}

const PixelPairs kColours = {
    {{0, 0, 0, 255}, {0, 0, 0, 255}},
    {{255, 255, 255, 200}, {255, 255, 255, 200}},
    {{51, 128, 200, 255}, {51, 128, 200, 255}},
    {{200, 30, 97, 128}, {200, 30, 97, 128}},
};

class LookUpTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<LayerTestTree>(kBlock, kBlock * 4);
        tree->beginFrame();
    }
    void TearDown() override {
        effect.reset();
        tree.reset();
        GLTest::TearDown();
    }
    // A tree of its own for each case of a loop.
    void freshTree() {
        effect.reset();
        tree = std::make_unique<LayerTestTree>(kBlock, kBlock * 4);
        tree->beginFrame();
    }

    // The table layer (bottom, id "lut") and the layer the effect sits on (top).
    LookUpImageEffect& build(const Layout& layout, bool tableUpsideDown) {
        tableLayer = tree->add(new RenderAVLayer(&tree->root()));
        tableLayer->setLayerId("lut");
        tableLayer->setAVSource(new AVSource(
            "lut", &tree->root(),
            MakePicture(
                layout.side, layout.side, [&](int x, int y) { return identity(layout, x, y); },
                tableUpsideDown, true),
            ColorFormatRGBA, layout.side, layout.side));
        ownLayer = tree->add(new RenderAVLayer(&tree->root()));
        ownLayer->setLayerId("own");
        effect = std::make_unique<LookUpImageEffect>(ownLayer);
        SetNumber(*effect, "ZE_Look_Up_Image-0001", layout.code);
        return *effect;
    }

    // Every block of the colours, both orientations of the input.
    void expectColours(const PixelPairs& pairs) {
        const int height = kBlock * static_cast<int>(pairs.size());
        for (bool upsideDown : {false, true}) {
            auto input = MakePicture(
                kBlock, height,
                [&](int, int y) { return pairs[static_cast<size_t>(y / kBlock)].first; },
                upsideDown);
            DrawnPicture out = RunEffect(*tree, *effect, input, kBlock, height);
            ASSERT_TRUE(out.drawn);
            for (size_t i = 0; i < pairs.size(); ++i) {
                EXPECT_TRUE(PixelNear(out.at(kBlock / 2, kBlock * static_cast<int>(i) + kBlock / 2),
                                      pairs[i].second, 1))
                    << "block " << i << (upsideDown ? " upside down" : "");
            }
        }
    }

    std::unique_ptr<LayerTestTree> tree;
    RenderAVLayer* tableLayer = nullptr;
    RenderAVLayer* ownLayer = nullptr;
    std::unique_ptr<LookUpImageEffect> effect;
};

}  // namespace

TEST_F(LookUpTest, IdentityTablesOfBothLayoutsReproduceTheInput) {
    for (const Layout& layout : kLayouts) {
        for (bool tableUpsideDown : {false, true}) {
            SCOPED_TRACE(std::to_string(layout.side) + (tableUpsideDown ? " upside down" : ""));
            freshTree();
            build(layout, tableUpsideDown);
            SetStream(*effect, "ZE_Look_Up_Image-0002", PropertyValue(std::string("lut")));
            expectColours(kColours);
        }
    }
}

TEST_F(LookUpTest, TheLookUpLayerByIdOrIndex) {
    build(kLayouts[0], false);
    // Without an id the index counts from the top: 1 is the table.
    effect->setLayerId(1);
    EXPECT_EQ(effect->getLayer(), tableLayer);
    expectColours(kColours);
    // Index 0 is the effect's own layer, which has no picture: the transparent table makes every
    // colour black at full intensity.
    effect->setLayerId(0);
    expectColours({{{51, 128, 200, 255}, {0, 0, 0, 255}}, {{200, 30, 97, 128}, {0, 0, 0, 128}}});
    // At intensity 0 the input passes; a type that names no layout reads the 512 layout.
    SetNumber(*effect, "ZE_Look_Up_Image-0003", 0.0);
    expectColours(kColours);
    effect->unprepare();
    SetNumber(*effect, "ZE_Look_Up_Image-0001", 7.0);
    SetNumber(*effect, "ZE_Look_Up_Image-0003", 100.0);
    effect->setLayerId(1);
    expectColours(kColours);
    // An index past the layers, or an id no layer has: nothing is drawn.
    effect->setLayerId(2);
    EXPECT_EQ(effect->getLayer(), nullptr);
    EXPECT_FALSE(RunEffect(*tree, *effect, MakePatch(4, 4, {1, 2, 3, 4}), 4, 4).drawn);
    SetStream(*effect, "ZE_Look_Up_Image-0002", PropertyValue(std::string("none")));
    EXPECT_FALSE(RunEffect(*tree, *effect, MakePatch(4, 4, {1, 2, 3, 4}), 4, 4).drawn);
}
