// The Bodymovin tree builder on small descriptions: layer order, precompositions and their
// shared sources, solids, timing, transforms, flags, cameras, masks, effects and layer styles,
// shape trees, and the faults it must survive (self-containing precompositions, escaping asset
// names, a frame rate of 0, a second build from the same Config).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/Bodymovin/ParseBodymovin.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TypeConverter.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPolyStar.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/TemplateFolder.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

namespace {

// A colour-overlay stand-in registered under the overlay's registry name for these tests: it
// carries the three streams the builder fills.
class OverlayTestStyle : public RenderLayerStyle {
public:
    explicit OverlayTestStyle(RenderAVLayer* layer)
        : RenderLayerStyle(layer, "solidFill/enabled", 3) {
        streamGroup()->addKeyframeStream("solidFill/color", "Color", PropertyValue::kColor);
        streamGroup()->addKeyframeStream("solidFill/opacity", "Opacity", PropertyValue::kNumber);
        streamGroup()->addKeyframeStream("solidFill/mode2", "Blend Mode", PropertyValue::kNumber);
    }
};

// A drop-shadow stand-in with two of the streams the builder fills.
class ShadowTestStyle : public RenderLayerStyle {
public:
    explicit ShadowTestStyle(RenderAVLayer* layer)
        : RenderLayerStyle(layer, "dropShadow/enabled", 1) {
        streamGroup()->addKeyframeStream("dropShadow/distance", "Distance", PropertyValue::kNumber);
        streamGroup()->addKeyframeStream("dropShadow/mode2", "Blend Mode", PropertyValue::kNumber);
    }
};

void registerTestClasses() {
    RenderLayerStyleManager::registerLayerStyle(
        "dropShadow/enabled",
        [](RenderAVLayer* layer) -> RenderLayerStyle* { return new ShadowTestStyle(layer); },
        nullptr);
    RenderLayerStyleManager::registerLayerStyle(
        "solidFill/enabled",
        [](RenderAVLayer* layer) -> RenderLayerStyle* { return new OverlayTestStyle(layer); },
        nullptr);
    RenderEffectManager::registerEffect(
        TolvaneTest::InvertTestEffect::kMatchName,
        [](RenderLayer* layer) -> RenderEffect* {
            return new TolvaneTest::InvertTestEffect(layer);
        },
        nullptr);
}

// A description built from the given assets and layers (JSON array texts).
std::string description(const std::string& assets, const std::string& layers, double fps = 30) {
    return R"({"v": "5.7.4", "fr": )" + std::to_string(fps) +
           R"(, "ip": 0, "op": 60, "w": 100, "h": 80, "assets": )" + assets + R"(, "layers": )" +
           layers + "}";
}

class BodymovinBuilder : public ::testing::Test {
protected:
    // Reads text as the folder's data.json into a Config and a manager.
    bool open(const std::string& text) {
        mFolder.write("data.json", text);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        if (!opened.reader) return false;
        mConfig =
            std::make_unique<Config>(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        mManager = std::make_unique<RenderManager>(mConfig.get(), false, 0u, -1);
        return mConfig->isValid();
    }
    bool build() {
        ParseBodymovin builder(mManager.get(), mConfig.get());
        return builder.ok();
    }

    TemplateFolder mFolder;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderManager> mManager;
};

TEST_F(BodymovinBuilder, LayersPrecompositionsAndSolids) {
    ASSERT_TRUE(open(description(
        R"([{"id": "pre", "w": 10, "h": 10, "layers": [
                {"ind": 1, "ty": 1, "sc": "#00ff00", "sw": 8, "sh": 8, "ip": 0, "op": 60}]}])",
        R"([{"ind": 1, "ty": 0, "refId": "pre", "w": 40, "h": 20, "ip": 0, "op": 60},
            {"ind": 2, "ty": 0, "refId": "pre", "w": 40, "h": 20, "ip": 0, "op": 60},
            {"ind": 3, "ty": 1, "sc": "#ff0000", "sw": 100, "sh": 50, "st": 30, "ip": 30,
             "op": 90, "bm": 16, "tt": 1},
            {"ind": 4, "ty": 0, "refId": "missing"},
            {"ind": 5, "ty": 6}, {"ind": 6, "ty": 12}, {"ind": 7, "ty": 14}])")));
    ASSERT_TRUE(build());

    // File order [1, 2, 3]: the list is 3, 2, 1 (the first row drawn last, on top); rows of
    // unknown or unsupported types and unknown assets give no layer.
    const auto& layers = mManager->layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->layerID(), "3");
    EXPECT_EQ(layers[2]->layerID(), "1");

    // Both precomposition layers share one composition and one source.
    auto* first = dynamic_cast<RenderAVLayer*>(mManager->layer("1"));
    auto* second = dynamic_cast<RenderAVLayer*>(mManager->layer("2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->sourceID(), second->sourceID());
    RenderComp* pre = mManager->comp("pre");
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(pre->compWidth(false), 40);
    EXPECT_EQ(pre->compHeight(false), 20);
    EXPECT_EQ(pre->layers().size(), 1u);
    ASSERT_NE(mManager->source(first->sourceID()), nullptr);
    EXPECT_EQ(mManager->source(first->sourceID())->sourceComp(), pre);

    // The solid: 100 x 50 red, timing in seconds of "fr", Add blend, alpha matte.
    auto* solid = dynamic_cast<RenderAVLayer*>(mManager->layer("3"));
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->sourceID().rfind("color_", 0), 0u);
    AVSource* red = mManager->source(solid->sourceID());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->width(false), 100);
    EXPECT_EQ(red->height(false), 50);
    EXPECT_FLOAT_EQ(red->sourceColor().r, 1.0f);
    EXPECT_FLOAT_EQ(red->sourceColor().g, 0.0f);
    EXPECT_DOUBLE_EQ(solid->layerStartTime().seconds(), 1.0);
    EXPECT_DOUBLE_EQ(solid->layerInPoint().seconds(), 1.0);
    EXPECT_DOUBLE_EQ(solid->layerDuration().seconds(), 2.0);
    EXPECT_EQ(solid->blendMode(), kBlendAdd);
    EXPECT_EQ(solid->matteType(), 1);
}

