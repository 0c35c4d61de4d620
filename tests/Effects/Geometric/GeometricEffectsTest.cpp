// The geometric effects in their layers: growth of the layer's size record (the same however
// often it is asked, replaced by the corner pin, Bezier warp and reflect, added to by the motion
// tile, never on collapsed or adjustment layers, bounded, skipped when empty), chains of two
// growing effects, programs that do not build, the registry's aliases and clones, and the
// source times that layer-reading effects ask of the layers they read.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Geometric/BezierWarpEffect.h"
#include "Render/Effects/Geometric/CornerPinEffect.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectScene.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

using Configure = std::function<void(RenderEffect&)>;

Rgba8 grey(int, int) { return {128, 128, 128, 255}; }

void setPoint(RenderEffect& effect, const std::string& key, float x, float y) {
    SetEffectValue(effect, key, PropertyValue(Vec2T<float>(x, y), true));
}

// Upper Left pulled to (-50, -20) of a 100 x 100 layer.
void pulledPin(RenderEffect& e) {
    setPoint(e, "ADBE Corner Pin-0001", -50, -20);
    setPoint(e, "ADBE Corner Pin-0002", 100, 0);
    setPoint(e, "ADBE Corner Pin-0003", 0, 100);
    setPoint(e, "ADBE Corner Pin-0004", 100, 100);
}

// An undistorted patch of 200 x 100 whose left edge lies at x = dx.
void flatWarp(RenderEffect& e, float dx) {
    const float w = 200, h = 100;
    const float points[12][2] = {{0, 0},     {w / 3, 0},     {2 * w / 3, 0}, {w, 0},
                                 {w, h / 3}, {w, 2 * h / 3}, {w, h},         {2 * w / 3, h},
                                 {w / 3, h}, {0, h},         {0, 2 * h / 3}, {0, h / 3}};
    for (int i = 0; i < 12; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "ADBE BEZMESH-%04d", i + 1);
        setPoint(e, key, points[i][0] + dx, points[i][1]);
    }
}

void tileOutput(RenderEffect& e, double width, double height) {
    SetEffectValue(e, "ADBE Tile-0004", width);
    SetEffectValue(e, "ADBE Tile-0005", height);
}

void floorBelow(RenderEffect& e) { setPoint(e, "VIDEOCOPILOT VCReflect-0001", 0, 100); }

struct Growth {
    const char* name;
    const char* matchName;
    Configure configure;
    bool grows;
    Vec2i size;
    Vec2T<float> offset;
};

const Growth kGrowths[] = {
    {"corner pin", "ADBE Corner Pin", pulledPin, true, Vec2i(150, 120), Vec2T<float>(50, 20)},
    {"Bezier left of the layer", "ADBE BEZMESH", [](RenderEffect& e) { flatWarp(e, -300); }, true,
     Vec2i(200, 100), Vec2T<float>(300, 0)},
    {"motion tile", "ADBE Tile", [](RenderEffect& e) { tileOutput(e, 300, 100); }, true,
     Vec2i(300, 100), Vec2T<float>(100, 0)},
    {"reflect", "VIDEOCOPILOT VCReflect", floorBelow, true, Vec2i(100, 200), Vec2T<float>(0, 0)},
    {"reflect blurred", "VIDEOCOPILOT VCReflect",
     [](RenderEffect& e) {
         floorBelow(e);
         SetEffectValue(e, "VIDEOCOPILOT VCReflect-0009", 10);
     },
     true, Vec2i(140, 240), Vec2T<float>(20, 20)},
    // Corners at the layer's corners: nothing to grow.
    {"corner pin in place", "ADBE Corner Pin",
     [](RenderEffect& e) {
         setPoint(e, "ADBE Corner Pin-0002", 100, 0);
         setPoint(e, "ADBE Corner Pin-0003", 0, 100);
         setPoint(e, "ADBE Corner Pin-0004", 100, 100);
     },
     false, Vec2i(100, 100), Vec2T<float>(0, 0)},
    // Corners never set are one point; an output width of 0: no picture, the effect is skipped.
    {"corner pin collapsed to a point", "ADBE Corner Pin", nullptr, false, Vec2i(100, 100),
     Vec2T<float>(0, 0)},
    {"motion tile of no width", "ADBE Tile", [](RenderEffect& e) { tileOutput(e, 0, 100); }, false,
     Vec2i(100, 100), Vec2T<float>(0, 0)},
};

