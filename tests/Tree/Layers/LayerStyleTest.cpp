// Layer styles around a layer's composite, on llvmpipe, with the test styles of
// TestLayerStyles.h: a green 16 x 16 layer in the middle (8..24) of a 32 x 32 composition over
// an opaque white one. Red (order 2) then swap (order 8) turns the layer blue; the other way
// round it would end red.
#include <gtest/gtest.h>

#include <algorithm>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Layers/LayerStyleNames.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "TestLayerStyles.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kWhite = {255, 255, 255, 255};

class LayerStyleTest : public TreeTest {
protected:
    RenderAVLayer* setUpScene() {
        makeTree(32, 32);
        addSolid({1, 1, 1, 1}, 32, 32);
        return addSolid({0, 1, 0, 1}, 16, 16);
    }
    template <typename Style>
    Style* addStyle(RenderAVLayer* layer) {
        RenderLayerStyle* made = RenderLayerStyleManager::createLayerStyle(Style::kName, layer);
        auto* style = dynamic_cast<Style*>(made);
        EXPECT_NE(style, nullptr);
        layer->addLayerStyle(std::shared_ptr<RenderLayerStyle>(made));
        return style;
    }
};

}  // namespace

TEST_F(LayerStyleTest, StylesDrawInTheirOrderOverTheLayerThenOverTheBackground) {
    RenderAVLayer* layer = setUpScene();
    // Added swap first: the order of drawing is the style order, not the order of adding.
    SwapTestStyle* swap = addStyle<SwapTestStyle>(layer);
    RedTestStyle* red = addStyle<RedTestStyle>(layer);
    EXPECT_EQ(layer->numValidLayerStyle(), 2);

    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 16, 16), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 9, 22), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 4, 16), kWhite, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 28, 28), kWhite, 0));
    EXPECT_EQ(red->drawn, 1);
    EXPECT_EQ(swap->drawn, 1);
    EXPECT_TRUE(red->sawLayerTexture && red->sawBackground);
    // The pictures are handed to a style only while it draws.
    EXPECT_FALSE(red->layerTexture());
    EXPECT_FALSE(red->backgroundTexture());
}

TEST_F(LayerStyleTest, TheStyledLayerTakesTheLayerOpacity) {
    RenderAVLayer* layer = setUpScene();
    addStyle<RedTestStyle>(layer);
    layer->setAlpha(0.5f);
    // Red at alpha 1/2 over white: (1, 1/2, 1/2).
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 16, 16), {255, 128, 128, 255}, 1));
}

TEST_F(LayerStyleTest, DisabledGroupsTakeStylesOutOfTheDrawing) {
    RenderAVLayer* layer = setUpScene();
    SwapTestStyle* swap = addStyle<SwapTestStyle>(layer);
    addStyle<RedTestStyle>(layer);

    // One style's group off: only that style is skipped.
    swap->streamGroup()->setEnable(false);
    EXPECT_EQ(layer->numValidLayerStyle(), 1);
    std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 16, 16), {255, 0, 0, 255}, 0));

    // The whole "ADBE Layer Styles" group off: the layer is drawn plainly.
    layer->layerStyleGroup()->setEnable(false);
    EXPECT_EQ(layer->numValidLayerStyle(), 0);
    pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 16, 16), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 4, 4), kWhite, 0));
}

TEST_F(LayerStyleTest, AStyleThatDrawsNothingLeavesTheLayerPicture) {
    RenderAVLayer* layer = setUpScene();
    addStyle<NoTestStyle>(layer);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 16, 16), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 4, 4), kWhite, 0));
}