TEST_F(BodymovinBuilder, TransformsFlagsAndCameras) {
    ASSERT_TRUE(open(description("[]", R"([
        {"ind": 1, "ty": 3, "ddd": 1, "td": 1, "parent": 2, "ao": 1,
         "ks": {"p": {"s": true, "x": {"k": 12}, "y": {"k": 34}}, "o": {"k": 40},
                "r": {"k": 10}, "rz": {"k": 20}, "s": {"k": [50, 60, 100]}}},
        {"ind": 2, "ty": 4, "hd": true, "tm": {"k": 0.5},
         "ks": {"p": {"s": false, "k": [5, 6]}, "a": {"k": [1, 2, 3]}}},
        {"ind": 3, "ty": 13, "pe": {"k": 800}, "tt": 2, "bm": 3}])")));
    ASSERT_TRUE(build());

    RenderLayer* null = mManager->layer("1");
    ASSERT_NE(null, nullptr);
    const TransformManager& t = *null->transformManager();
    EXPECT_TRUE(t.separatePosition());
    EXPECT_DOUBLE_EQ(t.xPositionStream()->defaultValue()->number(), 12.0);
    EXPECT_DOUBLE_EQ(t.yPositionStream()->defaultValue()->number(), 34.0);
    EXPECT_DOUBLE_EQ(t.opacityStream()->defaultValue()->number(), 40.0);
    // "rz" after "r" writes the same stream.
    EXPECT_DOUBLE_EQ(t.zRotationStream()->defaultValue()->number(), 20.0);
    EXPECT_FLOAT_EQ(t.scaleStream()->defaultValue()->vec3().y, 60.0f);
    EXPECT_EQ(null->linkedLayerID(), "2");
    EXPECT_NE(null->layerFlags() & RenderLayer::kFlag3D, 0);
    EXPECT_NE(null->layerFlags() & RenderLayer::kFlagAutoOrient, 0);
    EXPECT_FALSE(null->enabled());  // a track matte is not drawn by itself

    // A hidden layer is built (it may still be a parent or matte) but not drawn.
    RenderLayer* shape = mManager->layer("2");
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->enabled());
    EXPECT_NE(shape->layerFlags() & RenderLayer::kFlagTimeRemap, 0);
    EXPECT_EQ(shape->layerFlags() & RenderLayer::kFlagAutoOrient, 0);
    EXPECT_DOUBLE_EQ(shape->timeRemapStream()->defaultValue()->number(), 0.5);
    const auto position = shape->transformManager()->positionStream()->defaultValue()->vec3();
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(position.y, 6.0f);
    EXPECT_FLOAT_EQ(shape->transformManager()->anchorStream()->defaultValue()->vec3().z, 3.0f);

    auto* camera = dynamic_cast<RenderCameraLayer*>(mManager->layer("3"));
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->zoomStream()->defaultValue()->number(), 800.0);
}

