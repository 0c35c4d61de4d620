// Pixels of the blurs on OpenGL ES 2 and 3 against CPU formulas written here: the shared
// Gaussian (plain, threshold and the Gaussian blur effect's finish), the box blur, the bilateral
// blur, and what the fast, directional and radial blurs keep of bands and uniform pictures.
// Inputs are semi-transparent and given upright and upside down.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Effects/Blur/BilateralBlurEffect.h"
#include "Render/Effects/Blur/CCRadialBlur.h"
#include "Render/Effects/Blur/CameraBlur.h"
#include "Render/Effects/Blur/DirectionalBlurEffect.h"
#include "Render/Effects/Blur/FastBlur.h"
#include "Render/Effects/Blur/FastBlurLowQuality.h"
#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/EffectScene.h"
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
// finish premultiplies too, comes out upright and divides the colour by the blurred alpha.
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
                    if (c.kind == kPremultiplying || c.kind == kEffect) {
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
// repeated), each texel's colour weighted by its alpha; the alpha is the pixel's own. The
// alpha changes from column to column, so the horizontal mean weighs its texels differently.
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
                    double weight = 0.0;
                    for (int i = -n; i <= n; ++i) {
                        const int xi = std::clamp(x + i * s, 0, w - 1);
                        const double a = pattern(xi, y)[3] / 255.0;
                        v += column(xi, y, k) * a;
                        weight += a;
                    }
                    rgb[k] = v / weight / 255.0;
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

// Blur Scale 5: a 5 x 5 window weighted by exp(-d^2 / 200) in space, exp(-50 |dc|^2) in colour
// and each texel's alpha; the alpha is the centre's. Blur Scale 0.5 copies.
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
                                std::exp(-(i * i + j * j) / 200.0) * std::exp(-50.0 * d2) * cc[3];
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

// The directional blur smears the picture where it is. A 100 x 100 layer centred on a 200 x 200
// composition with a translucent dot at layer pixel (50, 50), smeared by 10 vertically or
// across: the smear's alpha centroid stays on composition pixel (100, 100).
TEST_F(BlurPixelTest, DirectionalBlurKeepsTheDotInPlace) {
    const Rgba8 dot{200, 120, 40, 200};
    for (double direction : {0.0, 90.0}) {
        SCOPED_TRACE(direction);
        EffectScene scene(200, 200);
        RenderAVLayer* layer = scene.addPicture(100, 100, [&](int x, int y) {
            return x == 50 && y == 50 ? dot : Rgba8{0, 0, 0, 0};
        });
        RenderEffect* blur = scene.addEffect(layer, "ADBE Motion Blur");
        ASSERT_NE(blur, nullptr);
        SetEffectValue(*blur, "ADBE Motion Blur-0001", direction);
        SetEffectValue(*blur, "ADBE Motion Blur-0002", 10.0);
        const DrawnPicture out = scene.draw();
        ASSERT_TRUE(out.drawn);
        double total = 0.0, sx = 0.0, sy = 0.0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const double a = out.at(x, y)[3];
                total += a;
                sx += a * x;
                sy += a * y;
            }
        }
        ASSERT_GT(total, 0.0);
        // Within the jitter of the smear's samples.
        EXPECT_NEAR(sx / total, 100.0, 0.75);
        EXPECT_NEAR(sy / total, 100.0, 0.75);
        EXPECT_GT(out.at(100, 100)[3], 0);
    }
}

