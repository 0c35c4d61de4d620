// The jump-flooding distance field and the distance-field blurs: the pass-count rule, the numbers
// the blurs write into their programs, and floods read back as floats against distances worked
// out on the CPU. Floods need half-float targets (OpenGL ES 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Render/Effects/DistanceField/BevelDistanceField.h"
#include "Render/Effects/DistanceField/DistanceField.h"
#include "Render/Effects/DistanceField/DistanceFieldBlurRender.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Effects/DistanceField/Neon3DDistanceField.h"
#include "Render/GPU/Driver.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// The texture's texels as floats, bottom row first (as stored).
std::vector<float> ReadFloats(const GLTexture& texture) {
    OpenGLSuite* gl = Driver::GL();
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    std::vector<float> values(static_cast<size_t>(texture.width) * texture.height * 4);
    gl->glReadPixels(0, 0, texture.width, texture.height, GL_RGBA, GL_FLOAT, values.data());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl->glDeleteFramebuffers(1, &framebuffer);
    return values;
}

}  // namespace

TEST(JumpFlood, PassCountRule) {
    const struct {
        int distance, downsample, minimum, n;
    } cases[] = {
        {1, 1, 1, 1},   {2, 1, 1, 1},   {3, 1, 1, 2},   {8, 2, 1, 2},     {9, 2, 1, 3},
        {100, 1, 1, 7}, {128, 1, 1, 7}, {129, 1, 1, 8}, {2048, 1, 1, 11}, {5000, 1, 1, 11},
        {16, 1, 3, 4},  {16, 4, 3, 3},  {0, 1, 1, 1},   {-5, 0, 1, 1},    {60, 4, 1, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JumpFlood::CalculateJFAIteration(c.distance, c.downsample, c.minimum), c.n)
            << c.distance << " / " << c.downsample << " min " << c.minimum;
    }
    EXPECT_EQ(JumpFlood::FloodSteps(1), (std::vector<int>{2, 1}));
    EXPECT_EQ(JumpFlood::FloodSteps(4), (std::vector<int>{16, 8, 4, 2, 1}));
    EXPECT_EQ(JumpFlood::FloodSteps(3), (std::vector<int>{8, 4, 2, 1}));
    EXPECT_EQ(JumpFlood::FloodSteps(11).front(), 2048);
    EXPECT_EQ(JumpFlood::FloodSize(nullptr, 101, 51, 2), Vec2i(51, 26));
    EXPECT_EQ(JumpFlood::ClampDownsample(0), 1);
    EXPECT_EQ(JumpFlood::ClampDownsample(9), 4);
}

TEST(DistanceFieldBlurRender, ProgramsCarryTheKernelsNumbers) {
    Neon3DGaussianBlurRender neon(false);
    BevelGaussianBlurRender bevel(false);
    Quick3DGaussianBlurRender quick;
    Quick3DGaussianBlur2Render quick2;
    for (DistanceFieldBlurRender* blur :
         std::vector<DistanceFieldBlurRender*>{&neon, &bevel, &quick, &quick2}) {
        // Fresh: radius 4 and sigma 2, which size 2 does not change; 2.5 gives 3 and radius 8.
        blur->setBlurScale(2.0f);
        EXPECT_EQ(blur->kernel().sampleRadius, 4);
        blur->setBlurScale(2.5f);
        EXPECT_EQ(blur->kernel().sampleRadius, 8);
        blur->setBlurScale(1.0f);
        EXPECT_EQ(blur->kernel().sampleRadius, 4);
        const std::string fragment = blur->fragmentSource();
        const std::string vertex = blur->vertexSource();
        for (const char* number : {"0.398943", "0.295963", "0.00456569"}) {
            EXPECT_NE(fragment.find(number), std::string::npos) << number << "\n" << fragment;
        }
        for (const char* number : {"1.18243", "3.02931"}) {
            EXPECT_NE(vertex.find(number), std::string::npos) << number << "\n" << vertex;
        }
        // Size 8: nine pairs, seven through varyings and two per fragment.
        blur->setBlurScale(8.0f);
        EXPECT_EQ(blur->kernel().sampleRadius, 18);
        EXPECT_NE(blur->vertexSource().find("blurCoordinates[15]"), std::string::npos);
        EXPECT_NE(blur->fragmentSource().find("singlStepOffset"), std::string::npos);
        // Below half a pixel: a copy; sizes above the cut keep a bounded radius.
        blur->setBlurScale(0.4f);
        EXPECT_EQ(blur->kernel().sampleRadius, 0);
        blur->setBlurScale(150.0f);
        EXPECT_EQ(blur->kernel().sampleRadius, GaussianBlurKernel::kLargeSampleRadius);
    }
}

class DistanceFieldTest : public GLTest {};