TEST_F(BodymovinBuilder, MasksEffectsAndStyles) {
    registerTestClasses();
    const std::string square =
        R"({"k": {"c": true, "v": [[0, 0], [10, 0], [10, 10], [0, 10]],
                  "i": [[0, 0], [0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0], [0, 0]]}})";
    ASSERT_TRUE(open(description("[]", R"([{"ind": 1, "ty": 1, "sc": "#ffffff", "sw": 10, "sh": 10,
        "masksProperties": [
            {"inv": true, "mode": "s", "pt": )" +
                                           square + R"(, "o": {"k": 60}, "x": {"k": 2}},
            {"inv": true, "mode": "s"},
            {"mode": "x", "pt": )" + square +
                                           R"(}],
        "ef": [{"mn": "TL_Test_Invert", "ef": [
                   {"mn": "TL_Test_Invert-0001", "v": {"k": 0.25}},
                   {"mn": "TL_Test_Unknown-0002", "v": {"k": 3}}]},
               {"mn": "Unknown Effect"}],
        "sy": [{"nm": "Color Overlay", "c": {"k": [0, 1, 0]}, "so": {"k": 70}, "bm": {"k": 5}},
               {"nm": "Bevel and Emboss"}, {"nm": "Drop shadow"},
               {"nm": "\u6295\u5f71", "d": {"k": 6},
                "bm": {"k": [{"t": 0, "s": [5], "h": 1}, {"t": 30, "s": [33]}]}}]}])")));
    ASSERT_TRUE(build());
    auto* layer = dynamic_cast<RenderAVLayer*>(mManager->layer("1"));
    ASSERT_NE(layer, nullptr);

    // Masks: the one without "pt" is dropped; an unknown mode letter keeps Add (1).
    const auto& masks = layer->maskGroup()->masks();
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_TRUE(masks[0]->inverted());
    EXPECT_EQ(masks[0]->mode(), 2);
    EXPECT_DOUBLE_EQ(masks[0]->opacityStream()->defaultValue()->number(), 60.0);
    EXPECT_DOUBLE_EQ(masks[0]->expansionStream()->defaultValue()->number(), 2.0);
    EXPECT_EQ(masks[1]->mode(), 1);
    const auto* shape = masks[0]->pathStream()->defaultValue()->payload<PLPathData>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->points.size(), 4u);
    EXPECT_TRUE(shape->closed);

    // Effects: the known one with its parameter; unknown ones are skipped.
    ASSERT_EQ(layer->effects().size(), 1u);
    auto* invert = dynamic_cast<TolvaneTest::InvertTestEffect*>(layer->effects()[0]);
    ASSERT_NE(invert, nullptr);
    EXPECT_DOUBLE_EQ(invert->streamGroup()
                         ->getKeyframeStreamByMatchName("TL_Test_Invert-0001")
                         ->defaultValue()
                         ->number(),
                     0.25);

    // Styles: the registered overlay with its streams ("bm" 5 through the style blend table);
    // the drop shadow under its localised name, keyed blend numbers through the same table;
    // names compared exactly and names without a registered class are skipped.
    ASSERT_EQ(layer->layerStyles().size(), 2u);
    std::shared_ptr<RenderLayerStyle> style;
    std::shared_ptr<RenderLayerStyle> shadow;
    for (const auto& entry : layer->layerStyles()) {
        if (entry.second->passName() == "solidFill/enabled") style = entry.second;
        if (entry.second->passName() == "dropShadow/enabled") shadow = entry.second;
    }
    ASSERT_TRUE(style && shadow);
    EXPECT_DOUBLE_EQ(shadow->streamGroup()
                         ->getKeyframeStreamByMatchName("dropShadow/distance")
                         ->defaultValue()
                         ->number(),
                     6.0);
    const auto mode = shadow->streamGroup()->getKeyframeStreamByMatchName("dropShadow/mode2");
    ASSERT_EQ(mode->keyframeSize(), 2);
    EXPECT_DOUBLE_EQ(mode->keyframes().at(0)->value()->number(), kBlendMultiply);
    EXPECT_DOUBLE_EQ(mode->keyframes().at(1000)->value()->number(), kBlendNormal);
    const auto& group = style->streamGroup();
    EXPECT_FLOAT_EQ(
        group->getKeyframeStreamByMatchName("solidFill/color")->defaultValue()->color().a, 1.0f);
    EXPECT_FLOAT_EQ(
        group->getKeyframeStreamByMatchName("solidFill/color")->defaultValue()->color().g, 1.0f);
    EXPECT_DOUBLE_EQ(
        group->getKeyframeStreamByMatchName("solidFill/opacity")->defaultValue()->number(), 70.0);
    EXPECT_DOUBLE_EQ(
        group->getKeyframeStreamByMatchName("solidFill/mode2")->defaultValue()->number(),
        kBlendMultiply);
}