// In the layer's chain the output is the grown texture (the picture plus the length on every
// side), larger than the composition's destination: the picture lands at the growth, unscaled.
// A translucent picture whose colour changes only across the smear (columns, smeared
// vertically) comes out as it went in wherever the smear stays inside it.
TEST_F(BlurPixelTest, DirectionalBlurKeepsThePictureUnscaledInItsGrownTexture) {
    constexpr int w = 320;
    constexpr int h = 240;
    constexpr int length = 12;
    const Pixel columns = [](int x, int) {
        return Rgba8{static_cast<uint8_t>(x * 255 / (w - 1)), 150, static_cast<uint8_t>(x % 7 * 30),
                     170};
    };
    EffectScene scene(100, 80);
    RenderAVLayer* layer = scene.addPicture(w, h, columns);
    RenderEffect* blur = scene.addEffect(layer, "ADBE Motion Blur");
    ASSERT_NE(blur, nullptr);
    SetEffectValue(*blur, "ADBE Motion Blur-0002", static_cast<double>(length));
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        const DrawnPicture out = scene.runChain(layer, MakePicture(w, h, columns, upsideDown));
        ASSERT_TRUE(out.drawn);
        ASSERT_EQ(out.width, w + 2 * length);
        ASSERT_EQ(out.height, h + 2 * length);
        for (int y : {length + 10, length + h / 2, length + h - 11}) {
            for (int x = 0; x < w; x += 7) {
                EXPECT_TRUE(PixelNear(out.at(x + length, y), columns(x, 0), 1))
                    << x << "," << y << " got " << ToString(out.at(x + length, y));
            }
            // Beside the picture nothing is smeared in.
            EXPECT_EQ(out.at(length / 2, y)[3], 0);
            EXPECT_EQ(out.at(w + length + length / 2, y)[3], 0);
        }
    }
}

// A hostile length grows the layer no further than the limits of every grown texture: each side
// within the largest texture, the area within kMaxGrownLayerPixels; the layer's final size
// follows.
TEST_F(BlurPixelTest, DirectionalBlurGrowthIsBounded) {
    const struct {
        Vec2i before;
        int growth;
    } cases[] = {
        {Vec2i(100, 100), 2846},  // (100 + 2 g)^2 <= 32 Mi
        {Vec2i(16000, 10), 192},  // the side: 16000 + 2 g <= 16384
        {Vec2i(6000, 6000), 0},   // already above the area
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.x << "x" << c.before.y);
        const int g = DirectionalBlurEffect::MaxGrowth(c.before, 1.0f);
        EXPECT_EQ(g, c.growth);
        const Vec2i grown(c.before.x + 2 * g, c.before.y + 2 * g);
        if (g > 0) {
            EXPECT_EQ(LayerGrowth::Clamp(grown, LayerGrowth::MaxSide(1.0f), kMaxGrownLayerPixels),
                      grown);
        }
        // One more pixel on each side would break a limit.
        const Vec2i over(grown.x + 2, grown.y + 2);
        EXPECT_NE(LayerGrowth::Clamp(over, LayerGrowth::MaxSide(1.0f), kMaxGrownLayerPixels), over);
    }
    EffectScene scene(100, 100);
    RenderAVLayer* layer = scene.addPicture(100, 100, [](int, int) { return Rgba8{9, 9, 9, 99}; });
    RenderEffect* blur = scene.addEffect(layer, "ADBE Motion Blur");
    ASSERT_NE(blur, nullptr);
    SetEffectValue(*blur, "ADBE Motion Blur-0002", 1e9);
    const TimeUnit time(0.0, 30.0);
    layer->prepareForFrame(time);
    blur->prepareForFrame(time);
    Mat4T<float> matrix;
    const LayerSizeExtendData record = layer->calculateFinalSize(time, matrix);
    EXPECT_EQ(record.size, Vec2i(100 + 2 * 2846, 100 + 2 * 2846));
    EXPECT_LE(static_cast<double>(record.size.x) * record.size.y, kMaxGrownLayerPixels);
}

