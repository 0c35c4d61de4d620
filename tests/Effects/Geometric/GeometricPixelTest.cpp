// The geometric effects drawn on llvmpipe (ES 2 and ES 3), pixels against CPU formulas written
// from the effects' rules: the corner pin's perspective, the undistorted Bezier patch, the motion
// tile's grown canvas, the floor reflection's fade, displacement by a full amount with each edge
// type, the slicer's shifted slices and the simple tile's placement.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Render/Effects/Geometric/BezierWarpEffect.h"
#include "Render/Effects/Geometric/CornerPinEffect.h"
#include "Render/Effects/Geometric/DisplacementMap.h"
#include "Render/Effects/Geometric/Slicer.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectScene.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kClear{0, 0, 0, 0};

// Red over the top half, blue under it, the row in green: where each row of a picture lands.
Rgba8 halves(int, int y) {
    return {static_cast<uint8_t>(y < 50 ? 255 : 0), static_cast<uint8_t>(2 * y),
            static_cast<uint8_t>(y < 50 ? 0 : 255), 255};
}

// Column and row in red and green, a quarter of the picture half transparent.
Rgba8 ramp(int x, int y) {
    return {static_cast<uint8_t>(2 * x), static_cast<uint8_t>(2 * y), 90,
            static_cast<uint8_t>(x < 25 && y < 25 ? 128 : 255)};
}

void setPoint(RenderEffect& effect, const std::string& key, float x, float y) {
    SetEffectValue(effect, key, PropertyValue(Vec2T<float>(x, y), true));
}

class GeometricPixelTest : public GLTest {
protected:
    // A tree whose layer record is w x h, as the layer sets it before its effects.
    std::unique_ptr<GLTestTree> treeOf(int w, int h) {
        auto tree = std::make_unique<GLTestTree>(w, h);
        tree->layerSizeExtendData().reset(Vec2i(w, h));
        return tree;
    }
};

}  // namespace

// The trapezoid (25, 0), (75, 0), (100, 100), (0, 100): along its middle column a picture row
// r lands where f = (y + 0.5) / 100 gives r / 100 = 2 f / (1 + f); the middle row at 33.3.
TEST_F(GeometricPixelTest, CornerPinMapsInPerspective) {
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        auto tree = treeOf(100, 100);
        CornerPinEffect pin(tree.get());
        setPoint(pin, "ADBE Corner Pin-0001", 25, 0);
        setPoint(pin, "ADBE Corner Pin-0002", 75, 0);
        setPoint(pin, "CC Power Pin-0004", 0, 100);  // Lower Left through its alias
        setPoint(pin, "ADBE Corner Pin-0004", 100, 100);
        DrawnPicture out =
            RunEffect(*tree, pin, MakePicture(100, 100, halves, upsideDown), 100, 100);
        ASSERT_TRUE(out.drawn);
        // The middle row of the picture lands at y = 33.3: row 32 above it, 34 below.
        EXPECT_EQ(out.at(50, 32)[0], 255);
        EXPECT_EQ(out.at(50, 32)[2], 0);
        EXPECT_EQ(out.at(50, 34)[0], 0);
        EXPECT_EQ(out.at(50, 34)[2], 255);
        for (int y = 3; y < 97; ++y) {
            const double f = (y + 0.5) / 100.0;
            const int row = static_cast<int>(100.0 * 2.0 * f / (1.0 + f));
            EXPECT_NEAR(out.at(50, y)[1], 2 * row, 3) << y;
        }
        // Outside the slanted sides nothing is drawn.
        EXPECT_TRUE(PixelNear(out.at(5, 5), kClear, 0));
        EXPECT_TRUE(PixelNear(out.at(94, 20), kClear, 0));
        // No growth: the quad's box is the layer.
        EXPECT_EQ(tree->layerSizeExtendData().size, Vec2i(100, 100));
    }
}