bool sameRecord(const LayerSizeExtendData& a, const LayerSizeExtendData& b) {
    return a.size == b.size && a.inputSize == b.inputSize && a.baseSize == b.baseSize &&
           a.offset.x == b.offset.x && a.offset.y == b.offset.y &&
           a.stepOffset.x == b.stepOffset.x && a.stepOffset.y == b.stepOffset.y;
}

}  // namespace

class GeometricEffectsTest : public GLTest {};

TEST_F(GeometricEffectsTest, GrowthIsTheSameWhenAskedTwice) {
    const TimeUnit t(0.0, 30.0);
    for (const Growth& g : kGrowths) {
        SCOPED_TRACE(g.name);
        EffectScene scene(100, 100);
        RenderAVLayer* layer = scene.addPicture(100, 100, grey);
        RenderEffect* effect = scene.addEffect(layer, g.matchName);
        ASSERT_NE(effect, nullptr);
        if (g.configure) g.configure(*effect);
        LayerSizeExtendData data;
        data.reset(Vec2i(100, 100));
        // Offsets left by an earlier effect that grew nothing of the size: replaced or added to.
        EXPECT_EQ(effect->willExtendLayerSize(data, t), g.grows);
        const LayerSizeExtendData once = data;
        EXPECT_EQ(effect->willExtendLayerSize(data, t), g.grows);
        EXPECT_TRUE(sameRecord(data, once));
        EXPECT_EQ(data.size, g.size);
        EXPECT_EQ(data.offset.x, g.offset.x);
        EXPECT_EQ(data.offset.y, g.offset.y);
        EXPECT_EQ(data.stepOffset.x, g.offset.x);
        EXPECT_EQ(data.stepOffset.y, g.offset.y);
        // The chain draws into the grown texture, or passes its input on when skipped.
        DrawnPicture out = scene.runChain(layer, MakePicture(100, 100, grey));
        if (g.grows) {
            EXPECT_TRUE(out.drawn);
            EXPECT_EQ(out.width, g.size.x);
            EXPECT_EQ(out.height, g.size.y);
        }
        // A collapsed layer never grows.
        layer->addLayerFlags(RenderLayer::kFlagCollapse);
        data.reset(Vec2i(100, 100));
        EXPECT_FALSE(effect->willExtendLayerSize(data, t));
        EXPECT_EQ(data.size, Vec2i(100, 100));
    }
}

TEST_F(GeometricEffectsTest, EmptyGrowthSkipsTheEffect) {
    EffectScene scene(100, 100);
    RenderAVLayer* layer = scene.addPicture(100, 100, grey);
    ASSERT_NE(scene.addEffect(layer, "ADBE Corner Pin"), nullptr);
    EXPECT_FALSE(scene.runChain(layer, MakePicture(100, 100, grey)).drawn);
    EXPECT_EQ(layer->layerSizeExtendData().size, Vec2i(100, 100));
}

