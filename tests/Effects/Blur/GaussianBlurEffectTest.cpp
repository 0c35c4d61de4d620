// The Gaussian blur effect and its kernel: the sample radius each blur size gives (above size 60
// never less than size 60's, so a bigger blur never blurs less), the tap weights and merged pairs,
// creation under every name it answers for, and pixels against a Gaussian computed here on the CPU
// at resolution ratios 1 and 0.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Effects/Blur/GaussianBlurKernel.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectTestSupport.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

TEST(GaussianBlurKernel, SampleRadiusByBlurSize) {
    const struct {
        float size;
        int64_t radius;
    } cases[] = {{1, 4},    {2, 6},    {3, 8},    {5, 12},   {6, 14},   {7, 16},    {10, 22},
                 {20, 36},  {30, 46},  {50, 60},  {60, 62},  {61, 62},  {80, 62},   {100, 62},
                 {102, 62}, {103, 62}, {500, 62}, {0.4f, 0}, {0.5f, 4}, {7.6f, 18}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        GaussianBlurKernel kernel;
        kernel.setFromPixel(c.size);
        EXPECT_EQ(kernel.sampleRadius, c.radius);
        EXPECT_EQ(kernel.sigma, std::round(c.size));
        EXPECT_EQ(kernel.sampleRadius % 2, 0);
    }
}

TEST(GaussianBlurKernel, WeightsAndMergedPairs) {
    const struct {
        const char* name;
        bool fresh;
        std::vector<float> weights;
        std::vector<float> pairWeights;
        std::vector<float> pairOffsets;
    } cases[] = {
        {"size 1",
         false,
         {0.398943f, 0.241971f, 0.0539911f, 0.00443186f, 0.000133831f},
         {0.295963f, 0.00456569f},
         {1.18243f, 3.02931f}},
        {"fresh: radius 4, sigma 2",
         true,
         {0.204164f, 0.180174f, 0.123832f, 0.0662822f, 0.0276306f},
         {0.304005f, 0.0939128f},
         {1.40733f, 3.29421f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GaussianBlurKernel kernel;
        if (!c.fresh) kernel.setFromPixel(1.0f);
        const std::vector<float> w = kernel.weights();
        ASSERT_EQ(w.size(), c.weights.size());
        for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.weights[i], 2e-6) << i;
        std::vector<float> pairWeights;
        std::vector<float> pairOffsets;
        GaussianBlurKernel::mergePairs(w, pairWeights, pairOffsets);
        ASSERT_EQ(pairWeights.size(), c.pairWeights.size());
        for (size_t k = 0; k < pairWeights.size(); ++k) {
            EXPECT_NEAR(pairWeights[k], c.pairWeights[k], 2e-6) << k;
            EXPECT_NEAR(pairOffsets[k], c.pairOffsets[k], 2e-5) << k;
        }
    }
    // Size 6 samples its 7 pairs through varyings; size 7 computes its eighth per fragment.
    GaussianBlurKernel six;
    six.setFromPixel(6.0f);
    EXPECT_EQ(six.pairCount(), 7);
    EXPECT_EQ(six.varyingPairCount(), 7);
    GaussianBlurKernel seven;
    seven.setFromPixel(7.0f);
    EXPECT_EQ(seven.pairCount(), 8);
    EXPECT_EQ(seven.varyingPairCount(), 7);
    EXPECT_EQ(GaussianBlurKernel::literal(1.40733f, 4), "1.407");
    EXPECT_EQ(GaussianBlurKernel::literal(2.0f, 4), "2.0");
}

// Sizes beyond kLargestSize (finite or not) blur as that size, so every weight and offset stays
// finite and the generated programs of every finish hold numbers only; a size that is not a
// number blurs as 0. A literal of a value that is not a number, or beyond the float range,
// reads as a number.
TEST(GaussianBlurKernel, HugeSizesKeepEveryNumberFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float size;
        float sigma;
    } cases[] = {
        {1e19f, GaussianBlurKernel::kLargestSize},   {1e30f, GaussianBlurKernel::kLargestSize},
        {3.4e38f, GaussianBlurKernel::kLargestSize}, {inf, GaussianBlurKernel::kLargestSize},
        {-1e30f, -GaussianBlurKernel::kLargestSize}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        GaussianBlurKernel kernel;
        kernel.setFromPixel(c.size);
        EXPECT_EQ(kernel.sigma, c.sigma);
        EXPECT_EQ(GaussianBlurKernel::roundSize(c.size), c.sigma);
        const std::vector<float> w = kernel.weights();
        double total = w[0];
        for (size_t i = 1; i < w.size(); ++i) total += 2.0 * w[i];
        EXPECT_NEAR(total, 1.0, 1e-5);
        std::vector<float> pairWeights;
        std::vector<float> pairOffsets;
        GaussianBlurKernel::mergePairs(w, pairWeights, pairOffsets);
        for (size_t k = 0; k < pairWeights.size(); ++k) {
            EXPECT_TRUE(std::isfinite(pairWeights[k]) && std::isfinite(pairOffsets[k])) << k;
        }
        for (bool threshold : {false, true}) {
            GaussianBlurRender render(threshold);
            render.setBlurScale(c.size);
            const std::string text = render.getVertexFunction() + render.getFragmentFunction();
            EXPECT_EQ(text.find("nan"), std::string::npos);
            EXPECT_EQ(text.find("inf"), std::string::npos);
        }
    }
    EXPECT_EQ(GaussianBlurKernel::literal(std::nanf(""), 6), "0.0");
    EXPECT_EQ(GaussianBlurKernel::literal(inf, 6), "1e+38");
    EXPECT_EQ(GaussianBlurKernel::literal(-inf, 4), "-1e+38");
    EXPECT_EQ(GaussianBlurKernel::literal(3.4e38f, 4), "1e+38");
}