TEST_F(BodymovinBuilder, ShapeItemsBuildTheShapeTree) {
    ASSERT_TRUE(open(description("[]", R"([{"ind": 1, "ty": 4, "shapes": [
        {"ty": "gr", "it": [
            {"ty": "rc", "d": 3, "s": {"k": [20, 10]}, "p": {"k": [5, 5]}, "r": {"k": 2}},
            {"ty": "sr", "sy": 2, "pt": {"k": 6}, "or": {"k": 30}, "hd": true},
            {"ty": "fl", "c": {"k": [1, 0, 0]}, "o": {"k": 50}, "r": 2, "bm": 1},
            {"ty": "st", "c": {"k": [0, 0, 1, 1]}, "w": {"k": 4}, "lc": 2, "lj": 3, "ml": 7,
             "bm": 99},
            {"ty": "tm", "s": {"k": 0}}, {"ty": "rp"}, {"ty": "mm"}, {"ty": "rd"},
            {"ty": "tr", "p": {"k": [30, 40]}, "o": {"k": 80}}]},
        {"ty": "gr"},
        7,
        {"ty": 5}]}])")));
    ASSERT_TRUE(build());
    auto* layer = dynamic_cast<RenderShapeLayer*>(mManager->layer("1"));
    ASSERT_NE(layer, nullptr);
    const PLGroup& root = *layer->rootShapeGroup();
    // Only the first "gr" has items; the number and the unknown "ty" add nothing.
    ASSERT_EQ(root.items().size(), 1u);
    std::shared_ptr<PLGroup> group = root.group(root.items()[0]);
    ASSERT_TRUE(group);
    // Rectangle, star, fill, stroke in file order; the skipped items add nothing.
    const std::vector<std::string> items = group->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FLOAT_EQ(group->transformGroup()
                        ->getKeyframeStreamByMatchName("ADBE Vector Position")
                        ->defaultValue()
                        ->vec2()
                        .x,
                    30.0f);
    EXPECT_DOUBLE_EQ(group->transformGroup()
                         ->getKeyframeStreamByMatchName("ADBE Vector Group Opacity")
                         ->defaultValue()
                         ->number(),
                     80.0);
    // The hidden star hides itself only: the group and its other items stay enabled.
    EXPECT_TRUE(group->streamGroup()->enabled());
    auto fill = std::dynamic_pointer_cast<PLSolidFillBrush>(group->brush(items[2]));
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->streamGroup()->enabled());
    EXPECT_EQ(fill->fillRule(), kPLFillRuleEvenOdd);
    EXPECT_EQ(fill->blendMode(), TypeConverter::AE_Shape_Blend_Modes[1]);
    EXPECT_DOUBLE_EQ(fill->opacityStream()->defaultValue()->number(), 50.0);
    const ColorT<float> red = fill->streamGroup()
                                  ->getKeyframeStreamByMatchName("ADBE Vector Fill Color")
                                  ->defaultValue()
                                  ->color();
    EXPECT_FLOAT_EQ(red.r, 1.0f);
    EXPECT_FLOAT_EQ(red.a, 1.0f);
    auto stroke = std::dynamic_pointer_cast<PLSolidStrokeBrush>(group->brush(items[3]));
    ASSERT_TRUE(stroke);
    stroke->prepareForTime(TimeUnit());
    EXPECT_EQ(stroke->capStyle(), kPLLineCapRound);
    EXPECT_EQ(stroke->joinStyle(), kPLLineJoinBevel);
    EXPECT_FLOAT_EQ(stroke->miterLimit(), 7.0f);
    EXPECT_FLOAT_EQ(stroke->strokeWidth(), 4.0f);
    EXPECT_EQ(stroke->blendMode(), kBlendNormal);  // 99 lies outside the shape blend table
}

