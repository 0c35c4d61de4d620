// Pixels of the stylize effects against values worked out from their formulas: halftone dots,
// toy bricks, the GameBoy and eight-bit screens, the money filter's empty threshold, the still
// glitch and mosaic cells, dissolves and transitions; and the values that leave no grid or name
// no program, which keep the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Effects/Stylize/GameScreenEffect.h"
#include "Render/Effects/Stylize/HalfTone.h"
#include "Render/Effects/Stylize/Lego.h"
#include "Render/Effects/Stylize/MoneyFilter.h"
#include "Render/Effects/Stylize/MosaicShaderManager.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class StylizePixelTest : public GLTest {
protected:
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    // A fresh tree of w x h and the named effect on it.
    std::unique_ptr<RenderEffect> make(const char* name, int w, int h) {
        mTree = std::make_unique<GLTestTree>(w, h);
        return std::unique_ptr<RenderEffect>(RenderEffectManager::createEffect(name, mTree.get()));
    }
    static void set(RenderEffect& effect, const std::string& key, double value) {
        std::shared_ptr<KeyframeStream> stream =
            effect.streamGroup()->getKeyframeStreamByMatchName(key);
        ASSERT_NE(stream, nullptr) << key;
        stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
    }
    std::unique_ptr<GLTestTree> mTree;
};

double smoothstep(double e0, double e1, double x) {
    const double t = std::min(std::max((x - e0) / (e1 - e0), 0.0), 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

TEST_F(StylizePixelTest, HalfToneGreyGivesDotsOfAQuarterCellAtCellCentres) {
    // Grey 0.5, cells of 25: weight 0.5 of the largest radius 0.6 x 25, so radius 7.5 around
    // (12.5, 12.5) and its neighbours, a one-pixel soft edge; transparent outside.
    auto effect = make("ZE_Half_Tone", 50, 50);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Half_Tone-0006", 1.0);
    DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(50, 50, {128, 128, 128, 255}), 50, 50);
    ASSERT_TRUE(out.drawn);
    const double radius = (1.0 - 128.0 / 255.0) * 15.0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            const double dx = std::fmod(x + 0.5, 25.0) - 12.5;
            const double dy = std::fmod(y + 0.5, 25.0) - 12.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double alpha = 1.0 - smoothstep(radius - 0.5, radius + 0.5, d);
            EXPECT_TRUE(PixelNear(out.at(x, y), ToRgba8(0, 0, 0, alpha), 1)) << x << "," << y;
        }
    }
}

TEST_F(StylizePixelTest, HalfToneAffectTypesOutOfRangeAreHeldToTheNearestKind) {
    // A blue picture: by luminance it is dark, so a dot covers each cell centre; by its blue
    // channel it is light, so no dot (transparent background). Values below 1 read luminance,
    // values above 4 the blue channel, each with one log line.
    const struct {
        double value;
        int index;
        bool dot;
        bool logged;
    } cases[] = {{-3, 0, true, true},  {0, 0, true, true},  {1, 0, true, false},
                 {4, 3, false, false}, {5, 3, false, true}, {99, 3, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto effect = make("ZE_Half_Tone", 50, 50);
        ASSERT_NE(effect, nullptr);
        set(*effect, "ZE_Half_Tone-0006", 1.0);
        set(*effect, "ZE_Half_Tone-0007", c.value);
        testing::internal::CaptureStdout();
        DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(50, 50, {0, 0, 255, 255}), 50, 50);
        RunEffect(*mTree, *effect, MakePatch(50, 50, {0, 0, 255, 255}), 50, 50);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(out.drawn);
        EXPECT_EQ(dynamic_cast<HalfTone&>(*effect).affectType(), c.index);
        const size_t first = log.find("Affect Type");
        EXPECT_EQ(first != std::string::npos, c.logged) << log;
        if (c.logged) {
            EXPECT_EQ(first, log.rfind("Affect Type")) << log;
        }
        const Rgba8 centre = c.dot ? Rgba8{0, 0, 0, 255} : Rgba8{0, 0, 0, 0};
        for (int cell : {12, 37}) EXPECT_TRUE(PixelNear(out.at(cell, cell), centre, 1)) << cell;
    }
}

TEST_F(StylizePixelTest, LegoKeepsTheColourAtBrickCentresAndDarkensTheRightEdge) {
    // Bricks of 20 on 60 x 60: at a brick's centre the shading is neutral; the last column of
    // a brick's lower half lies in the right band, 0.5 mixed 30 % toward 0.3, so 0.88 x input.
    auto effect = make("ZE_Lego", 60, 60);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Lego-0001", 20.0);
    const Rgba8 in{153, 102, 51, 255};
    DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(60, 60, in), 60, 60);
    ASSERT_TRUE(out.drawn);
    const Rgba8 edge = ToRgba8(0.88 * in[0] / 255.0, 0.88 * in[1] / 255.0, 0.88 * in[2] / 255.0, 1);
    for (int by = 0; by < 3; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            EXPECT_TRUE(PixelNear(out.at(bx * 20 + 10, by * 20 + 10), in, 1)) << bx << "," << by;
            for (int y = by * 20 + 10; y < by * 20 + 20; ++y) {
                EXPECT_TRUE(PixelNear(out.at(bx * 20 + 19, y), edge, 1)) << bx << "," << y;
            }
        }
    }
}

