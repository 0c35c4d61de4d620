// Pixels of the blurs on OpenGL ES 2 and 3 against CPU formulas written here: the shared
// Gaussian (plain, threshold and the Gaussian blur effect's finish), the box blur, the bilateral
// blur, and what the fast, directional and radial blurs keep of bands and uniform pictures.
// Inputs are semi-transparent and given upright and upside down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Render/Effects/Blur/BilateralBlurEffect.h"
#include "Render/Effects/Blur/CCRadialBlur.h"
#include "Render/Effects/Blur/DirectionalBlurEffect.h"
#include "Render/Effects/Blur/FastBlur.h"
#include "Render/Effects/Blur/FastBlurLowQuality.h"
#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

using Pixel = std::function<Rgba8(int, int)>;

class BlurPixelTest : public GLTest {
protected:
    void SetUp() override { GLTest::SetUp(); }
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    GLTestTree& tree(int w, int h) {
        mTree = std::make_unique<GLTestTree>(w, h);
        return *mTree;
    }
    std::unique_ptr<GLTestTree> mTree;
};

void setNumber(RenderEffect& effect, const std::string& key, double value) {
    effect.streamGroup()->getKeyframeStreamByMatchName(key)->setDefaultValue(
        PropertyValue(value, PropertyValue::kNumber));
}

// Draws the renderer into a fresh w x h target and reads it back, top row first.
DrawnPicture drawRender(GLTestTree& tree, GaussianBlurRender& render,
                        const std::shared_ptr<GLTexture>& input, int w, int h, float threshold) {
    DrawnPicture picture;
    picture.width = w;
    picture.height = h;
    std::shared_ptr<GLTexture> target = MakeTargetTexture(w, h);
    tree.mSettings->mFrameBufferManager->pushDestination(
        std::make_shared<GLRenderDestination>(target));
    tree.beginFrame();
    picture.drawn = render.draw(&tree, Vec2i(w, h), input, threshold);
    tree.mSettings->mFrameBufferManager->popDestination();
    const std::vector<Rgba8> rows = ReadTexture(*target);
    for (int y = h - 1; y >= 0; --y) {
        picture.pixels.insert(picture.pixels.end(), rows.begin() + y * w,
                              rows.begin() + (y + 1) * w);
    }
    return picture;
}

// Normalised Gaussian taps -radius..radius of sigma.
std::vector<double> gaussianTaps(double sigma, int radius) {
    std::vector<double> taps;
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        taps.push_back(std::exp(-(i * i) / (2.0 * sigma * sigma)));
        total += taps.back();
    }
    for (double& tap : taps) tap /= total;
    return taps;
}

std::array<double, 4> channels(const Rgba8& p) {
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// Top rows: red opaque left, blue half-transparent right; bottom rows the other way round.
Rgba8 halves(int x, int y, int w, int h) {
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 blue{0, 0, 255, 128};
    const bool left = x < w / 2;
    return (y < h / 2) == left ? red : blue;
}

}  // namespace

