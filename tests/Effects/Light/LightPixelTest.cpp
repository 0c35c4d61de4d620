// Pixels of the vignette, the channel shift and the glow on OpenGL ES 2 and 3, against formulas
// worked out here; inputs semi-transparent and upside down where the effect reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Render/Effects/Light/ChannelShift.h"
#include "Render/Effects/Light/GlowEffect.h"
#include "Render/Effects/Light/VignetteEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class LightPixelTest : public GLTest {
protected:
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

void set(RenderEffect& effect, const std::string& key, const PropertyValue& value) {
    effect.streamGroup()->getKeyframeStreamByMatchName(key)->setDefaultValue(value);
}

void setNumber(RenderEffect& effect, const std::string& key, double value) {
    set(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

// Grey 128 on 100 x 100, centre (50, 50), black, Start 30 and End 75: the pixel centre's distance
// d in texture units gives mix(grey, opaque black, smoothstep(0.3, 0.75, d)): (50, 50) 128,
// (0, 50) 77, (0, 0) 4. Start and End the wrong way round are taken in order; a half-transparent
// picture turns opaque toward the colour.
TEST_F(LightPixelTest, VignetteBlendsTowardItsColourWithTheDistance) {
    const struct {
        double start, end;
        uint8_t alpha;
        bool upsideDown;
    } cases[] = {{30, 75, 255, false}, {75, 30, 255, true}, {30, 75, 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "/" << c.end << " alpha " << int(c.alpha));
        GLTestTree& t = tree(100, 100);
        VignetteEffect effect(&t);
        set(effect, "ZE_Vignette-0001", PropertyValue(Vec2T<float>(50.0f, 50.0f), true));
        set(effect, "ZE_Vignette-0002", PropertyValue(ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f)));
        setNumber(effect, "ZE_Vignette-0003", c.start);
        setNumber(effect, "ZE_Vignette-0004", c.end);
        const Rgba8 grey{128, 128, 128, c.alpha};
        const DrawnPicture out =
            RunEffect(t, effect, MakePatch(100, 100, grey, c.upsideDown), 100, 100);
        ASSERT_TRUE(out.drawn);
        for (auto [x, y] : {std::pair{50, 50}, {0, 50}, {0, 0}, {99, 20}, {70, 93}}) {
            const double d = std::hypot((x + 0.5) / 100.0 - 0.5, (y + 0.5) / 100.0 - 0.5);
            const double p = smoothstep(0.3, 0.75, d);
            const double a = c.alpha / 255.0;
            EXPECT_TRUE(PixelNear(out.at(x, y),
                                  ToRgba8(128 / 255.0 * (1 - p), 128 / 255.0 * (1 - p),
                                          128 / 255.0 * (1 - p), a * (1 - p) + p),
                                  1))
                << x << "," << y;
        }
        if (c.alpha == 255) {
            EXPECT_TRUE(PixelNear(out.at(50, 50), {128, 128, 128, 255}, 1));
            EXPECT_TRUE(PixelNear(out.at(0, 50), {77, 77, 77, 255}, 1));
            EXPECT_TRUE(PixelNear(out.at(0, 0), {4, 4, 4, 255}, 1));
        }
    }
}

// A white column at x = 50 on black, Shift Distance 10 along x: with Channel Order 1 red reads 10
// pixels to the left (the column shows red at 60), blue 10 to the right (blue at 40), green in
// place; order 6 swaps red and blue. The picture is stored upside down in one case.
TEST_F(LightPixelTest, ChannelShiftMovesEachChannelByItsMultiple) {
    const struct {
        int order;
        int redAt, blueAt;
        bool upsideDown;
    } cases[] = {{1, 60, 40, false}, {6, 40, 60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        GLTestTree& t = tree(100, 8);
        ChannelShift effect(&t);
        setNumber(effect, "ZE_Channel_Shift-0001", c.order);
        setNumber(effect, "ZE_Channel_Shift-0003", 10.0);
        const DrawnPicture out =
            RunEffect(t, effect,
                      MakePicture(
                          100, 8,
                          [](int x, int) {
                              return x == 50 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
                          },
                          c.upsideDown),
                      100, 8);
        ASSERT_TRUE(out.drawn);
        for (int y : {0, 7}) {
            EXPECT_TRUE(PixelNear(out.at(c.redAt, y), {255, 0, 0, 255}, 1));
            EXPECT_TRUE(PixelNear(out.at(50, y), {0, 255, 0, 255}, 1));
            EXPECT_TRUE(PixelNear(out.at(c.blueAt, y), {0, 0, 255, 255}, 1));
            EXPECT_TRUE(PixelNear(out.at(55, y), {0, 0, 0, 255}, 1));
        }
    }
}

// Intensity 0 weighs every level 0: the glow adds nothing and every pixel, half-transparent ones
// included, comes out as it went in, whichever way up it is stored.
TEST_F(LightPixelTest, GlowOfIntensityZeroIsTheIdentity) {
    constexpr int w = 40;
    constexpr int h = 24;
    const auto pattern = [](int x, int y) {
        return Rgba8{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(255 - y * 8), 200,
                     static_cast<uint8_t>(y < 12 ? 255 : 120)};
    };
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        GLTestTree& t = tree(w, h);
        GlowEffect effect(&t);
        setNumber(effect, "ZE_Glow-0003", 0.0);
        const DrawnPicture out = RunEffect(t, effect, MakePicture(w, h, pattern, upsideDown), w, h);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3) {
                EXPECT_TRUE(PixelNear(out.at(x, y), pattern(x, y), 1)) << x << "," << y;
            }
        }
    }
}

// Add brightens a grey picture, Multiply darkens it; a glow switched from Add to Multiply draws
// the next frame as a glow made with Multiply does.
TEST_F(LightPixelTest, GlowFollowsItsBlendModeAtOnce) {
    GLTestTree& t = tree(32, 32);
    const auto grey = MakePatch(32, 32, {150, 150, 150, 255});
    GlowEffect switched(&t);
    setNumber(switched, "ZE_Glow-0001", 100.0);
    const Rgba8 added = RunEffect(t, switched, grey, 32, 32).at(16, 16);
    EXPECT_GT(added[0], 160);
    setNumber(switched, "ZE_Glow-0004", 1.0);
    const Rgba8 multiplied = RunEffect(t, switched, grey, 32, 32, 0.04).at(16, 16);
    EXPECT_LT(multiplied[0], 140);
    GlowEffect fresh(&t);
    setNumber(fresh, "ZE_Glow-0001", 100.0);
    setNumber(fresh, "ZE_Glow-0004", 1.0);
    EXPECT_TRUE(PixelNear(RunEffect(t, fresh, grey, 32, 32).at(16, 16), multiplied, 0));
}