TEST_F(LayerStyleTest, MapGroupAndLastValidStyle) {
    RenderAVLayer* layer = setUpScene();
    RedTestStyle* first = addStyle<RedTestStyle>(layer);
    SwapTestStyle* swap = addStyle<SwapTestStyle>(layer);
    EXPECT_EQ(layer->lastValidLayerStyle().get(), swap);
    swap->streamGroup()->setEnable(false);
    EXPECT_EQ(layer->lastValidLayerStyle().get(), first);
    // Effects switch off: no last valid style, whatever is enabled.
    layer->removeLayerFlags(RenderLayer::kFlagEffects);
    EXPECT_FALSE(layer->lastValidLayerStyle());
    layer->addLayerFlags(RenderLayer::kFlagEffects);

    // A second style of the same order replaces the first in the map.
    RedTestStyle* second = addStyle<RedTestStyle>(layer);
    ASSERT_EQ(layer->layerStyles().count(2), 1u);
    EXPECT_EQ(layer->layerStyles().at(2).get(), second);
    EXPECT_NE(first, second);

    layer->removeLayerStyle(SwapTestStyle::kName);
    EXPECT_EQ(layer->layerStyles().size(), 1u);
    EXPECT_EQ(layer->layerStyleGroup()->stream(SwapTestStyle::kName), nullptr);
    EXPECT_NE(layer->layerStyleGroup()->stream(RedTestStyle::kName), nullptr);
}

TEST_F(LayerStyleTest, LayerCopiesCloneTheirStyles) {
    RenderAVLayer* layer = setUpScene();
    addStyle<RedTestStyle>(layer);
    addStyle<SwapTestStyle>(layer);
    layer->layerStyleGroup()->setEnable(false);
    RenderAVLayer copy(*layer);
    ASSERT_EQ(copy.layerStyles().size(), 2u);
    for (const auto& entry : copy.layerStyles()) {
        EXPECT_EQ(entry.second->parent(), &copy);
        EXPECT_NE(entry.second.get(), layer->layerStyles().at(entry.first).get());
        EXPECT_NE(copy.layerStyleGroup()->stream(entry.second->passName()), nullptr);
    }
    EXPECT_EQ(dynamic_cast<SwapTestStyle*>(copy.layerStyles().at(8).get()) != nullptr, true);
    EXPECT_FALSE(copy.layerStyleGroup()->enabled());
}

TEST(LayerStyleRegistry, EveryListedNameIsRegisteredAndEveryRegisteredNameListed) {
    const std::vector<std::string>& listed = LayerStyleNames();
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    std::vector<std::string> library;
    for (const std::string& name : RenderLayerStyleManager::registeredNames()) {
        if (name.rfind("test", 0) != 0) library.push_back(name);
    }
    EXPECT_EQ(library, listed);
    for (const std::string& name : listed) {
        std::unique_ptr<RenderLayerStyle> style(
            RenderLayerStyleManager::createLayerStyle(name, nullptr));
        ASSERT_NE(style, nullptr) << name;
        EXPECT_EQ(style->passName(), name);
        std::unique_ptr<RenderLayerStyle> clone(
            RenderLayerStyleManager::cloneLayerStyle(style.get(), nullptr));
        EXPECT_NE(clone, nullptr) << name;
    }
}

TEST(LayerStyleRegistry, UnknownNamesAndReRegistration) {
    EXPECT_EQ(RenderLayerStyleManager::createLayerStyle("bevelEmboss/enabled", nullptr), nullptr);
    EXPECT_EQ(RenderLayerStyleManager::cloneLayerStyle(nullptr, nullptr), nullptr);
    // A style made outside the registry under another name has no clone.
    NoTestStyle stray(nullptr);
    stray.streamGroup()->setMatchName("stray/enabled");
    EXPECT_EQ(RenderLayerStyleManager::cloneLayerStyle(&stray, nullptr), nullptr);

    // The last registration of a name wins, for both functions.
    const auto create = RenderLayerStyleManager::constructors().at(RedTestStyle::kName);
    const auto clone = RenderLayerStyleManager::copyConstructors().at(RedTestStyle::kName);
    auto makeSwap = [](RenderAVLayer* layer) -> RenderLayerStyle* {
        return new SwapTestStyle(layer);
    };
    RenderLayerStyleManager::registerLayerStyle(RedTestStyle::kName, makeSwap, nullptr);
    std::unique_ptr<RenderLayerStyle> made(
        RenderLayerStyleManager::createLayerStyle(RedTestStyle::kName, nullptr));
    EXPECT_NE(dynamic_cast<SwapTestStyle*>(made.get()), nullptr);
    RedTestStyle red(nullptr);
    EXPECT_EQ(RenderLayerStyleManager::cloneLayerStyle(&red, nullptr), nullptr);
    RenderLayerStyleManager::registerLayerStyle(RedTestStyle::kName, create, clone);
}