// The motion tile adds its shift to what the corner pin set; the reflect replaces the tile's.
TEST_F(GeometricEffectsTest, ChainsOfTwoGrowingEffects) {
    const struct {
        const char* name;
        const char* first;
        Configure configureFirst;
        const char* second;
        Configure configureSecond;
        Vec2i size;
        Vec2T<float> offset;
    } chains[] = {
        {"pin then tile", "ADBE Corner Pin", pulledPin, "ADBE Tile",
         [](RenderEffect& e) { tileOutput(e, 200, 200); }, Vec2i(300, 240), Vec2T<float>(125, 80)},
        {"tile then tile", "ADBE Tile", [](RenderEffect& e) { tileOutput(e, 300, 100); },
         "ADBE Tile", [](RenderEffect& e) { tileOutput(e, 100, 200); }, Vec2i(300, 200),
         Vec2T<float>(100, 50)},
        {"tile then reflect", "ADBE Tile", [](RenderEffect& e) { tileOutput(e, 300, 100); },
         "VIDEOCOPILOT VCReflect", floorBelow, Vec2i(100, 200), Vec2T<float>(0, 0)},
        {"reflect then pin", "VIDEOCOPILOT VCReflect", floorBelow, "ADBE Corner Pin", pulledPin,
         Vec2i(150, 120), Vec2T<float>(50, 20)},
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(c.name);
        EffectScene scene(100, 100);
        RenderAVLayer* layer = scene.addPicture(100, 100, grey);
        RenderEffect* first = scene.addEffect(layer, c.first);
        RenderEffect* second = scene.addEffect(layer, c.second);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        c.configureFirst(*first);
        c.configureSecond(*second);
        Mat4T<float> matrix;
        const LayerSizeExtendData final = layer->calculateFinalSize(TimeUnit(0.0, 30.0), matrix);
        EXPECT_EQ(final.size, c.size);
        EXPECT_EQ(final.offset.x, c.offset.x);
        EXPECT_EQ(final.offset.y, c.offset.y);
        DrawnPicture out = scene.runChain(layer, MakePicture(100, 100, grey));
        ASSERT_TRUE(out.drawn);
        EXPECT_EQ(out.width, c.size.x);
        EXPECT_EQ(out.height, c.size.y);
        EXPECT_EQ(layer->layerSizeExtendData().offset.x, c.offset.x);
        EXPECT_EQ(layer->layerSizeExtendData().offset.y, c.offset.y);
    }
}

TEST_F(GeometricEffectsTest, GrownTexturesAreBounded) {
    EffectScene scene(100, 100);
    RenderAVLayer* layer = scene.addPicture(100, 100, grey);
    RenderEffect* pin = scene.addEffect(layer, "ADBE Corner Pin");
    pulledPin(*pin);
    setPoint(*pin, "ADBE Corner Pin-0004", 1.0e6f, 1.0e6f);
    LayerSizeExtendData data;
    data.reset(Vec2i(100, 100));
    ASSERT_TRUE(pin->willExtendLayerSize(data, TimeUnit(0.0, 30.0)));
    EXPECT_LE(data.size.x, kMaxEffectTextureSide);
    EXPECT_LE(static_cast<double>(data.size.x) * data.size.y, kMaxGrownLayerPixels);
    EXPECT_GT(data.size.x, 0);
    EXPECT_EQ(data.offset.x, 50.0f);
}

// A program that does not build (here a broken one registered first under the effect's key)
// leaves the input to the layer instead of a transparent picture reported as drawn.
TEST_F(GeometricEffectsTest, AProgramThatDoesNotBuildKeepsTheInput) {
    for (const char* key : {"ADBE Corner Pin", "ADBE BEZMESH"}) {
        SCOPED_TRACE(key);
        GLTestTree tree(100, 100);
        tree.layerSizeExtendData().reset(Vec2i(100, 100));
        GLShaderProperty broken;
        broken.vertexSource = "void main() { gl_Position = nonsense; }\n";
        broken.fragmentSource = "void main() { gl_FragColor = vec4(1.0); }\n";
        broken.priority = kGLShaderPriority2;
        tree.shaderManager()->addShader(key, broken);
        std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(key, &tree));
        ASSERT_NE(effect, nullptr);
        if (std::string(key) == "ADBE BEZMESH") {
            flatWarp(*effect, 0);
        } else {
            setPoint(*effect, "ADBE Corner Pin-0002", 100, 0);
            setPoint(*effect, "ADBE Corner Pin-0003", 0, 100);
            setPoint(*effect, "ADBE Corner Pin-0004", 100, 100);
        }
        EXPECT_FALSE(RunEffect(tree, *effect, MakePicture(100, 100, grey), 100, 100).drawn);
    }
}