TEST_F(BodymovinBuilder, FaultsAreRefusedOrContained) {
    // A precomposition that contains itself (directly, and through another) is entered once.
    ASSERT_TRUE(open(description(
        R"([{"id": "a", "layers": [{"ind": 1, "ty": 0, "refId": "b", "w": 10, "h": 10}]},
            {"id": "b", "layers": [{"ind": 1, "ty": 0, "refId": "a", "w": 10, "h": 10},
                                   {"ind": 2, "ty": 0, "refId": "b", "w": 10, "h": 10}]},
            {"id": "up", "u": "../", "p": "secret.png"},
            {"id": "abs", "u": "", "p": "/etc/passwd"},
            {"id": "data", "u": "", "p": "data:image/png;base64,AAAA", "e": 1}])",
        R"([{"ind": 1, "ty": 0, "refId": "a", "w": 10, "h": 10},
            {"ind": 2, "ty": 2, "refId": "up"}, {"ind": 3, "ty": 2, "refId": "abs"},
            {"ind": 4, "ty": 2, "refId": "data"}])")));
    ASSERT_TRUE(build());
    ASSERT_NE(mManager->comp("a"), nullptr);
    ASSERT_NE(mManager->comp("b"), nullptr);
    // Inside b, the layers that would re-enter a or b are left out.
    EXPECT_EQ(mManager->comp("b")->layers().size(), 0u);
    EXPECT_EQ(mManager->comp("a")->layers().size(), 1u);
    // Escaping and embedded asset names make no source: their layers show nothing.
    for (const char* id : {"2", "3", "4"}) {
        auto* layer = dynamic_cast<RenderAVLayer*>(mManager->layer(id));
        ASSERT_NE(layer, nullptr) << id;
        EXPECT_TRUE(layer->sourceID().empty()) << id;
    }

    // A second build from the same Config, into a new manager, makes its own sources.
    RenderManager again(mConfig.get(), false, 0u, -1);
    {
        ParseBodymovin builder(&again, mConfig.get());
        ASSERT_TRUE(builder.ok());
    }
    auto* shown = dynamic_cast<RenderAVLayer*>(again.layer("1"));
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->sourceID().empty());
    EXPECT_NE(again.source(shown->sourceID()), nullptr);
}

TEST_F(BodymovinBuilder, FrameRateZeroBuildsNothing) {
    ASSERT_TRUE(open(description("[]", R"([{"ind": 1, "ty": 1, "sc": "#ffffff", "sw": 1,
                                           "sh": 1}])",
                                 0)));
    EXPECT_FALSE(build());
    EXPECT_TRUE(mManager->layers().empty());
}

}  // namespace
