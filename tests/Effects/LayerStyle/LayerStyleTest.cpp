// The layer styles outside the pixel tables: each renders in a ZE2 template through
// `tolvane frame`, a drop shadow copied to another layer takes its blur and blend pass along,
// and a keyed style parameter animates its layer.
#include <gtest/gtest.h>

#include <memory>

#include "Render/Effects/LayerStyle/DropShadowLayerStyle.h"
#include "Render/Effects/LayerStyle/StrokeLayerStyle.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "support/EffectTestSupport.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

TEST(LayerStyleTemplate, EachStyleChangesTheFrame) {
    EXPECT_TRUE(LayerStyleChangesTemplateFrame("dropShadow/enabled"));
    EXPECT_TRUE(LayerStyleChangesTemplateFrame("frameFX/enabled"));
    EXPECT_TRUE(LayerStyleChangesTemplateFrame(
        "solidFill/enabled", R"([{"m":"solidFill/color","g":0,"t":6,"v":[0,1,0,1]}])"));
}

TEST(DropShadowLayerStyle, ACopyMovesItsOwnPassesToItsLayer) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* first = tree.add(new RenderAVLayer(&tree.root()));
    RenderAVLayer* second = tree.add(new RenderAVLayer(&tree.root()));
    std::unique_ptr<RenderLayerStyle> style(
        RenderLayerStyleManager::createLayerStyle(DropShadowLayerStyle::kName, first));
    ASSERT_NE(style, nullptr);
    std::unique_ptr<RenderLayerStyle> copy(
        RenderLayerStyleManager::cloneLayerStyle(style.get(), second));
    auto* shadow = dynamic_cast<DropShadowLayerStyle*>(copy.get());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->parent(), second);
    EXPECT_EQ(shadow->shadowBlur().parent(), second);
    EXPECT_TRUE(shadow->shadowBlur().isSubEffect());
    EXPECT_EQ(shadow->blendPass().parent(), second);
    // The copy starts from the defaults: the offset of angle 120 and distance 5.
    shadow->prepareForFrame(TimeUnit());
    EXPECT_NEAR(shadow->offsetTransform().tx, 2.5f, 1e-4f);
    EXPECT_NEAR(shadow->offsetTransform().ty, 4.330127f, 1e-4f);
}

TEST(StrokeLayerStyle, AKeyedParameterAnimatesTheStyleAndItsLayer) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    auto style = std::make_shared<StrokeLayerStyle>(layer);
    layer->addLayerStyle(style);
    EXPECT_FALSE(style->hasAnimation());
    EXPECT_FALSE(layer->hasAnimation());
    auto size = style->streamGroup()->getKeyframeStreamByMatchName("frameFX/size");
    size->addKeyframe(0, PropertyValue(1.0, PropertyValue::kNumber), kInterpolatorLinear);
    size->addKeyframe(500, PropertyValue(8.0, PropertyValue::kNumber), kInterpolatorLinear);
    EXPECT_TRUE(style->hasAnimation());
    EXPECT_TRUE(layer->hasAnimation());
}
