// The numbers the blurs compute on the CPU: what the shared Gaussian writes into its programs,
// the levels of the blur pyramid, the scan levels of the lens blur, the bilateral kernel and the
// growth of the directional blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Render/Effects/Blur/BilateralBlurEffect.h"
#include "Render/Effects/Blur/CameraBlurJumpFoldBlur.h"
#include "Render/Effects/Blur/DirectionalBlurEffect.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Common/GaussianBlurPyramid.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

TEST(GaussianBlurRender, ProgramsCarryTheKernelsNumbers) {
    GaussianBlurRender render(false);
    // A fresh renderer keeps radius 4 for size 2; after another size, 2 gives radius 6.
    render.setBlurScale(2.4f);
    EXPECT_EQ(render.kernel().sampleRadius, 4);
    render.setBlurScale(1.0f);
    EXPECT_EQ(render.kernel().sampleRadius, 4);
    EXPECT_EQ(render.radius(), 1);
    // Size 1: the centre tap 0.398943 and taps 1 and 2 (0.241971, 0.0539911) merged into one
    // fetch of weight 0.295963 at 1.18243 texels.
    const std::string fragment = render.getFragmentFunction();
    const std::string vertex = render.getVertexFunction();
    EXPECT_NE(fragment.find("0.398943"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("0.295963"), std::string::npos);
    EXPECT_NE(vertex.find("1.18243"), std::string::npos) << vertex;
    EXPECT_NEAR(render.kernel().weights()[1], 0.241971f, 1e-6f);
    render.setBlurScale(2.0f);
    EXPECT_EQ(render.kernel().sampleRadius, 6);
    render.setBlurScale(7.6f);
    EXPECT_EQ(render.radius(), 8);
    // Size 7 has eight pairs: the eighth is fetched at coordinates made per fragment.
    render.setBlurScale(7.0f);
    EXPECT_NE(render.getFragmentFunction().find("singlStepOffset"), std::string::npos);
    render.setBlurScale(6.0f);
    EXPECT_EQ(render.getFragmentFunction().find("singlStepOffset"), std::string::npos);
    // Below 0.5 both passes copy.
    render.setBlurScale(0.4f);
    EXPECT_EQ(render.getFragmentFunction().find("blurCoordinates"), std::string::npos);
}

TEST(GaussianBlurPyramid, LevelsHalveDownToTheCappedCount) {
    const struct {
        int w, h, maxLevel, count;
        std::vector<Vec2i> sizes;
    } cases[] = {
        {1920, 1080, 10, 5, {{1920, 1080}, {960, 540}, {480, 270}, {240, 135}, {120, 68}}},
        {6, 4, 10, 5, {{6, 4}, {3, 2}}},
        {32, 32, 10, 5, {{32, 32}, {16, 16}, {8, 8}, {4, 4}}},
        {33, 1, 10, 5, {{33, 1}, {17, 1}, {9, 1}, {5, 1}, {3, 1}}},
        {2, 2, 10, 5, {}},
        {0, 0, 10, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(GaussianBlurPyramid::LevelSizes(c.w, c.h, c.maxLevel, c.count), c.sizes);
    }
}

TEST(CameraBlurJumpFoldBlur, ScanLevelsCoverTheLongestRun) {
    const struct {
        int length, step, levels;
    } cases[] = {{2048, 1, 11}, {2048, 2, 10}, {2048, 3, 10}, {2048, 4, 9},
                 {4, 2, 1},     {1, 1, 1},     {100, 1, 7},   {9000, 1, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(CameraBlurJumpFoldBlur::CalculateJFAIteration(c.length, c.step), c.levels)
            << c.length << " / " << c.step;
    }
}

// The lens blur's row blocks: the least power of two of 2 x ceil(radius) + 2 texels or more, so
// that a kernel row spans at most two blocks; radii past 64 texels count as 64, and a radius
// that is no positive number as 0.
TEST(CameraBlurJumpFoldBlur, BlocksHoldTheWidestKernelRow) {
    const struct {
        float radius;
        int size;
    } cases[] = {{0.0f, 2},      {0.5f, 4},   {1.0f, 4},         {10.0f, 32},
                 {15.0f, 32},    {15.1f, 64}, {31.0f, 64},       {64.0f, 256},
                 {1000.0f, 256}, {-3.0f, 2},  {std::nanf(""), 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(CameraBlurJumpFoldBlur::BlockSize(c.radius), c.size) << c.radius;
    }
}

// The lens blur's sampling picture keeps the picture's rows: row Y lies at (Y + 0.5) / step - 0.5
// on the grid of ceil(height / step) rows. Where the last grid row lies past the last row, rows
// are added up to the first that reaches it, so that kernel rows past the bottom clamp to it:
// height 40 at step 3 has 14 grid rows, and row 40 is the first at 13. Steps outside 1..4
// count as the nearest of them.
TEST(CameraBlurJumpFoldBlur, ScanRowsReachTheLastGridRow) {
    const struct {
        int height, step, rows;
    } cases[] = {{40, 1, 40}, {40, 2, 40}, {40, 3, 41}, {40, 4, 40}, {41, 4, 43},
                 {43, 4, 43}, {44, 4, 44}, {1, 3, 2},   {1, 1, 1},   {0, 2, 0},
                 {-5, 1, 0},  {41, 9, 43}, {40, 0, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(CameraBlurJumpFoldBlur::ScanRows(c.height, c.step), c.rows)
            << c.height << " at " << c.step;
    }
}

TEST(BilateralBlurEffect, KernelOfTheWindow) {
    EXPECT_NEAR(normpdf(0.0f, 10.0f), 0.039894f, 1e-6f);
    EXPECT_NEAR(normpdf(4.0f, 10.0f), 0.0368268f, 1e-6f);
    // Blur Scale 10: half window 4, sigma 10, the centre entry as written with six digits.
    const std::string ten = BilateralBlurEffect::FragmentSource(10, 10);
    EXPECT_NE(ten.find("#define kSize 4"), std::string::npos);
    EXPECT_NE(ten.find("kernel[4] = 0.0398940;"), std::string::npos) << ten;
    EXPECT_NE(ten.find("kernel[0] = 0.0368268;"), std::string::npos);
    EXPECT_NE(ten.find("#define BZ 0.250664"), std::string::npos);
    EXPECT_NE(BilateralBlurEffect::FragmentSource(5, 10).find("#define kSize 2"),
              std::string::npos);
    // Nothing to weigh: the copy.
    EXPECT_EQ(BilateralBlurEffect::FragmentSource(0, 10).find("kernel"), std::string::npos);
}

// The layer grows by the rounded Blur Length on every side: 1920 x 1080 with 20 gives 1960 x
// 1120 and an offset of 20; 1.5 grows by 2 and 0.4 not at all. A length that would make the
// texture larger than a grown layer texture may be is cut to the largest growth within its side
// and area limits: 1000 x 500 grows by 2524 to 6048 x 5548 (33 554 304 pixels; 2525 would pass
// kMaxGrownLayerPixels); a layer 384 short of the largest side grows by 192.
TEST_F(GLTest, DirectionalBlurGrowsTheLayerWithinTheLargestTexture) {
    GLTestTree tree(64, 64);
    DirectionalBlurEffect effect(&tree);
    auto length = effect.streamGroup()->getKeyframeStreamByMatchName("ADBE Motion Blur-0002");
    const int largest = EffectMaxTextureSide();
    const struct {
        double length;
        Vec2i before;
        bool grows;
        Vec2i after;
    } cases[] = {{20, {1920, 1080}, true, {1960, 1120}},
                 {1.5, {100, 50}, true, {104, 54}},
                 {0.4, {100, 50}, false, {100, 50}},
                 {1e9, {1000, 500}, true, {6048, 5548}},
                 {1e9, {largest - 384, 10}, true, {largest, 394}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        length->setDefaultValue(PropertyValue(c.length, PropertyValue::kNumber));
        effect.prepareForFrame(TimeUnit());
        LayerSizeExtendData data;
        data.reset(c.before);
        EXPECT_EQ(effect.willExtendLayerSize(data, TimeUnit()), c.grows);
        EXPECT_EQ(data.size, c.after);
        const float grown = static_cast<float>(c.after.x - c.before.x) / 2.0f;
        EXPECT_FLOAT_EQ(data.offset.x, grown);
        EXPECT_FLOAT_EQ(data.stepOffset.y, grown);
    }
}