TEST_F(GeometricPixelTest, CornerPinGrowsToItsBox) {
    auto tree = treeOf(100, 100);
    CornerPinEffect pin(tree.get());
    setPoint(pin, "ADBE Corner Pin-0001", -50, -20);
    setPoint(pin, "ADBE Corner Pin-0002", 100, 0);
    setPoint(pin, "ADBE Corner Pin-0003", 0, 100);
    setPoint(pin, "ADBE Corner Pin-0004", 100, 100);
    DrawnPicture out = RunEffect(*tree, pin, MakePatch(100, 100, {40, 160, 220, 255}), 150, 120);
    ASSERT_TRUE(out.drawn);
    const LayerSizeExtendData& data = tree->layerSizeExtendData();
    EXPECT_EQ(data.size, Vec2i(150, 120));
    EXPECT_EQ(data.offset.x, 50.0f);
    EXPECT_EQ(data.offset.y, 20.0f);
    EXPECT_EQ(data.stepOffset.x, 50.0f);
    EXPECT_EQ(data.stepOffset.y, 20.0f);
    // The layer's bottom right corner stays at (100, 100) of the layer: (150, 120) here.
    EXPECT_TRUE(PixelNear(out.at(140, 110), {40, 160, 220, 255}, 1));
    EXPECT_TRUE(PixelNear(out.at(60, 40), {40, 160, 220, 255}, 1));
    // Left of the edge from (0, 0) to (50, 120), above the edge from (0, 0) to (150, 20).
    EXPECT_TRUE(PixelNear(out.at(10, 110), kClear, 0));
    EXPECT_TRUE(PixelNear(out.at(145, 5), kClear, 0));
}

// An earlier effect grew the layer between two frames while the corners stayed: the pin still
// takes exactly the layer's own rectangle of the grown input.
TEST_F(GeometricPixelTest, CornerPinFollowsTheRecordWhenCornersStay) {
    auto tree = treeOf(100, 50);
    CornerPinEffect pin(tree.get());
    setPoint(pin, "ADBE Corner Pin-0002", 100, 0);
    setPoint(pin, "ADBE Corner Pin-0003", 0, 50);
    setPoint(pin, "ADBE Corner Pin-0004", 100, 50);
    const Rgba8 red{255, 0, 0, 255};
    ASSERT_TRUE(RunEffect(*tree, pin, MakePatch(100, 50, red), 100, 50).drawn);
    // Now the input is 200 wide with the layer's own 100 columns in the middle.
    LayerSizeExtendData& data = tree->layerSizeExtendData();
    data.inputSize = Vec2i(200, 50);
    data.size = Vec2i(200, 50);
    data.offset = Vec2T<float>(50, 0);
    auto grown = MakePicture(200, 50, [&](int x, int) -> Rgba8 {
        return x < 50 ? Rgba8{0, 255, 0, 255} : x < 150 ? red : Rgba8{0, 0, 255, 255};
    });
    DrawnPicture out = RunEffect(*tree, pin, grown, 100, 50);
    ASSERT_TRUE(out.drawn);
    for (int x : {3, 30, 70, 96}) EXPECT_TRUE(PixelNear(out.at(x, 25), red, 1)) << x;
}

// At an extreme layer scale there is no fringe: the quad itself is drawn.
TEST_F(GeometricPixelTest, CornerPinAtAnExtremeScaleDrawsTheQuad) {
    auto tree = treeOf(40, 40);
    tree->setScale(Vec3T<float>(1.0e6f, 1.0e6f, 1.0f));
    CornerPinEffect pin(tree.get());
    setPoint(pin, "ADBE Corner Pin-0002", 40, 0);
    setPoint(pin, "ADBE Corner Pin-0003", 0, 40);
    setPoint(pin, "ADBE Corner Pin-0004", 40, 40);
    DrawnPicture out = RunEffect(*tree, pin, MakePicture(40, 40, ramp), 40, 40);
    ASSERT_TRUE(out.drawn);
    EXPECT_EQ(pin.vertexData().size(), 4u * 6u);
    for (int x : {0, 13, 39}) EXPECT_TRUE(PixelNear(out.at(x, 30), ramp(x, 30), 1)) << x;
}