// Size 1 (sigma 1, radius 4) on 64 x 16: rows 0 and 15 lie more than the radius from the middle,
// so each is its own row blurred across. The plain renderer sums texels as stored and keeps
// the input's orientation; the premultiplying one multiplies colour by alpha first; the
// threshold one drops the blue (luma 0.114 under the 0.2 cut of threshold 0.8); the effect's
// finish comes out upright and divides the colour by the blurred alpha.
TEST_F(BlurPixelTest, GaussianFollowsTheKernelForEachFinish) {
    enum Kind { kPlain, kPremultiplying, kThreshold, kEffect };
    const struct {
        Kind kind;
        bool upsideDown;
    } cases[] = {{kPlain, false},     {kPlain, true},   {kPremultiplying, false},
                 {kThreshold, false}, {kEffect, false}, {kEffect, true}};
    constexpr int w = 64;
    constexpr int h = 16;
    const std::vector<double> taps = gaussianTaps(1.0, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " upside down " << c.upsideDown);
        GLTestTree& t = tree(w, h);
        const auto input = MakePicture(
            w, h, [](int x, int y) { return halves(x, y, w, h); }, c.upsideDown, true);
        DrawnPicture out;
        if (c.kind == kEffect) {
            GaussianBlurEffect effect(&t);
            effect.setBlurScale(1.0f);
            out = RunEffect(t, effect, input, w, h);
        } else {
            GaussianBlurRender render(c.kind == kThreshold);
            render.setBlurScale(1.0f);
            render.setPremultiplied(c.kind != kPremultiplying);
            out = drawRender(t, render, input, w, h, 0.8f);
        }
        ASSERT_TRUE(out.drawn);
        // Only the effect turns an upside-down input upright.
        const bool flipped = c.upsideDown && c.kind != kEffect;
        for (int y : {0, h - 1}) {
            const int source = flipped ? h - 1 - y : y;
            for (int x = 0; x < w; ++x) {
                std::array<double, 4> sum{};
                for (int i = -4; i <= 4; ++i) {
                    std::array<double, 4> p =
                        channels(halves(std::clamp(x + i, 0, w - 1), source, w, h));
                    if (c.kind == kPremultiplying) {
                        for (int k = 0; k < 3; ++k) p[k] *= p[3];
                    }
                    if (c.kind == kThreshold && 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] < 0.2) {
                        p = {0, 0, 0, 0};
                    }
                    for (int k = 0; k < 4; ++k) sum[k] += taps[i + 4] * p[k];
                }
                if (c.kind == kEffect && sum[3] > 0.0) {
                    for (int k = 0; k < 3; ++k) sum[k] /= sum[3];
                }
                EXPECT_TRUE(PixelNear(out.at(x, y), ToRgba8(sum[0], sum[1], sum[2], sum[3]), 2))
                    << x << "," << y;
            }
        }
    }
}

// The box blur: a vertical then a horizontal mean of 2N + 1 texels a step apart (edges
// repeated), rgb only; the alpha is the pixel's own.
TEST_F(BlurPixelTest, LowQualityBlurAveragesABoxOfColourAndKeepsAlpha) {
    constexpr int w = 12;
    constexpr int h = 10;
    const Pixel pattern = [](int x, int y) {
        return Rgba8{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 25),
                     static_cast<uint8_t>((x * y * 7) % 256),
                     static_cast<uint8_t>(x % 2 == 0 ? 255 : 128)};
    };
    const struct {
        unsigned step;
        unsigned count;
        bool upsideDown;
    } cases[] = {{1, 2, false}, {2, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " x " << c.count);
        GLTestTree& t = tree(w, h);
        FastBlurLowQuality effect(&t);
        effect.setBlurStepCount(c.count);
        effect.setBlurStep(c.step);
        const DrawnPicture out =
            RunEffect(t, effect, MakePicture(w, h, pattern, c.upsideDown), w, h);
        ASSERT_TRUE(out.drawn);
        const int n = static_cast<int>(c.count);
        const int s = static_cast<int>(c.step);
        auto column = [&](int x, int y, int k) {
            double v = 0.0;
            for (int j = -n; j <= n; ++j) v += pattern(x, std::clamp(y + j * s, 0, h - 1))[k];
            return std::round(v / (2 * n + 1));
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double rgb[3];
                for (int k = 0; k < 3; ++k) {
                    double v = 0.0;
                    for (int i = -n; i <= n; ++i)
                        v += column(std::clamp(x + i * s, 0, w - 1), y, k);
                    rgb[k] = v / (2 * n + 1) / 255.0;
                }
                EXPECT_TRUE(PixelNear(out.at(x, y),
                                      ToRgba8(rgb[0], rgb[1], rgb[2], pattern(x, y)[3] / 255.0), 1))
                    << x << "," << y;
            }
        }
    }
    GLTestTree& t = tree(4, 4);
    FastBlurLowQuality off(&t);
    off.setBlurSize(0);
    EXPECT_FALSE(RunEffect(t, off, MakePatch(4, 4, {9, 9, 9, 255}), 4, 4).drawn);
}