TEST_F(StylizePixelTest, GameScreensOnFlatPictures) {
    // GameBoy, cells of 8 on black 128 x 64: the darkest green everywhere except the one cell
    // whose dither entry is 255 (row 7 of the table, column 8; column 0 lies outside the
    // screen), which reaches the next green. Eight-bit, cells of 5 from the bottom left on
    // white: the bottom-left cell's dither is negative (three quarters), the cell above's is
    // positive (white); other cells are not checked.
    struct Region {
        int x0, y0, x1, y1;
        Rgba8 colour;
    };
    const struct {
        const char* name;
        double type;
        double pixelSize;
        int w, h;
        Rgba8 input;
        Region regions[2];
        bool everywhere;
        Rgba8 elsewhere;
    } cases[] = {
        {"GameBoy",
         1,
         8,
         128,
         64,
         {0, 0, 0, 255},
         {{64, 56, 71, 63, {52, 104, 86, 255}}, {64, 56, 71, 63, {52, 104, 86, 255}}},
         true,
         {8, 24, 32, 255}},
        {"EightBit",
         3,
         5,
         32,
         32,
         {255, 255, 255, 255},
         {{0, 27, 4, 31, {191, 191, 191, 255}}, {0, 22, 4, 26, {255, 255, 255, 255}}},
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = make("ZE_Game_Screen", c.w, c.h);
        ASSERT_NE(effect, nullptr);
        set(*effect, "ZE_Game_Screen-0002", c.type);
        set(*effect, "ZE_Game_Screen-0003", c.pixelSize);
        DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(c.w, c.h, c.input), c.w, c.h);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const Rgba8* expected = c.everywhere ? &c.elsewhere : nullptr;
                for (const Region& r : c.regions) {
                    if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) expected = &r.colour;
                }
                if (expected != nullptr) {
                    EXPECT_TRUE(PixelNear(out.at(x, y), *expected, 1)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(StylizePixelTest, MoneyFilterWithThresholdZeroIsWhiteTimesAlpha) {
    auto effect = make("ZE_Money_Filter", 16, 8);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Money_Filter-0003", 0.0);
    auto pixel = [](int x, int y) {
        return Rgba8{static_cast<uint8_t>(16 * x), static_cast<uint8_t>(30 * y), 90,
                     static_cast<uint8_t>(255 - 15 * x)};
    };
    DrawnPicture out = RunEffect(*mTree, *effect, MakePicture(16, 8, pixel), 16, 8);
    ASSERT_TRUE(out.drawn);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_TRUE(PixelNear(out.at(x, y), {255, 255, 255, pixel(x, y)[3]}, 1))
                << x << "," << y;
        }
    }
}

TEST_F(StylizePixelTest, SizesThatLeaveNoGridKeepTheInput) {
    const struct {
        const char* name;
        const char* key;
        double value;
    } cases[] = {
        {"ZE_Lego", "ZE_Lego-0001", 0},
        {"ZE_Half_Tone", "ZE_Half_Tone-0001", 0},
        {"ZE_Game_Screen", "ZE_Game_Screen-0003", -2},
        {"ZE_Money_Filter", "ZE_Money_Filter-0001", 0},
        {"ZE_Super_Glitch", "ZE_Super_Glitch-0001", 3},
        {"ZE_Super_Glitch", "ZE_Super_Glitch-0001", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = make(c.name, 8, 8);
        ASSERT_NE(effect, nullptr);
        set(*effect, c.key, c.value);
        DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(8, 8, {255, 0, 0, 255}), 8, 8);
        EXPECT_FALSE(out.drawn);
        EXPECT_TRUE(PixelNear(out.at(3, 3), {0, 0, 0, 0}, 0));
    }
}

TEST_F(StylizePixelTest, StillWaveGlitchSquaresEachChannel) {
    // Speed 0: the bands have height 0, so every pixel reads itself with no split; each channel
    // is premultiplied, multiplied by itself times alpha and by 1.5, then divided by the
    // alpha 1.5 a: c^2 a, alpha min(1.5 a, 1). Grey 0.5 gives 64.
    auto effect = make("ZE_Super_Glitch", 16, 8);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Super_Glitch-0001", 2.0);
    set(*effect, "ZE_Super_Glitch-0002", 0.0);
    auto pixel = [](int x, int y) {
        if (x == 0 && y == 0) return Rgba8{128, 128, 128, 255};
        return Rgba8{static_cast<uint8_t>(16 * x), static_cast<uint8_t>(255 - 30 * y), 200,
                     static_cast<uint8_t>(255 - 12 * x)};
    };
    DrawnPicture out = RunEffect(*mTree, *effect, MakePicture(16, 8, pixel), 16, 8, 3.0);
    ASSERT_TRUE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(0, 0), {64, 64, 64, 255}, 1));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Rgba8 in = pixel(x, y);
            const double a = in[3] / 255.0;
            auto square = [&](int i) { return (in[i] / 255.0) * (in[i] / 255.0) * a; };
            const Rgba8 expected = ToRgba8(square(0), square(1), square(2), std::min(1.5 * a, 1.0));
            EXPECT_TRUE(PixelNear(out.at(x, y), expected, 1)) << x << "," << y;
        }
    }
}

