/*
 * Checks how gradient patterns turn stops and geometry into evaluated values, and what image
 * patterns hold by default and after copying. Setters store the inputs; prepareForTime then fills
 * the colour, opacity and position lists and, for radial gradients, the radius and highlight
 * point. Colour and opacity stops are separate lists with their own positions. Each gradient test
 * therefore prepares the pattern before reading results.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Properties/GradientProperty.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLGradientPattern.h"
#include "Render/Shape/PLImagePattern.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kStart(0.0, 30.0);

// Compares exactly, without a tolerance, so expected channels must be values that evaluation
// reproduces bit for bit, such as 0 and 1.
void expectColor(const ColorT<float>& c, float r, float g, float b, float a) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

}  // namespace

TEST(PLGradientPattern, DefaultIsOpaqueWhiteToBlackLinear) {
    PLGradientPattern pattern;
    pattern.prepareForTime(kStart);
    ASSERT_EQ(pattern.colors().size(), 2u);
    expectColor(pattern.colors()[0], 1, 1, 1, 1);
    expectColor(pattern.colors()[1], 0, 0, 0, 1);
    EXPECT_EQ(pattern.colorPositions(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(pattern.opacities(), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(pattern.opacityPositions(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(pattern.gradientType(), kPLGradientLinear);
    EXPECT_EQ(pattern.startPoint(), Vec2T<float>(0, 0));
    EXPECT_EQ(pattern.endPoint(), Vec2T<float>(100, 0));
    EXPECT_TRUE(pattern.valid());
}

TEST(PLGradientPattern, StopsInKeyOrderAndReplacedAtTheSameKey) {
    PLGradientPattern pattern;
    pattern.addColorStop(5000, 1.0f, 0.0f, 0.0f);
    // A key holds one colour stop: the second call overwrites red with green, leaving three stops
    // rather than four.
    pattern.addColorStop(5000, 0.0f, 1.0f, 0.0f);
    pattern.addOpacityStop(2500, 50.0f);
    pattern.removeOpacityStop(1234);  // no stop there: nothing happens
    pattern.prepareForTime(kStart);
    ASSERT_EQ(pattern.colors().size(), 3u);
    expectColor(pattern.colors()[1], 0, 1, 0, 1);
    // Positions are keys divided by 10000, so 5000 becomes 0.5 and the opacity key 2500 becomes
    // 0.25. Opacity stops are given in percent and come out as fractions: 50 becomes 0.5.
    EXPECT_EQ(pattern.colorPositions(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(pattern.opacities(), (std::vector<float>{1.0f, 0.5f, 1.0f}));
    EXPECT_EQ(pattern.opacityPositions(), (std::vector<float>{0.0f, 0.25f, 1.0f}));
}

TEST(PLGradientPattern, NoStopsLeftGivesOneBlackOpaqueStop) {
    PLGradientPattern pattern;
    // The default stops sit at these two keys, so removing both empties each list. Evaluation then
    // supplies a single stop at position 0 instead of leaving the lists empty.
    for (uint32_t key : {0u, GradientProperty::kPositionScale}) {
        pattern.removeColorStop(key);
        pattern.removeOpacityStop(key);
    }
    pattern.prepareForTime(kStart);
    ASSERT_EQ(pattern.colors().size(), 1u);
    expectColor(pattern.colors()[0], 0, 0, 0, 1);
    EXPECT_EQ(pattern.colorPositions(), (std::vector<float>{0.0f}));
    EXPECT_EQ(pattern.opacities(), (std::vector<float>{1.0f}));
    EXPECT_EQ(pattern.opacityPositions(), (std::vector<float>{0.0f}));
}

TEST(PLGradientPattern, RadialHighlightAndRadius) {
    struct Case {
        float length, angle;
        Vec2T<double> end;
        float hx, hy;
        double radius;
    };
    // The radius is the distance from start to end. The highlight lies at length percent of it,
    // turned by the angle from the start-to-end direction. For end (30, 40) the radius is 50, half
    // of it is 25, and along (0.6, 0.8) that gives (15, 20). With start equal to end there is no
    // direction, and the results must be 0 rather than NaN, which EXPECT_NEAR would reject.
    const Case cases[] = {
        {0.0f, 0.0f, {100, 0}, 0.0f, 0.0f, 100.0},
        {50.0f, 90.0f, {100, 0}, 0.0f, 50.0f, 100.0},
        {50.0f, 0.0f, {30, 40}, 15.0f, 20.0f, 50.0},
        {50.0f, 0.0f, {0, 0}, 0.0f, 0.0f, 0.0},  // start = end
    };
    for (const Case& c : cases) {
        PLGradientPattern pattern;
        pattern.setGradientType(kPLGradientRadial);
        pattern.setEndPoint(c.end);
        pattern.setHighlightLength(c.length);
        pattern.setHighlightAngle(c.angle);
        pattern.prepareForTime(kStart);
        EXPECT_NEAR(pattern.highlightPoint().x, c.hx, 1e-4) << c.length << " " << c.angle;
        EXPECT_NEAR(pattern.highlightPoint().y, c.hy, 1e-4) << c.length << " " << c.angle;
        EXPECT_NEAR(pattern.radius(), c.radius, 1e-4);
    }
}

TEST(PLGradientPattern, SwitchingToLinearKeepsTheLastRadialGeometry) {
    PLGradientPattern pattern;
    pattern.setGradientType(kPLGradientRadial);
    pattern.setHighlightLength(50.0f);
    pattern.prepareForTime(kStart);
    // Clears the mark from the first evaluation, so the later change can come only from the switch
    // to linear and the new inputs.
    pattern.patternMarker().handleChanged();
    pattern.prepareForTime(kStart);
    EXPECT_FALSE(pattern.patternMarker().stateChanged());
    pattern.setGradientType(kPLGradientLinear);
    pattern.setHighlightLength(0.0f);
    pattern.setEndPoint({10.0, 0.0});
    pattern.prepareForTime(kStart);
    EXPECT_TRUE(pattern.patternMarker().stateChanged());
    // Recomputing from the new inputs would give a highlight at 0 and a radius of 10. The linear
    // evaluation leaves both as the radial one set them, so they mean nothing for a linear
    // gradient.
    EXPECT_NEAR(pattern.highlightPoint().x, 50.0f, 1e-4);
    EXPECT_NEAR(pattern.radius(), 100.0, 1e-4);
}

TEST(PLGradientPattern, CopyEvaluatesTheSameStops) {
    PLGradientPattern pattern;
    pattern.addColorStop(3000, 0.0f, 0.0f, 1.0f);
    // The copy is taken before either pattern is evaluated, so it has to carry the stops
    // themselves, not just evaluated lists.
    PLGradientPattern copy(pattern);
    pattern.addColorStop(6000, 1.0f, 0.0f, 0.0f);  // not seen by the copy
    copy.prepareForTime(kStart);
    EXPECT_EQ(copy.colorPositions(), (std::vector<float>{0.0f, 0.3f, 1.0f}));
}

TEST(PLImagePattern, IdentityAndRepeatByDefault) {
    PLImagePattern pattern(nullptr);
    EXPECT_EQ(pattern.edgeMode, kPLImageEdgeRepeat);
    EXPECT_EQ(pattern.transform().a, 1.0f);
    EXPECT_EQ(pattern.transform().d, 1.0f);
    EXPECT_EQ(pattern.transform().tx, 0.0f);
    // The third argument is the x translation, which is why the copy reads back tx as 3.
    pattern.setTransform(AffineT<float>(2, 0, 3, 0, 2, 4));
    PLImagePattern copy(pattern);
    EXPECT_EQ(copy.transform().tx, 3.0f);
}