// A disc of radius 32 (64 px across) at the centre of 96 x 96, flooded at full size with the
// distance limit 1 so that the field reads in pixels: outside (outer) and inside (inner) within
// 1 px of the analytic distance |p - c| - 32 (resp. 32 - |p - c|), 0 on the seeds' side; the same
// for the picture stored upside down. Then the same disc at downsample 2 in flood pixels.
TEST_F(DistanceFieldTest, FloodOfADiscFollowsTheAnalyticDistance) {
    constexpr int kSide = 96;
    constexpr double kRadius = 32.0;
    GLTestTree tree(kSide, kSide);
    tree.beginFrame();
    auto inside = [&](double x, double y, double scale) {
        return std::hypot(x - kSide / (2.0 * scale), y - kSide / (2.0 * scale)) - kRadius / scale;
    };
    const struct {
        DistanceField::Type type;
        bool upsideDown;
        int downsample;
    } cases[] = {{DistanceField::kOuter, false, 1},
                 {DistanceField::kInner, true, 1},
                 {DistanceField::kOuter, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " upside down " << c.upsideDown
                                        << " downsample " << c.downsample);
        DistanceField field(&tree);
        auto picture = MakePicture(
            kSide, kSide,
            [&](int x, int y) {
                const bool in = inside(x + 0.5, y + 0.5, 1.0) <= 0.0;
                return in ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 0};
            },
            c.upsideDown);
        const int n = JumpFlood::CalculateJFAIteration(64, c.downsample);
        ASSERT_TRUE(RunDraw(tree, 1, 1, [&] {
                        return field.draw(picture, Vec2T<float>(kSide, kSide), c.downsample, n,
                                          c.type, static_cast<float>(c.downsample), 0.0f);
                    }).drawn);
        const int side = kSide / c.downsample;
        ASSERT_EQ(field.floodSize(), Vec2i(side, side));
        const std::vector<float> values = ReadFloats(*field.readTexture());
        int worst = 0;
        double worstError = 0.0;
        for (int row = 0; row < side; ++row) {
            for (int x = 0; x < side; ++x) {
                // Rows stored bottom first; the picture's y counts from the top.
                const double y = side - row - 0.5;
                double expected = inside(x + 0.5, y, c.downsample);
                expected = c.type == DistanceField::kOuter ? std::max(expected, 0.0)
                                                           : std::max(-expected, 0.0);
                const float got = values[(static_cast<size_t>(row) * side + x) * 4];
                const double error = std::abs(got - expected);
                if (error > worstError) {
                    worstError = error;
                    worst = row * side + x;
                }
            }
        }
        EXPECT_LE(worstError, 1.0) << "at " << worst % side << ", row " << worst / side;
        EXPECT_FLOAT_EQ(values[3], 1.0f);
    }
}

// Without a seed no pixel finds one: every pixel keeps the far mark, so the field reads far
// beyond any real distance (half floats top out near 65504). Smoothing keeps it so.
TEST_F(DistanceFieldTest, NoSeedLeavesEveryPixelFarAway) {
    GLTestTree tree(32, 32);
    tree.beginFrame();
    DistanceField field(&tree);
    ASSERT_TRUE(RunDraw(tree, 1, 1, [&] {
                    return field.draw(MakePatch(32, 32, {0, 0, 0, 0}), Vec2T<float>(32, 32), 1, 5,
                                      DistanceField::kOuter, 1.0f, 3.0f);
                }).drawn);
    const std::vector<float> values = ReadFloats(*field.readTexture());
    for (size_t i = 0; i < values.size(); i += 4) {
        ASSERT_GT(values[i], 30000.0f) << i / 4;
    }
}