TEST_F(GeometricPixelTest, UndistortedBezierPatchKeepsThePicture) {
    auto tree = treeOf(40, 30);
    BezierWarpEffect warp(tree.get());
    const float w = 40, h = 30;
    const float points[12][2] = {{0, 0},     {w / 3, 0},     {2 * w / 3, 0}, {w, 0},
                                 {w, h / 3}, {w, 2 * h / 3}, {w, h},         {2 * w / 3, h},
                                 {w / 3, h}, {0, h},         {0, 2 * h / 3}, {0, h / 3}};
    for (int i = 0; i < 12; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "ADBE BEZMESH-%04d", i + 1);
        setPoint(warp, key, points[i][0], points[i][1]);
    }
    for (bool upsideDown : {false, true}) {
        DrawnPicture out = RunEffect(*tree, warp, MakePicture(40, 30, ramp, upsideDown), 40, 30);
        ASSERT_TRUE(out.drawn);
        EXPECT_EQ(tree->layerSizeExtendData().size, Vec2i(40, 30));
        for (int y = 2; y < 28; y += 5) {
            for (int x = 2; x < 38; x += 5) {
                EXPECT_TRUE(PixelNear(out.at(x, y), ramp(x, y), 1)) << x << "," << y;
            }
        }
    }
}

// Output Width 300 on a 100-pixel layer, tiles the layer's size about its centre: three copies
// across, the layer's own in the middle; with Mirror Edges the neighbours turn left-right.
TEST_F(GeometricPixelTest, MotionTileGrowsTheCanvas) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        EffectScene scene(100, 100);
        RenderAVLayer* layer = scene.addPicture(100, 100, ramp);
        RenderEffect* tile = scene.addEffect(layer, "ADBE Tile");
        ASSERT_NE(tile, nullptr);
        setPoint(*tile, "ADBE Tile-0001", 50, 50);
        SetEffectValue(*tile, "ADBE Tile-0004", 300);
        SetEffectValue(*tile, "ADBE Tile-0006", mirror ? 1 : 0);
        DrawnPicture out = scene.runChain(layer, MakePicture(100, 100, ramp));
        ASSERT_TRUE(out.drawn);
        ASSERT_EQ(out.width, 300);
        ASSERT_EQ(out.height, 100);
        EXPECT_EQ(layer->layerSizeExtendData().offset.x, 100.0f);
        EXPECT_EQ(layer->layerSizeExtendData().offset.y, 0.0f);
        for (int X : {3, 97, 100, 150, 199, 205, 290}) {
            const int tileIndex = X / 100;
            int x = X % 100;
            if (mirror && tileIndex != 1) x = 99 - x;
            EXPECT_TRUE(PixelNear(out.at(X, 60), ramp(x, 60), 1)) << X;
        }
    }
}

// Floor at the layer's bottom edge: the texture doubles downwards; row 150 shows layer row 49
// (mirrored about y = 100) at alpha x (1 - 50.5 / 100) = 0.495, the layer above stays.
TEST_F(GeometricPixelTest, ReflectFadesTheMirrorImage) {
    EffectScene scene(100, 100);
    RenderAVLayer* layer = scene.addPicture(100, 100, ramp);
    RenderEffect* reflect = scene.addEffect(layer, "VIDEOCOPILOT VCReflect");
    ASSERT_NE(reflect, nullptr);
    setPoint(*reflect, "VIDEOCOPILOT VCReflect-0001", 0, 100);
    DrawnPicture out = scene.runChain(layer, MakePicture(100, 100, ramp));
    ASSERT_TRUE(out.drawn);
    ASSERT_EQ(out.width, 100);
    ASSERT_EQ(out.height, 200);
    for (int x : {10, 40, 77}) {
        const Rgba8 source = ramp(x, 49);
        EXPECT_TRUE(PixelNear(out.at(x, 150),
                              {source[0], source[1], source[2], ToByte(source[3] / 255.0 * 0.495)},
                              1))
            << x;
        EXPECT_TRUE(PixelNear(out.at(x, 50), ramp(x, 50), 1)) << x;
        // Just below the line: row 99 at 1 - 0.5 / 100.
        const Rgba8 edge = ramp(x, 99);
        EXPECT_TRUE(PixelNear(out.at(x, 100),
                              {edge[0], edge[1], edge[2], ToByte(edge[3] / 255.0 * 0.995)}, 1))
            << x;
    }
}