namespace {

class GaussianBlurEffectTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mTree = std::make_unique<GLTestTree>(64, 4);
    }
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }

    // Draws the effect into a fresh w x h texture pushed as the current destination.
    std::vector<Rgba8> drawInto(GaussianBlurEffect& effect, const std::shared_ptr<GLTexture>& input,
                                int w, int h) {
        auto target = MakeTargetTexture(w, h);
        auto destination = std::make_shared<GLRenderDestination>(target);
        mTree->mSettings->mFrameBufferManager->pushDestination(destination);
        mTree->beginFrame();
        EXPECT_TRUE(effect.draw(input, TimeUnit()));
        mTree->mSettings->mFrameBufferManager->popDestination();
        return ReadTexture(*target);
    }

    std::unique_ptr<GLTestTree> mTree;
};

// A w x h picture, left half red and right half blue, sampled linearly as the tree's textures are.
std::shared_ptr<GLTexture> halfRedHalfBlue(int w, int h) {
    std::vector<Rgba8> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels.push_back(x < w / 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255});
        }
    }
    std::shared_ptr<GLTexture> texture = MakeSharedTexture(w, h, pixels);
    OpenGLSuite* gl = Driver::GL();
    gl->glBindTexture(GL_TEXTURE_2D, texture->id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The share of red at column x of a w wide row whose left half is red, after a Gaussian of sigma
// truncated at radius taps, normalised, with the edge columns repeated outside the row.
double redShare(int x, int w, double sigma, int radius) {
    double total = 0.0;
    double red = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        const double weight = std::exp(-(i * i) / (2.0 * sigma * sigma));
        const int column = std::min(std::max(x + i, 0), w - 1);
        total += weight;
        if (column < w / 2) red += weight;
    }
    return red / total;
}

}  // namespace

TEST_F(GaussianBlurEffectTest, EveryNameMakesTheOneBlurAndReachesBlurScale) {
    for (const char* name : {"ZE_Gaussian_Blur", "ADBE Fast Blur", "ADBE Box Blur2",
                             "ADBE Gaussian Blur 2", "ADBE Gaussian Blur"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(name, mTree.get()));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(typeid(*effect), typeid(GaussianBlurEffect));
        EXPECT_EQ(effect->matchName(), "ZE_Gaussian_Blur");
        const std::shared_ptr<KeyframeStream> stream =
            effect->streamGroup()->getKeyframeStreamByMatchName(std::string(name) + "-0001");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream,
                  effect->streamGroup()->getKeyframeStreamByMatchName("ZE_Gaussian_Blur-0001"));
    }
}

