// Rows of the geometric effects on the 1280 x 720 input: pins and warps that keep the picture
// inside the frame, tiles, slices, a displacement, and a blurred reflection below the middle.
// Effects that grow the layer draw into the grown size their layer record gives; the simple tile
// and the reflect run as their layer's chain in a composition (LayerEffectBench.h).
#include <cstdio>
#include <string>

#include "EffectBench.h"
#include "LayerEffectBench.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

constexpr float kW = kEffectBenchWidth;
constexpr float kH = kEffectBenchHeight;

void point(RenderEffect& e, const std::string& key, float x, float y) {
    SetBenchParameter(e, key, PropertyValue(Vec2T<float>(x, y), true));
}

// Each row starts from the unextended frame; growing rows then set the grown size.
void freshRecord() { EffectBenchGPU().tree->layerSizeExtendData().reset(Vec2i(kW, kH)); }

void grow(RenderEffect& e) {
    freshRecord();
    e.willExtendLayerSize(EffectBenchGPU().tree->layerSizeExtendData(), TimeUnit());
}

// A trapezoid: the upper corners pulled in.
void pin(RenderEffect& e, const char* prefix, int first) {
    const float corners[4][2] = {{200, 60}, {kW - 200, 0}, {0, kH}, {kW, kH}};
    for (int i = 0; i < 4; ++i) {
        char key[48];
        std::snprintf(key, sizeof key, "%s-%04d", prefix, first + i);
        point(e, key, corners[i][0], corners[i][1]);
    }
    grow(e);
}

// The frame's patch with its top edge bulging upwards into the frame's upper band.
void bulge(RenderEffect& e) {
    const float points[12][2] = {{0, 80},      {kW / 3, 0},      {2 * kW / 3, 0}, {kW, 80},
                                 {kW, kH / 3}, {kW, 2 * kH / 3}, {kW, kH},        {2 * kW / 3, kH},
                                 {kW / 3, kH}, {0, kH},          {0, 2 * kH / 3}, {0, kH / 3}};
    for (int i = 0; i < 12; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "ADBE BEZMESH-%04d", i + 1);
        point(e, key, points[i][0], points[i][1]);
    }
    grow(e);
}

}  // namespace

TL_EFFECT_BENCH(CornerPin, "ADBE Corner Pin",
                [](RenderEffect& e) { pin(e, "ADBE Corner Pin", 1); });
TL_EFFECT_BENCH(PowerPin, "CC Power Pin", [](RenderEffect& e) { pin(e, "CC Power Pin", 2); });
TL_EFFECT_BENCH(ZECornerPin, "ZE_Corner_Pin",
                [](RenderEffect& e) { pin(e, "ADBE Corner Pin", 1); });
TL_EFFECT_BENCH(BezierWarp, "ADBE BEZMESH", bulge);
TL_EFFECT_BENCH(ZEBezierWarp, "ZE_Bezier_Warp", bulge);
// Quarter-size mirrored tiles over the frame.
TL_EFFECT_BENCH(MotionTile, "ADBE Tile", [](RenderEffect& e) {
    point(e, "ADBE Tile-0001", kW / 2, kH / 2);
    SetBenchParameter(e, "ADBE Tile-0002", 25.0);
    SetBenchParameter(e, "ADBE Tile-0003", 25.0);
    SetBenchParameter(e, "ADBE Tile-0006", 1.0);
    grow(e);
});
// Tiles of the layer below at half size, turned (the layer's whole chain, in a composition).
TL_LAYER_EFFECT_BENCH(SimpleTile, "ZE_Simple_Tile", [](RenderEffect& e, const std::string& other) {
    SetBenchParameter(e, "ZE_Simple_Tile-0001", PropertyValue(other));
    SetBenchParameter(e, "ZE_Simple_Tile-0005", 50.0);
    SetBenchParameter(e, "ZE_Simple_Tile-0008", 20.0);
});
TL_EFFECT_BENCH(Slicer, "ZE_Slicer", [](RenderEffect& e) {
    freshRecord();
    SetBenchParameter(e, "ZE_Slicer-0002", 30.0);
    SetBenchParameter(e, "ZE_Slicer-0005", 50.0);
});
TL_EFFECT_BENCH(DisplacementMap, "ZE_Displacement_Map", [](RenderEffect& e) {
    freshRecord();
    SetBenchParameter(e, "ZE_Displacement_Map-0025", 30.0);
});
// The floor at three quarters of the height, the mirror image blurred by 10 (the layer's whole
// chain, in a composition: the texture grows to the reflection's box).
TL_LAYER_EFFECT_BENCH(Reflect, "VIDEOCOPILOT VCReflect", [](RenderEffect& e, const std::string&) {
    point(e, "VIDEOCOPILOT VCReflect-0001", 0, kH * 3 / 4);
    SetBenchParameter(e, "VIDEOCOPILOT VCReflect-0009", 10.0);
});