// The bevel variant on a texture whose red is 1 at one texel and whose alpha is 1 in the left
// half: red and green read alpha times the 2D blur of the red (weights w0, and the merged pair),
// blue 1.
TEST_F(DistanceFieldTest, BevelBlurWeightsRedByTheCentreAlpha) {
    GLTestTree tree(16, 16);
    tree.beginFrame();
    // Linear sampling, which the merged pairs need.
    auto input = MakePicture(
        16, 16,
        [](int x, int y) {
            return Rgba8{static_cast<uint8_t>(x == 7 && y == 7 ? 255 : 0), 0, 0,
                         static_cast<uint8_t>(x < 8 ? 255 : 0)};
        },
        false, true);
    BevelGaussianBlurRender blur(false);
    blur.setBlurScale(1.0f);
    const std::vector<float> w = blur.kernel().weights();
    const DrawnPicture out =
        RunDraw(tree, 16, 16, [&] { return blur.draw(&tree, Vec2i(16, 16), input, 1.0f); });
    ASSERT_TRUE(out.drawn);
    const struct {
        int x, y;
        double red;
    } cases[] = {{7, 7, w[0] * w[0]}, {6, 7, w[1] * w[0]}, {6, 6, w[1] * w[1]},
                 {8, 7, 0.0},         {5, 7, w[2] * w[0]}, {0, 0, 0.0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(PixelNear(out.at(c.x, c.y), ToRgba8(c.red, c.red, 1.0, c.x < 8 ? 1.0 : 0.0), 2))
            << c.x << "," << c.y << " " << ToString(out.at(c.x, c.y));
    }
}

// The bevel's height map of a 32 x 16 rectangle in 48 x 32 (straight-out distances, which the
// flood finds exactly): height smoothstep(start, 1, pow(d / end, gamma)) in red and green, blue 1,
// alpha the coverage past the edge clip times the picture's alpha; transparent pixels height 0
// and alpha 0.
TEST_F(DistanceFieldTest, BevelHeightMapOfARectangle) {
    const struct {
        float gamma, startClip, edgeClip, feather;
        uint8_t alpha;
        bool upsideDown;
    } cases[] = {{1.0f, 0.0f, 0.0f, 0.0f, 255, false}, {0.5f, 0.25f, 0.2f, 0.5f, 128, true}};
    auto smooth = [](double a, double b, double x) {
        if (b <= a) return x < a ? 0.0 : 1.0;
        const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " upside down " << c.upsideDown);
        GLTestTree tree(48, 32);
        BevelDistanceField field(&tree);
        auto inside = [](int x, int y) { return x >= 8 && x < 40 && y >= 8 && y < 24; };
        auto picture = MakePicture(
            48, 32,
            [&](int x, int y) {
                return inside(x, y) ? Rgba8{255, 0, 0, c.alpha} : Rgba8{0, 0, 0, 0};
            },
            c.upsideDown);
        ASSERT_TRUE(RunDraw(tree, 1, 1, [&] {
                        return field.draw(picture, Vec2T<float>(48, 32), 1,
                                          JumpFlood::CalculateJFAIteration(8, 1), 8.0f, 0.0f,
                                          c.gamma, c.startClip, c.edgeClip, c.feather);
                    }).drawn);
        const std::vector<float> values = ReadFloats(*field.readTexture());
        for (auto [x, y] : {std::pair{0, 0},
                            {7, 12},
                            {8, 12},
                            {9, 9},
                            {10, 12},
                            {12, 12},
                            {20, 15},
                            {20, 16},
                            {39, 23},
                            {30, 20},
                            {44, 30}}) {
            const double d = inside(x, y) ? std::min({x - 7, 40 - x, y - 7, 24 - y}) : 0;
            const double height = smooth(c.startClip, 1.0, std::pow(d / 8.0, c.gamma));
            const double alpha =
                smooth(c.edgeClip, c.edgeClip + (1 - c.edgeClip) * c.feather, height) *
                (inside(x, y) ? c.alpha / 255.0 : 0.0);
            const size_t i = (static_cast<size_t>(31 - y) * 48 + x) * 4;
            EXPECT_NEAR(values[i], height, 0.01) << x << "," << y;
            EXPECT_NEAR(values[i + 1], height, 0.01) << x << "," << y;
            EXPECT_FLOAT_EQ(values[i + 2], 1.0f);
            EXPECT_NEAR(values[i + 3], alpha, 0.01) << x << "," << y;
        }
    }
}

// The signed field of an opaque disc of radius 20 (colour 200, 100, 50) in 64 x 64 at full size
// with limit 64 (r times 64 in pixels; the flood then reaches 64 px in 6 levels): |p - c| - 20
// within 1 px, negative inside; outside, g, b and a hold the disc's colour. The same for the
// picture stored upside down, which every pass reads through its flip. The flood runs at least 3
// levels.
TEST_F(DistanceFieldTest, SignedFieldOfADisc) {
    EXPECT_EQ(Neon3DDistanceField::CalculateJFAIteration(2, 1), 3);
    EXPECT_EQ(Neon3DDistanceField::CalculateJFAIteration(2049, 2), 11);
    EXPECT_EQ(Neon3DDistanceField::CalculateJFAIteration(2049, 3), 10);
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        GLTestTree tree(64, 64);
        Neon3DDistanceField field(&tree);
        auto radius = [](double x, double y) { return std::hypot(x - 32.0, y - 32.0); };
        auto picture = MakePicture(
            64, 64,
            [&](int x, int y) {
                return radius(x + 0.5, y + 0.5) <= 20.0 ? Rgba8{200, 100, 50, 255}
                                                        : Rgba8{0, 0, 0, 0};
            },
            upsideDown);
        ASSERT_TRUE(RunDraw(tree, 1, 1, [&] {
                        return field.draw(picture, Vec2T<float>(64, 64), 1, 64.0f, 0.0f);
                    }).drawn);
        EXPECT_EQ(field.iterations(), 6);
        const std::vector<float> values = ReadFloats(*field.readTexture());
        for (auto [x, y] : {std::pair{32, 32},
                            {32, 20},
                            {20, 32},
                            {45, 45},
                            {51, 32},
                            {53, 32},
                            {60, 5},
                            {0, 0},
                            {10, 40},
                            {32, 63}}) {
            const size_t i = (static_cast<size_t>(63 - y) * 64 + x) * 4;
            const double expected = radius(x + 0.5, y + 0.5) - 20.0;
            EXPECT_NEAR(values[i] * 64.0, expected, 1.0) << x << "," << y;
            if (expected > 1.0) {
                EXPECT_NEAR(values[i + 1], 200 / 255.0, 0.01) << x << "," << y;
                EXPECT_NEAR(values[i + 2], 100 / 255.0, 0.01);
                EXPECT_NEAR(values[i + 3], 50 / 255.0, 0.01);
            }
        }
    }
}