TEST_F(GaussianBlurEffectTest, BlurrinessOfAnAfterEffectsBlurSetsSigmaAndRadius) {
    std::unique_ptr<RenderEffect> made(
        RenderEffectManager::createEffect("ADBE Gaussian Blur 2", mTree.get()));
    auto* effect = dynamic_cast<GaussianBlurEffect*>(made.get());
    ASSERT_NE(effect, nullptr);
    // A fresh effect holds the initial kernel until a frame reads a size.
    EXPECT_EQ(effect->sampleRadius(), 4);
    EXPECT_EQ(effect->sigma(), 2.0f);
    effect->streamGroup()
        ->getKeyframeStreamByMatchName("ADBE Gaussian Blur 2-0001")
        ->setDefaultValue(PropertyValue(10.0, PropertyValue::kNumber));
    effect->prepareForFrame(TimeUnit());
    EXPECT_EQ(effect->matchName(), "ZE_Gaussian_Blur");
    EXPECT_EQ(effect->sigma(), 10.0f);
    EXPECT_EQ(effect->sampleRadius(), 22);

    std::unique_ptr<RenderEffect> clone(RenderEffectManager::cloneEffect(effect, mTree.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(typeid(*clone), typeid(GaussianBlurEffect));
    auto* copy = static_cast<GaussianBlurEffect*>(clone.get());
    EXPECT_EQ(copy->sigma(), 10.0f);
    EXPECT_EQ(copy->sampleRadius(), 22);
    // The copy's alias reaches its own stream, which kept the value.
    const std::shared_ptr<KeyframeStream> copied =
        copy->streamGroup()->getKeyframeStreamByMatchName("ADBE Gaussian Blur 2-0001");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, effect->streamGroup()->getKeyframeStreamByMatchName("ZE_Gaussian_Blur-0001"));
    copy->setBlurScale(3.0f);
    copy->prepareForFrame(TimeUnit());
    EXPECT_EQ(copy->sampleRadius(), 8);
    effect->prepareForFrame(TimeUnit());
    EXPECT_EQ(effect->sampleRadius(), 22);
}

TEST_F(GaussianBlurEffectTest, PixelsFollowTheGaussianAtEachResolutionRatio) {
    // The effect is 64 x 4 template pixels; at ratio 0.5 it draws 32 x 2 with half the sigma.
    const struct {
        float ratio;
        int width;
        int height;
        double sigma;
        int radius;
    } cases[] = {{1.0f, 64, 4, 10.0, 22}, {0.5f, 32, 2, 5.0, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        mTree->mRenderSettings->setResolutionRatio(c.ratio);
        GaussianBlurEffect effect(mTree.get());
        effect.setBlurScale(10.0f);
        const std::vector<Rgba8> out =
            drawInto(effect, halfRedHalfBlue(c.width, c.height), c.width, c.height);
        EXPECT_EQ(effect.sigma(), c.sigma);
        EXPECT_EQ(effect.sampleRadius(), c.radius);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const double red = redShare(x, c.width, c.sigma, c.radius);
                const Rgba8 expected = ToRgba8(red, 0.0, 1.0 - red, 1.0);
                EXPECT_TRUE(PixelNear(out[static_cast<size_t>(y * c.width + x)], expected, 2))
                    << x << "," << y;
            }
        }
    }
}

// 8 x 8 blocks in diagonal stripes of opaque, half-transparent (alpha 128) and transparent white:
// every pixel is the alpha-weighted Gaussian of its neighbours (sigma 5, radius 12, edges
// repeated), its colour within 2 steps down to the faintest pixels that show one, as no sum is
// rounded to a byte before the division by alpha.
TEST_F(GaussianBlurEffectTest, FaintPixelsKeepTheAverageColour) {
    constexpr int w = 48;
    constexpr int h = 40;
    constexpr int radius = 12;
    const auto blocks = [](int x, int y) {
        const int stripe = (x / 8 + y / 8) % 3;
        if (stripe == 0) return Rgba8{230, 60, 20, 255};
        return stripe == 1 ? Rgba8{20, 121, 213, 128} : Rgba8{255, 255, 255, 0};
    };
    mTree = std::make_unique<GLTestTree>(w, h);
    GaussianBlurEffect effect(mTree.get());
    effect.setBlurScale(5.0f);
    const std::vector<Rgba8> rows = drawInto(effect, MakePicture(w, h, blocks, false, true), w, h);
    std::vector<double> taps;
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        taps.push_back(std::exp(-(i * i) / 50.0));
        total += taps.back();
    }
    for (double& tap : taps) tap /= total;
    // Premultiplied sums down the columns, then along the rows.
    std::vector<std::array<double, 4>> down(w * h);
    std::vector<std::array<double, 4>> across(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int i = -radius; i <= radius; ++i) {
                const Rgba8 p = blocks(x, std::clamp(y + i, 0, h - 1));
                const double a = p[3] / 255.0;
                for (int k = 0; k < 3; ++k)
                    down[y * w + x][k] += taps[i + radius] * a * p[k] / 255.0;
                down[y * w + x][3] += taps[i + radius] * a;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int i = -radius; i <= radius; ++i) {
                for (int k = 0; k < 4; ++k) {
                    across[y * w + x][k] +=
                        taps[i + radius] * down[y * w + std::clamp(x + i, 0, w - 1)][k];
                }
            }
            const std::array<double, 4>& sum = across[y * w + x];
            const Rgba8 expected =
                ToRgba8(sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3]);
            // The target is read bottom row first.
            const Rgba8& got = rows[static_cast<size_t>((h - 1 - y) * w + x)];
            EXPECT_NEAR(got[3], expected[3], 2) << x << "," << y;
            if (sum[3] * 255.0 < 2.0) continue;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], expected[k], 2) << x << "," << y << " got " << ToString(got);
            }
        }
    }
}

TEST(GaussianBlurEffectTemplate, BlursTheFrameOfAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Gaussian_Blur",
                                           R"([{"m":"ZE_Gaussian_Blur-0001","g":0,"t":5,"v":4}])"));
}