TEST_F(StylizePixelTest, MosaicCellsDissolvesAndTransitions) {
    // A 40 x 30 picture of flat 10 x 10 blocks: cells of 10 from the bottom left take their
    // block's colour, so the mosaic is the input; what a dissolve or transition hides shows
    // transparency (Use Alpha 1) or the picture (Use Alpha 0).
    auto block = [](int x, int y) {
        const int bx = x / 10;
        const int by = y / 10;
        return Rgba8{static_cast<uint8_t>(60 * bx), static_cast<uint8_t>(100 * by),
                     static_cast<uint8_t>(200 - 40 * bx), 255};
    };
    const struct {
        const char* name;
        std::vector<std::pair<const char*, double>> values;
        bool hidden;
    } cases[] = {
        {"cells", {}, false},
        {"triangles", {{"ZE_Super_Mosaic-0001", 2}, {"ZE_Super_Mosaic-0002", 40}}, false},
        {"no shape", {{"ZE_Super_Mosaic-0001", 4}}, true},
        {"dissolve all", {{"ZE_Super_Mosaic-0007", 100}}, true},
        {"dissolve all, picture kept",
         {{"ZE_Super_Mosaic-0007", 100}, {"ZE_Super_Mosaic-0015", 0}},
         false},
        {"linear sweep done", {{"ZE_Super_Mosaic-0010", 100}}, true},
        {"linear sweep done at 90 degrees",
         {{"ZE_Super_Mosaic-0010", 100}, {"ZE_Super_Mosaic-0012", 90}},
         true},
        {"radial in done", {{"ZE_Super_Mosaic-0009", 2}, {"ZE_Super_Mosaic-0010", 100}}, true},
        {"radial out done", {{"ZE_Super_Mosaic-0009", 3}, {"ZE_Super_Mosaic-0010", 100}}, true},
        {"feathered radial out done",
         {{"ZE_Super_Mosaic-0009", 3}, {"ZE_Super_Mosaic-0010", 100}, {"ZE_Super_Mosaic-1010", 5}},
         true},
        {"no transition", {{"ZE_Super_Mosaic-0009", 7}, {"ZE_Super_Mosaic-0010", 100}}, false},
        {"no size levels", {{"ZE_Super_Mosaic-0004", 0}, {"ZE_Super_Mosaic-0005", 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = make("ZE_Super_Mosaic", 40, 30);
        ASSERT_NE(effect, nullptr);
        const bool triangles = std::string(c.name) == "triangles";
        for (const auto& [key, value] : c.values) set(*effect, key, value);
        auto picture = [&](int x, int y) { return triangles ? block(0, 0) : block(x, y); };
        DrawnPicture out = RunEffect(*mTree, *effect, MakePicture(40, 30, picture), 40, 30);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const Rgba8 expected = c.hidden ? Rgba8{0, 0, 0, 0} : picture(x, y);
                EXPECT_TRUE(PixelNear(out.at(x, y), expected, 1)) << x << "," << y;
            }
        }
    }
}

TEST(MosaicShaderManager, ProgramTextFollowsTheKey) {
    const struct {
        MosaicRenderParam key;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {{1, 1, false},
         {"return a * linearTransition(centre);", "q - o + 0.5 * b", "base = mix(base"},
         {"0.675", "dissolveFeather /"}},
        {{2, 3, true},
         {"return a * radialOutTransition(centre);", "0.675 * b.x", "dissolveFeather /"},
         {"q - o + 0.5 * b"}},
        {{1, 2, false}, {"return a * radialInTransition(centre);"}, {"dissolveFeather /"}},
        {{5, 7, false}, {"return a * 1.0;"}, {"cellSpace(", "base = mix(base", "CELL_STEP"}},
    };
    for (const auto& c : cases) {
        const std::string text = MosaicShaderManager::FragmentSource(c.key);
        SCOPED_TRACE(text);
        for (const char* s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s;
        for (const char* s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s;
        EXPECT_NE(text.find("void main()"), std::string::npos);
    }
}

TEST(MosaicShaderManager, EachKeyIsBuiltOnceAndKeptUntilPurged) {
    MosaicShaderManager cache;
    const std::shared_ptr<GLShader> hard = cache.getShader({1, 1, false});
    const std::shared_ptr<GLShader> feathered = cache.getShader({1, 1, true});
    ASSERT_NE(hard, nullptr);
    EXPECT_NE(hard, feathered);
    EXPECT_EQ(cache.getShader({1, 1, false}), hard);
    EXPECT_EQ(cache.getShader({1, 1, true}), feathered);
    EXPECT_EQ(cache.size(), 2u);
    cache.purgeAllShaders();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_NE(cache.getShader({1, 1, false}), hard);
}