// Blur Scale 5: a 5 x 5 window weighted by exp(-d^2 / 200) in space and exp(-50 |dc|^2) in
// colour; the alpha is the centre's. Blur Scale 0.5 copies.
TEST_F(BlurPixelTest, BilateralBlurWeighsNeighboursBySpaceAndColour) {
    constexpr int w = 10;
    constexpr int h = 8;
    const Pixel pattern = [](int x, int y) {
        const uint8_t base = x < 5 ? 60 : 190;
        return Rgba8{static_cast<uint8_t>(base + y * 3), static_cast<uint8_t>(base - x),
                     static_cast<uint8_t>(100 + x * 5), static_cast<uint8_t>(y < 4 ? 255 : 140)};
    };
    for (bool upsideDown : {false, true}) {
        for (float scale : {5.0f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << scale << " upside down " << upsideDown);
            GLTestTree& t = tree(w, h);
            BilateralBlurEffect effect(&t);
            effect.setBlurScale(scale);
            const DrawnPicture out =
                RunEffect(t, effect, MakePicture(w, h, pattern, upsideDown), w, h);
            ASSERT_TRUE(out.drawn);
            const int half = scale >= 1.0f ? (static_cast<int>(scale) - 1) / 2 : 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::array<double, 4> centre = channels(pattern(x, y));
                    double sum[3] = {0, 0, 0};
                    double z = 0.0;
                    for (int i = -half; i <= half; ++i) {
                        for (int j = -half; j <= half; ++j) {
                            const std::array<double, 4> cc = channels(
                                pattern(std::clamp(x + i, 0, w - 1), std::clamp(y + j, 0, h - 1)));
                            double d2 = 0.0;
                            for (int k = 0; k < 3; ++k)
                                d2 += (cc[k] - centre[k]) * (cc[k] - centre[k]);
                            const double f =
                                std::exp(-(i * i + j * j) / 200.0) * std::exp(-50.0 * d2);
                            z += f;
                            for (int k = 0; k < 3; ++k) sum[k] += f * cc[k];
                        }
                    }
                    EXPECT_TRUE(PixelNear(
                        out.at(x, y), ToRgba8(sum[0] / z, sum[1] / z, sum[2] / z, centre[3]), 1))
                        << x << "," << y;
                }
            }
        }
    }
}

// Blurs of bands keep each band's colour where the blur stays inside it: the fast blur at
// strength 2 (far from the middle) and 1, the directional blur smearing along the rows and the
// radial blur with amount 0. The band on top stays on top for an upside-down input.
TEST_F(BlurPixelTest, BlursKeepBandsUprightAndTheirAlpha) {
    const Rgba8 top{200, 100, 50, 255};
    const Rgba8 bottom{50, 100, 200, 128};
    constexpr int w = 64;
    constexpr int h = 96;
    const Pixel bands = [&](int, int y) { return y < h / 2 ? top : bottom; };
    enum Kind { kFastStrength2, kFastStrength1, kDirectional, kRadial };
    for (Kind kind : {kFastStrength2, kFastStrength1, kDirectional, kRadial}) {
        for (bool upsideDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind << " upside down " << upsideDown);
            GLTestTree& t = tree(w, h);
            std::unique_ptr<RenderEffect> effect;
            if (kind == kFastStrength2 || kind == kFastStrength1) {
                auto fast = std::make_unique<FastBlur>(&t);
                fast->setBlurStrength(kind == kFastStrength2 ? 2 : 1);
                fast->setBlurRadius(4.0f);
                effect = std::move(fast);
            } else if (kind == kDirectional) {
                effect = std::make_unique<DirectionalBlurEffect>(&t);
                setNumber(*effect, "ADBE Motion Blur-0001", 90.0);
                setNumber(*effect, "ADBE Motion Blur-0002", 10.0);
            } else {
                effect = std::make_unique<CCRadialBlur>(&t);
                setNumber(*effect, "CC Radial Blur-0001", 1.0);
            }
            const DrawnPicture out =
                RunEffect(t, *effect, MakePicture(w, h, bands, upsideDown), w, h);
            ASSERT_TRUE(out.drawn);
            // Rows the blur cannot reach across the middle; columns its smear keeps inside.
            for (int y : {0, 10, h - 11, h - 1}) {
                for (int x = 8; x < w - 8; x += 5) {
                    EXPECT_TRUE(PixelNear(out.at(x, y), bands(x, y), 1)) << x << "," << y;
                }
            }
        }
    }
}