namespace {

// Every blur of the picture straight from a layer, with values that blur it visibly.
std::vector<std::pair<const char*, std::function<std::unique_ptr<RenderEffect>(GLTestTree&)>>>
AveragingBlurs() {
    return {
        {"gaussian",
         [](GLTestTree& t) {
             auto e = std::make_unique<GaussianBlurEffect>(&t);
             e->setBlurScale(5.0f);
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"fast, strength 1",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlur>(&t);
             e->setBlurStrength(1);
             e->setBlurRadius(20.0f);
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"fast, strength 2",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlur>(&t);
             e->setBlurStrength(2);
             e->setBlurRadius(4.0f);
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"low quality",
         [](GLTestTree& t) {
             auto e = std::make_unique<FastBlurLowQuality>(&t);
             e->setBlurStepCount(3);
             e->setBlurStep(1);
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"bilateral",
         [](GLTestTree& t) {
             auto e = std::make_unique<BilateralBlurEffect>(&t);
             e->setBlurScale(5.0f);
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"directional",
         [](GLTestTree& t) {
             auto e = std::make_unique<DirectionalBlurEffect>(&t);
             setNumber(*e, "ADBE Motion Blur-0001", 60.0);
             setNumber(*e, "ADBE Motion Blur-0002", 9.0);
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"radial zoom",
         [](GLTestTree& t) {
             auto e = std::make_unique<CCRadialBlur>(&t);
             setNumber(*e, "CC Radial Blur-0001", 1.0);
             setNumber(*e, "CC Radial Blur-0002", 30.0);
             e->streamGroup()
                 ->getKeyframeStreamByMatchName("CC Radial Blur-0004")
                 ->setDefaultValue(PropertyValue(Vec2T<float>(5.0f, 7.0f), true));
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
        {"radial spin",
         [](GLTestTree& t) {
             auto e = std::make_unique<CCRadialBlur>(&t);
             setNumber(*e, "CC Radial Blur-0001", 6.0);
             setNumber(*e, "CC Radial Blur-0002", 20.0);
             e->streamGroup()
                 ->getKeyframeStreamByMatchName("CC Radial Blur-0004")
                 ->setDefaultValue(PropertyValue(Vec2T<float>(20.0f, 16.0f), true));
             return std::unique_ptr<RenderEffect>(std::move(e));
         }},
    };
}

// The blurs besides those above: the other radial types, each around a point off the middle, the
// fast blur at strength 3 and the lens blur.
std::vector<std::pair<std::string, std::function<std::unique_ptr<RenderEffect>(GLTestTree&)>>>
MoreBlurs() {
    std::vector<std::pair<std::string, std::function<std::unique_ptr<RenderEffect>(GLTestTree&)>>>
        blurs;
    for (int type : {CCRadialBlur::kZoomFading, CCRadialBlur::kZoomBothWays, CCRadialBlur::kSpin,
                     CCRadialBlur::kSpinFading}) {
        blurs.emplace_back("radial type " + std::to_string(type), [type](GLTestTree& t) {
            auto e = std::make_unique<CCRadialBlur>(&t);
            setNumber(*e, "CC Radial Blur-0001", type);
            setNumber(*e, "CC Radial Blur-0002", 40.0);
            e->streamGroup()
                ->getKeyframeStreamByMatchName("CC Radial Blur-0004")
                ->setDefaultValue(PropertyValue(Vec2T<float>(14.0f, 9.0f), true));
            return std::unique_ptr<RenderEffect>(std::move(e));
        });
    }
    blurs.emplace_back("fast, strength 3", [](GLTestTree& t) {
        auto e = std::make_unique<FastBlur>(&t);
        e->setBlurStrength(3);
        e->setBlurRadius(3.0f);
        return std::unique_ptr<RenderEffect>(std::move(e));
    });
    blurs.emplace_back("lens", [](GLTestTree& t) {
        auto e = std::make_unique<CameraBlur>(&t);
        setNumber(*e, "ZE_Camera_Blur-0002", 6.0);
        return std::unique_ptr<RenderEffect>(std::move(e));
    });
    return blurs;
}

}  // namespace

// Layer pictures hold straight colour, so every blur averages colour weighted by alpha. A
// uniform half-transparent picture keeps its colour to the last step through every blur (here in
// its middle, where the blurs that fade at the picture's border do not reach), for colours whose
// premultiplied values are no whole bytes. The lens blur draws only where half-float textures
// can be drawn into.
TEST_F(BlurPixelTest, BlursKeepAUniformTranslucentPicture) {
    constexpr int w = 40;
    constexpr int h = 32;
    auto blurs = MoreBlurs();
    for (auto& blur : AveragingBlurs()) blurs.emplace_back(blur.first, std::move(blur.second));
    for (const Rgba8 colour :
         {Rgba8{200, 100, 50, 128}, Rgba8{3, 131, 254, 128}, Rgba8{77, 181, 29, 128}}) {
        for (const auto& [name, make] : blurs) {
            for (bool upsideDown : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << name << " " << ToString(colour) << " upside down " << upsideDown);
                GLTestTree& t = tree(w, h);
                std::unique_ptr<RenderEffect> effect = make(t);
                const DrawnPicture out =
                    RunEffect(t, *effect, MakePatch(w, h, colour, upsideDown), w, h);
                if (name == "lens" && !t.mSettings->halfFloatRenderable()) {
                    EXPECT_FALSE(out.drawn);
                    continue;
                }
                ASSERT_TRUE(out.drawn);
                for (int y = 12; y < 20; y += 2) {
                    for (int x = 16; x < 24; x += 2) {
                        EXPECT_TRUE(PixelNear(out.at(x, y), colour, 1))
                            << x << "," << y << " got " << ToString(out.at(x, y));
                    }
                }
            }
        }
    }
}

// The lens blur sums rows in half floats. On a wide picture, at several strengths and qualities
// (quality is the scan step), a uniform half-transparent picture keeps its colour within one
// step on every pixel, borders included: the sums must not grow with the picture's width.
TEST_F(BlurPixelTest, LensBlurKeepsAWideUniformPicture) {
    constexpr int w = 240;
    constexpr int h = 12;
    const struct {
        int strength;
        int quality;
    } cases[] = {{10, 1}, {25, 1}, {64, 1}, {10, 2}, {40, 3}};
    for (const Rgba8 colour : {Rgba8{200, 100, 50, 128}, Rgba8{3, 131, 254, 128}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "strength " << c.strength << " quality " << c.quality
                                            << " " << ToString(colour));
            GLTestTree& t = tree(w, h);
            CameraBlur effect(&t);
            setNumber(effect, "ZE_Camera_Blur-0002", c.strength);
            setNumber(effect, "ZE_Camera_Blur-0003", c.quality);
            const DrawnPicture out = RunEffect(t, effect, MakePatch(w, h, colour), w, h);
            if (!t.mSettings->halfFloatRenderable()) {
                EXPECT_FALSE(out.drawn);
                continue;
            }
            ASSERT_TRUE(out.drawn);
            int off = 0;
            std::string first;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (PixelNear(out.at(x, y), colour, 1)) continue;
                    if (off++ == 0) {
                        first = std::to_string(x) + "," + std::to_string(y) + " got " +
                                ToString(out.at(x, y));
                    }
                }
            }
            EXPECT_EQ(off, 0) << "first " << first;
        }
    }
}

// An opaque picture whose colour ramps by 1/255 per column (red up, green down) across a wide
// picture: the lens blur's kernel is symmetric about each pixel, so its mean of a ramp is the
// pixel's own colour, and the ramp stays as it is (within one step) wherever the kernel lies
// inside the picture. The row sums run over many blocks, with runs that cross from one into the
// next.
TEST_F(BlurPixelTest, LensBlurKeepsAWideRamp) {
    constexpr int w = 240;
    constexpr int h = 8;
    const Pixel ramp = [](int x, int) {
        return Rgba8{static_cast<uint8_t>(x + 8), static_cast<uint8_t>(250 - x), 90, 255};
    };
    for (int strength : {10, 25}) {
        SCOPED_TRACE(testing::Message() << "strength " << strength);
        GLTestTree& t = tree(w, h);
        CameraBlur effect(&t);
        setNumber(effect, "ZE_Camera_Blur-0002", strength);
        setNumber(effect, "ZE_Camera_Blur-0003", 1.0);
        const DrawnPicture out = RunEffect(t, effect, MakePicture(w, h, ramp), w, h);
        if (!t.mSettings->halfFloatRenderable()) {
            EXPECT_FALSE(out.drawn);
            continue;
        }
        ASSERT_TRUE(out.drawn);
        int off = 0;
        std::string first;
        for (int y = 0; y < h; ++y) {
            for (int x = strength + 1; x < w - strength - 1; ++x) {
                if (PixelNear(out.at(x, y), ramp(x, y), 1)) continue;
                if (off++ == 0) {
                    first = std::to_string(x) + "," + std::to_string(y) + " got " +
                            ToString(out.at(x, y));
                }
            }
        }
        EXPECT_EQ(off, 0) << "first " << first;
    }
}

// An opaque square over transparency, whose transparent pixels hold black or white: the blurred
// edge is the square's colour at a lower alpha, neither darker nor brighter, wherever enough
// alpha is left to show a colour.
TEST_F(BlurPixelTest, BlursGiveAnOpaqueShapeNoFringe) {
    constexpr int w = 40;
    constexpr int h = 32;
    const Rgba8 colour{128, 128, 128, 255};
    for (const Rgba8 clear : {Rgba8{0, 0, 0, 0}, Rgba8{255, 255, 255, 0}}) {
        const Pixel square = [&](int x, int y) {
            return x >= 12 && x < 28 && y >= 8 && y < 24 ? colour : clear;
        };
        for (const auto& [name, make] : AveragingBlurs()) {
            SCOPED_TRACE(testing::Message() << name << " clear " << ToString(clear));
            GLTestTree& t = tree(w, h);
            std::unique_ptr<RenderEffect> effect = make(t);
            const DrawnPicture out =
                RunEffect(t, *effect, MakePicture(w, h, square, false, true), w, h);
            ASSERT_TRUE(out.drawn);
            const int edge = CheckFringeFree(out, colour);
            // The blur did soften the edge (the low-quality and bilateral blurs keep each pixel's
            // own alpha).
            if (std::string(name) != "low quality" && std::string(name) != "bilateral") {
                EXPECT_GT(edge, 0);
            }
        }
    }
}

// A picture of one colour whose alpha ramps from 0 to opaque across 32 columns (transparent
// pixels black): every alpha-weighted average of it is that colour, so the fast blur keeps it
// wherever the blurred alpha is 25/255 or more. Its shrunk and blurred pictures hold colour
// times alpha and are divided by alpha at the end: where the GL draws into half floats they
// keep every bit of it. On OpenGL ES 2 they are bytes, and the colour holds to 7/255 where the
// alpha is 64/255 or more.
TEST_F(BlurPixelTest, FastBlurKeepsTheColourOfASoftEdge) {
    constexpr int w = 64;
    constexpr int h = 24;
    const struct {
        unsigned strength;
        float amount;
    } cases[] = {{1, 20.0f}, {2, 6.0f}};
    for (const Rgba8 colour : {Rgba8{200, 100, 50, 255}, Rgba8{3, 131, 254, 255}}) {
        const Pixel ramp = [&](int x, int) {
            const int a = std::clamp((x - 16) * 255 / 32, 0, 255);
            return a == 0 ? Rgba8{0, 0, 0, 0}
                          : Rgba8{colour[0], colour[1], colour[2], static_cast<uint8_t>(a)};
        };
        for (const auto& c : cases) {
            for (bool upsideDown : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "strength " << c.strength << " amount " << c.amount << " "
                             << ToString(colour) << " upside down " << upsideDown);
                GLTestTree& t = tree(w, h);
                FastBlur effect(&t);
                effect.setBlurStrength(c.strength);
                effect.setBlurRadius(c.amount);
                const DrawnPicture out =
                    RunEffect(t, effect, MakePicture(w, h, ramp, upsideDown, true), w, h);
                ASSERT_TRUE(out.drawn);
                const bool precise = t.mSettings->halfFloatRenderable();
                int faint = 0;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const Rgba8 p = out.at(x, y);
                        if (p[3] < 25) continue;
                        if (p[3] < 64) ++faint;
                        if (!precise && p[3] < 64) continue;
                        EXPECT_TRUE(
                            PixelNear(Rgba8{p[0], p[1], p[2], colour[3]}, colour, precise ? 1 : 7))
                            << x << "," << y << " got " << ToString(p);
                    }
                }
                // The blur did make faint pixels out of the ramp's foot.
                EXPECT_GT(faint, 0);
            }
        }
    }
}