TEST_F(GeometricEffectsTest, AliasesBuildTheirClassUnderItsOwnName) {
    EffectScene scene(10, 10);
    RenderAVLayer* layer = scene.addPicture(10, 10, grey);
    const struct {
        const char* name;
        const char* matchName;
        const std::type_info& type;
    } aliases[] = {{"CC Power Pin", "ADBE Corner Pin", typeid(CornerPinEffect)},
                   {"ZE_Corner_Pin", "ADBE Corner Pin", typeid(CornerPinEffect)},
                   {"ZE_Bezier_Warp", "ADBE BEZMESH", typeid(BezierWarpEffect)}};
    for (const auto& a : aliases) {
        RenderEffect* effect = scene.addEffect(layer, a.name);
        ASSERT_NE(effect, nullptr) << a.name;
        EXPECT_EQ(effect->matchName(), a.matchName);
        RenderEffect* clone = RenderEffectManager::cloneEffect(effect, layer);
        ASSERT_NE(clone, nullptr) << a.name;
        layer->addEffect(clone);
        EXPECT_EQ(typeid(*clone), a.type);
    }
    // The power pin's keys reach the corner pin's streams, in a clone too.
    RenderEffect* pin = layer->effects()[0];
    RenderEffect* clone = layer->effects()[1];
    for (RenderEffect* e : {pin, clone}) {
        EXPECT_EQ(e->streamGroup()->getKeyframeStreamByMatchName("CC Power Pin-0003"),
                  e->streamGroup()->getKeyframeStreamByMatchName("ADBE Corner Pin-0002"));
    }
}

// Menus that change only at their keyframes stay so in a clone, which then evaluates as its
// source does.
TEST_F(GeometricEffectsTest, ClonesKeepHoldOnlyMenus) {
    EffectScene scene(10, 10);
    RenderAVLayer* layer = scene.addPicture(10, 10, grey);
    const struct {
        const char* name;
        const char* key;
    } menus[] = {{"ZE_Transition_Kit", "ZE_Transition_Kit-0002"},
                 {"ZE_Transition_Kit", "ZE_Transition_Kit-0001"},
                 {"ZE_Displacement_Map", "ZE_Displacement_Map-0033"},
                 {"ZE_Linear_Wipe", "ZE_Linear_Wipe-0004"},
                 {"ADBE Tile", "ADBE Tile-0006"},
                 {"VIDEOCOPILOT VCReflect", "VIDEOCOPILOT VCReflect-0012"}};
    for (const auto& m : menus) {
        RenderEffect* effect = scene.addEffect(layer, m.name);
        RenderEffect* clone = RenderEffectManager::cloneEffect(effect, layer);
        ASSERT_NE(clone, nullptr) << m.name;
        layer->addEffect(clone);
        for (RenderEffect* e : {effect, clone}) {
            EXPECT_TRUE(e->streamGroup()->getKeyframeStreamByMatchName(m.key)->holdOnly()) << m.key;
        }
    }
}

// Each layer-reading effect asks the layer it names for its source times (the layer then
// counts as visited); its own layer is not asked again.
TEST_F(GeometricEffectsTest, SourceTimesAreAskedOfTheLayerRead) {
    const struct {
        const char* name;
        const char* key;
        std::vector<std::pair<const char*, double>> settings;
    } readers[] = {
        {"ZE_Transition_Kit", "ZE_Transition_Kit-0001", {}},
        {"CC Image Wipe", "CC Image Wipe-0005", {}},
        {"ZE_Slicer", "ZE_Slicer-0008", {}},
        {"ZE_Simple_Tile", "ZE_Simple_Tile-0001", {}},
        {"ZE_Displacement_Map", "ZE_Displacement_Map-0016", {{"ZE_Displacement_Map-0002", 2}}},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        EffectScene scene(10, 10);
        RenderAVLayer* other = scene.addPicture(10, 10, grey);
        RenderAVLayer* layer = scene.addPicture(10, 10, grey);
        RenderEffect* effect = scene.addEffect(layer, r.name);
        ASSERT_NE(effect, nullptr);
        for (const auto& s : r.settings) SetEffectValue(*effect, s.first, s.second);
        const TimeUnit t(0.5, 30.0);
        for (RenderAVLayer* named : {layer, other}) {
            SetEffectValue(*effect, r.key, PropertyValue(named->layerID()));
            std::map<std::string, std::vector<double>> times;
            std::set<std::string> visited;
            effect->generateSourceTime(t, times, visited);
            EXPECT_EQ(visited.count(other->layerID()), named == other ? 1u : 0u);
            EXPECT_EQ(visited.count(layer->layerID()), 0u);
        }
    }
}