// The radial blur with amount 0 is the identity for every type, pixel by pixel.
TEST_F(BlurPixelTest, RadialBlurOfAmountZeroIsTheIdentity) {
    constexpr int w = 16;
    constexpr int h = 12;
    const Pixel pattern = [](int x, int y) {
        return Rgba8{static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 20), 90,
                     static_cast<uint8_t>(x < 8 ? 255 : 100)};
    };
    for (int type : {1, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(type);
        GLTestTree& t = tree(w, h);
        CCRadialBlur effect(&t);
        setNumber(effect, "CC Radial Blur-0001", type);
        effect.streamGroup()
            ->getKeyframeStreamByMatchName("CC Radial Blur-0004")
            ->setDefaultValue(PropertyValue(Vec2T<float>(3.0f, 4.0f), true));
        const DrawnPicture out =
            RunEffect(t, effect, MakePicture(w, h, pattern, type % 2 == 0), w, h);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                EXPECT_TRUE(PixelNear(out.at(x, y), pattern(x, y), 1)) << x << "," << y;
            }
        }
    }
}

// Values with no blur draw nothing, so the layer keeps its picture: a directional blur of length
// 1 or less (0 and negative included), a radial blur of an unknown type, a fast blur of amount 0
// or below. A radial quality of 0 and a fast blur strength below 1 work as 1, and an amount of
// 2000 at strength 1 still fills the whole output (a uniform picture stays uniform).
TEST_F(BlurPixelTest, OutOfRangeValuesPassOrAreClamped) {
    const Rgba8 grey{120, 130, 140, 160};
    const struct {
        const char* what;
        std::function<std::unique_ptr<RenderEffect>(GLTestTree&)> make;
        bool drawn;
    } cases[] = {
        {"directional length 1",
         [](GLTestTree& t) {
             auto e = std::make_unique<DirectionalBlurEffect>(&t);
             setNumber(*e, "ADBE Motion Blur-0002", 1.0);
             return e;
         },
         false},
        {"directional length 0",
         [](GLTestTree& t) {
             auto e = std::make_unique<DirectionalBlurEffect>(&t);
             setNumber(*e, "ADBE Motion Blur-0002", 0.0);
             return e;
         },
         false},
        {"directional length -3",
         [](GLTestTree& t) {
             auto e = std::make_unique<DirectionalBlurEffect>(&t);
             setNumber(*e, "ADBE Motion Blur-0002", -3.0);
             return e;
         },
         false},
        {"radial type 4",
         [](GLTestTree& t) {
             auto e = std::make_unique<CCRadialBlur>(&t);
             setNumber(*e, "CC Radial Blur-0001", 4.0);
             setNumber(*e, "CC Radial Blur-0002", 50.0);
             return e;
         },
         false},
        {"radial quality 0",
         [](GLTestTree& t) {
             auto e = std::make_unique<CCRadialBlur>(&t);
             setNumber(*e, "CC Radial Blur-0001", 1.0);
             setNumber(*e, "CC Radial Blur-0002", 50.0);
             setNumber(*e, "CC Radial Blur-0003", 0.0);
             return e;
         },
         true},
        {"fast amount 0",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlur>(&t);
             e->setBlurRadius(0.0f);
             return e;
         },
         false},
        {"fast amount -5",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlur>(&t);
             e->setBlurRadius(-5.0f);
             return e;
         },
         false},
        {"fast strength 0",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlur>(&t);
             e->setBlurStrength(0);
             return e;
         },
         true},
        {"fast amount 2000",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlur>(&t);
             e->setBlurRadius(2000.0f);
             return e;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GLTestTree& t = tree(32, 24);
        std::unique_ptr<RenderEffect> effect = c.make(t);
        const DrawnPicture out = RunEffect(t, *effect, MakePatch(32, 24, grey), 32, 24);
        EXPECT_EQ(out.drawn, c.drawn);
        if (!c.drawn) continue;
        for (int y : {0, 12, 23}) {
            for (int x : {0, 16, 31})
                EXPECT_TRUE(PixelNear(out.at(x, y), grey, 1)) << x << "," << y;
        }
    }
}