// Map Type 2 without a map layer reads 0; inverted and not reflected that is an amount of 1, so
// Translate X 100 samples one layer width to the left: by edge type, nothing, the picture
// repeated (unchanged), mirrored, or the left column stretched.
TEST_F(GeometricPixelTest, DisplacementByAFullLayerWidth) {
    auto tree = treeOf(50, 20);
    DisplacementMap map(tree.get());
    // All defaults: no displacement whatever the cells give.
    DrawnPicture plain = RunEffect(*tree, map, MakePicture(50, 20, ramp), 50, 20);
    ASSERT_TRUE(plain.drawn);
    for (int x : {0, 24, 49}) EXPECT_TRUE(PixelNear(plain.at(x, 10), ramp(x, 10), 1)) << x;

    SetEffectValue(map, "ZE_Displacement_Map-0002", 2);
    SetEffectValue(map, "ZE_Displacement_Map-0020", 1);
    SetEffectValue(map, "ZE_Displacement_Map-0024", 0);
    SetEffectValue(map, "ZE_Displacement_Map-0025", 100);
    const struct {
        int edgeType;
        int (*column)(int);  // the input column each output column shows; -1 nothing
    } cases[] = {
        {1, [](int) { return -1; }},
        {2, [](int x) { return x; }},
        {3, [](int x) { return 49 - x; }},
        {4, [](int) { return 0; }},
        // Beyond the menu: held at its last entry.
        {9, [](int) { return 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeType);
        SetEffectValue(map, "ZE_Displacement_Map-0033", c.edgeType);
        DrawnPicture out = RunEffect(*tree, map, MakePicture(50, 20, ramp, true), 50, 20);
        ASSERT_TRUE(out.drawn);
        for (int x : {1, 20, 48}) {
            const int source = c.column(x);
            if (source < 0) {
                EXPECT_EQ(out.at(x, 12)[3], 0) << x;
            } else {
                EXPECT_TRUE(PixelNear(out.at(x, 12), ramp(source, 12), 1)) << x;
            }
        }
    }
    // Show Map: the inverted empty map, opaque white.
    SetEffectValue(map, "ZE_Displacement_Map-0021", 1);
    EXPECT_TRUE(PixelNear(RunEffect(*tree, map, MakePicture(50, 20, ramp), 50, 20).at(7, 7),
                          {255, 255, 255, 255}, 0));
}

// The program follows Map Type from frame to frame: the cell pattern's map, then the map
// layer's (here the empty map, inverted: white).
TEST_F(GeometricPixelTest, DisplacementSwitchesProgramsWithTheMapType) {
    auto tree = treeOf(40, 40);
    DisplacementMap map(tree.get());
    SetEffectValue(map, "ZE_Displacement_Map-0021", 1);
    SetEffectValue(map, "ZE_Displacement_Map-0020", 1);
    SetEffectValue(map, "ZE_Displacement_Map-0004", 4);
    SetEffectValue(map, "ZE_Displacement_Map-0005", 4);
    DrawnPicture cells = RunEffect(*tree, map, MakePicture(40, 40, ramp), 40, 40);
    ASSERT_TRUE(cells.drawn);
    int grey = 0;
    for (const Rgba8& p : cells.pixels) grey += p[0] < 250 ? 1 : 0;
    EXPECT_GT(grey, 0);
    SetEffectValue(map, "ZE_Displacement_Map-0002", 2);
    DrawnPicture layerMap = RunEffect(*tree, map, MakePicture(40, 40, ramp), 40, 40);
    ASSERT_TRUE(layerMap.drawn);
    for (const Rgba8& p : layerMap.pixels) ASSERT_TRUE(PixelNear(p, {255, 255, 255, 255}, 0));
    // A map type that names no map draws nothing.
    SetEffectValue(map, "ZE_Displacement_Map-0002", 3);
    EXPECT_FALSE(RunEffect(*tree, map, MakePicture(40, 40, ramp), 40, 40).drawn);
}

namespace {

// The slicer's hash, as its program computes it.
double nrand(double x, double y) {
    const double v = std::sin(12.98 * x + 78.233 * y) * 58.54;
    return v - std::floor(v);
}

}  // namespace

// Angle 0 cuts 3 vertical slices of 20 pixels from a 60 x 40 layer; Offset Random 50 moves
// slice i down by nrand(i, 2) x 0.5 x 60 pixels (seed 0), the part moved off the layer becomes
// transparent. Without randomness (and with a count of 0, held at 1) the picture is unchanged.
TEST_F(GeometricPixelTest, SlicerShiftsItsSlices) {
    auto tree = treeOf(60, 40);
    Slicer slicer(tree.get());
    SetEffectValue(slicer, "ZE_Slicer-0001", 3);
    for (double count : {3.0, 0.0}) {
        SetEffectValue(slicer, "ZE_Slicer-0001", count);
        DrawnPicture out = RunEffect(*tree, slicer, MakePicture(60, 40, ramp), 60, 40);
        ASSERT_TRUE(out.drawn);
        for (int x : {5, 30, 55}) EXPECT_TRUE(PixelNear(out.at(x, 20), ramp(x, 20), 1)) << x;
    }
    SetEffectValue(slicer, "ZE_Slicer-0001", 3);
    SetEffectValue(slicer, "ZE_Slicer-0005", 50);
    DrawnPicture out = RunEffect(*tree, slicer, MakePicture(60, 40, ramp, true), 60, 40);
    ASSERT_TRUE(out.drawn);
    for (int slice = 0; slice < 3; ++slice) {
        const double shift = nrand(slice, 2.0) * 0.5 * 60.0;
        const int x = slice * 20 + 10;
        for (int y : {2, 9, 17, 33}) {
            const double source = y + 0.5 + shift;
            if (std::fabs(source - std::round(source)) < 0.05) continue;  // on a texel edge
            const int row = static_cast<int>(std::floor(source));
            const Rgba8 expected = row < 40 ? ramp(x, row) : kClear;
            EXPECT_TRUE(PixelNear(out.at(x, y), expected, 1)) << slice << ": " << y;
        }
    }
}

// The custom layer is the own layer: its source picture placed at 40 % about its centre and
// repeated (or mirrored), in place of the layer's picture.
TEST_F(GeometricPixelTest, SimpleTileRepeatsTheCustomLayer) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        EffectScene scene(100, 100);
        RenderAVLayer* layer = scene.addPicture(100, 100, ramp);
        RenderEffect* tile = scene.addEffect(layer, "ZE_Simple_Tile");
        ASSERT_NE(tile, nullptr);
        // Without a custom layer nothing is drawn.
        EXPECT_FALSE(scene.runChain(layer, MakePicture(100, 100, ramp)).drawn);
        SetEffectValue(*tile, "ZE_Simple_Tile-0001", PropertyValue(layer->layerID()));
        setPoint(*tile, "ZE_Simple_Tile-0002", 50, 50);
        setPoint(*tile, "ZE_Simple_Tile-0003", 50, 50);
        SetEffectValue(*tile, "ZE_Simple_Tile-0005", 40);
        SetEffectValue(*tile, "ZE_Simple_Tile-0009", mode);
        DrawnPicture out = scene.runChain(layer, MakePatch(100, 100, {9, 9, 9, 255}));
        ASSERT_TRUE(out.drawn);
        for (int x : {2, 31, 50, 88}) {
            for (int y : {7, 50, 93}) {
                auto source = [&](int p) {
                    const double q = 50.0 + (p + 0.5 - 50.0) / 0.4;
                    const double cell = std::floor(q / 100.0);
                    double f = q / 100.0 - cell;
                    if (mode == 2 && std::fmod(std::fabs(cell), 2.0) == 1.0) f = 1.0 - f;
                    return static_cast<int>(std::floor(f * 100.0));
                };
                EXPECT_TRUE(PixelNear(out.at(x, y), ramp(source(x), source(y)), 1))
                    << x << "," << y;
            }
        }
    }
}
