// Pixels of the pattern generator against its cell formulas worked out on the CPU: the ten
// built-in shapes, mirrored cells, the random and linear affects with their fade, magnification
// and offset, a content layer's picture stretched, mirrored and fitted; and the values that name
// no program, leave no cell size or break the program, which keep the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Render/Effects/Generate/SuperPattern.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectScene.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const char* const kName = SuperPattern::kMatchName;

std::string key(int number) {
    char text[32];
    std::snprintf(text, sizeof(text), "%s-%04d", kName, number);
    return text;
}

class SuperPatternPixelTest : public GLTest {
protected:
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<RenderEffect> make(int w, int h) {
        mTree = std::make_unique<GLTestTree>(w, h);
        return std::unique_ptr<RenderEffect>(RenderEffectManager::createEffect(kName, mTree.get()));
    }
    static void set(RenderEffect& effect, int number, double value) {
        std::shared_ptr<KeyframeStream> stream =
            effect.streamGroup()->getKeyframeStreamByMatchName(key(number));
        ASSERT_NE(stream, nullptr) << number;
        stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
    }
    static void setColour(RenderEffect& effect, double r, double g, double b) {
        effect.streamGroup()->getKeyframeStreamByMatchName(key(4))->setDefaultValue(
            PropertyValue(ColorT<float>(static_cast<float>(r), static_cast<float>(g),
                                        static_cast<float>(b), 1.0f)));
    }
    std::unique_ptr<GLTestTree> mTree;
};

double smoothstep(double e0, double e1, double x) {
    const double t = std::min(std::max((x - e0) / (e1 - e0), 0.0), 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A regular polygon of the given start angle, side angle and inradius.
double polygon(double px, double py, double turn, double sector, double radius, double e) {
    const double a = std::atan2(px, py) + turn;
    const double d = std::cos(std::floor(0.5 + a / sector) * sector - a) * std::hypot(px, py);
    return 1.0 - smoothstep(-e, 0.0, d - radius);
}

// The coverage of a built-in shape at (u, v) of its unit square, edge e wide.
double shapeAlpha(int type, double u, double v, double e) {
    const double px = 0.5 - u;
    const double py = 0.5 - v;
    const double len = std::hypot(px, py);
    const double h = std::sqrt(2.0) / 2.0;
    switch (type) {
        case 1:
            return 1.0 - smoothstep(0.5 - e, 0.5, len);
        case 2:
            return 1.0 - smoothstep(-e, 0.0, std::max(len - 0.5, -(len - 0.3)));
        case 3: {
            double sx = 1.0 - u * 2.0;
            double sy = 1.0 - v * 2.0;
            const double ss =
                1.0 + 0.47572011286185856 * std::sin(11.30958 + sy * 0.5) * 0.09071795328941251;
            sx *= (0.5 + ss * 0.5) * 0.6;
            sy *= (1.5 - ss * 0.5) * 0.6;
            sy = -0.1 - sy * 1.2 + std::fabs(sx) * (1.0 - std::fabs(sx));
            return smoothstep(-e, 0.0, 0.5 - std::hypot(sx, sy));
        }
        case 4: {
            const double x = h * (px - py);
            const double y = h * (px + py);
            const double r1 = std::max(std::fabs(x - 0.3), std::fabs(x + 0.3));
            const double r2 = std::max(std::fabs(y - 0.3), std::fabs(y + 0.3));
            const double r3 = std::max(std::fabs(x), std::fabs(y));
            return 1.0 - smoothstep(-e, 0.0, std::max(std::min(r1, r2), r3) - 0.4);
        }
        case 5:
            return polygon(px, py, M_PI / 3.0, 2.0 * M_PI / 3.0, 0.25, e);
        case 6: {
            const double dx = std::max(-u, u - 1.0);
            const double dy = std::max(-v, v - 1.0);
            const double l =
                std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(0.0, std::max(dx, dy));
            return 1.0 - smoothstep(-e, 0.0, l);
        }
        case 7:
            return polygon(px, py, M_PI / 6.0, M_PI / 3.0, 0.4, e);
        case 8:
            return polygon(px, py, M_PI / 8.0, M_PI / 4.0, 0.4, e);
        case 9: {
            const double x = -py;
            const double y = px;
            const double r1 = std::max(std::fabs(x), std::fabs(x - 0.4));
            const double r2 = std::max(std::fabs(y - 0.2), std::fabs(y + 0.2));
            const double r3 = std::max(std::fabs(x), std::fabs(y));
            return 1.0 - smoothstep(-e, 0.0, std::max(std::min(r1, r2), r3) - 0.3);
        }
        case 10: {
            const double x = (px - py) / std::sqrt(2.0);
            const double y = (px + py) / std::sqrt(2.0);
            const double r1 = std::max(std::fabs(x), std::fabs(y)) - 0.3;
            const double r2 = std::max(std::fabs(x - 0.3), std::fabs(y - 0.3)) - 0.3;
            return 1.0 - smoothstep(-e, 0.0, std::max(r1, -r2));
        }
        default:
            return 0.0;
    }
}

// One stretched, clipped grid of a shape on a canvas, as the cell formulas give it: each cell's
// affect (0 or 1) moves its content by offset, magnifies it by 1 + scale and fades it by fade.
struct Grid {
    int type;
    int columns;
    int rows;
    int mirror;
    double scale;
    double fade;
    double offsetX;
    std::function<double(double cx, double cy)> affect;
};

double expectedAlpha(const Grid& g, int w, int h, int x, int y) {
    const double cw = w / g.columns;
    const double ch = h / g.rows;
    const int c = static_cast<int>(x / cw);
    const int r = static_cast<int>(y / ch);
    const double ox = c * cw;
    const double oy = r * ch;
    const double cx = ox + cw / 2.0;
    const double cy = oy + ch / 2.0;
    const double a = g.affect(cx, cy);
    const double s = 1.0 + a * g.scale;
    double sx = (x + 0.5 - cx - a * g.offsetX) / s + cx;
    double sy = (y + 0.5 - cy) / s + cy;
    if ((g.mirror == 2 || g.mirror == 4) && c % 2 == 1) sx = ox + cw - (sx - ox);
    if (g.mirror >= 3 && r % 2 == 1) sy = oy + ch - (sy - oy);
    const double u = (sx - ox) / cw;
    const double v = (sy - oy) / ch;
    if (u < 0.0 || u >= 1.0 || v < 0.0 || v >= 1.0) return 0.0;
    return shapeAlpha(g.type, u, v, 1.0 / std::min(cw, ch) / s) * (1.0 - a * g.fade);
}

// The grid on a w x h canvas in colour (1, 0.5, 0.25) against the formulas, alpha within 1.
void expectGrid(RenderEffect& effect, GLTestTree& tree, const Grid& g, int w, int h) {
    DrawnPicture out = RunEffect(tree, effect, MakePatch(w, h, {0, 0, 255, 255}), w, h);
    ASSERT_TRUE(out.drawn);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 8; ++y) {
        for (int x = 0; x < w && wrong < 8; ++x) {
            const double alpha = expectedAlpha(g, w, h, x, y);
            const Rgba8 got = out.at(x, y);
            const bool near = std::abs(got[3] - alpha * 255.0) <= 1.0 &&
                              (alpha == 0.0 || PixelNear(got, ToRgba8(1.0, 0.5, 0.25, alpha), 1));
            if (!near) {
                ++wrong;
                ADD_FAILURE() << "type " << g.type << " at " << x << "," << y << ": alpha "
                              << int(got[3]) << " expected " << alpha * 255.0;
            }
        }
    }
}

double always(double, double) { return 1.0; }
double never(double, double) { return 0.0; }

}  // namespace

TEST_F(SuperPatternPixelTest, ShapesAndMirroredCellsFollowTheirFormulas) {
    // Random affect over a share of 0: no cell is affected, the shapes stand as they are.
    struct Case {
        int type;
        int columns;
        int rows;
        int mirror;
        int w;
        int h;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 32, 32},  {2, 1, 1, 1, 32, 32},  {3, 1, 1, 1, 32, 32}, {4, 1, 1, 1, 32, 32},
        {5, 1, 1, 1, 32, 32},  {6, 1, 1, 1, 32, 32},  {7, 1, 1, 1, 32, 32}, {8, 1, 1, 1, 32, 32},
        {9, 1, 1, 1, 32, 32},  {10, 1, 1, 1, 32, 32}, {5, 2, 2, 4, 64, 64}, {9, 2, 2, 2, 64, 64},
        {10, 2, 2, 3, 64, 48}, {10, 3, 2, 1, 48, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto effect = make(c.w, c.h);
        ASSERT_NE(effect, nullptr);
        set(*effect, 1, c.columns);
        set(*effect, 2, c.rows);
        set(*effect, 3, c.type);
        set(*effect, 6, 3);
        set(*effect, 8, c.mirror);
        setColour(*effect, 1.0, 0.5, 0.25);
        expectGrid(*effect, *mTree, {c.type, c.columns, c.rows, c.mirror, 0, 0, 0, never}, c.w,
                   c.h);
    }
}

TEST_F(SuperPatternPixelTest, AffectedCellsFadeGrowAndMove) {
    // Random affect: share 100 affects every cell, 0 none. The linear wipe at 0 degrees measures
    // a cell by its centre's x over the canvas width: with a share of 50 and no feather the
    // cells left of the middle are affected.
    struct Case {
        const char* what;
        int type;
        int affectMode;
        double range;
        double opacity;
        double scale;
        double offsetX;
        std::function<double(double, double)> affect;
    };
    const Case cases[] = {
        {"all faded", 6, 2, 100, 100, 0, 0, always},
        {"none faded", 6, 2, 0, 100, 0, 0, never},
        {"half faded", 6, 2, 100, 50, 0, 0, always},
        {"wipe", 6, 1, 50, 100, 0, 0, [](double cx, double) { return cx < 32.0 ? 1.0 : 0.0; }},
        {"doubled", 1, 2, 100, 0, 100, 0, always},
        {"moved", 6, 2, 100, 0, 0, 5, always},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto effect = make(64, 16);
        ASSERT_NE(effect, nullptr);
        set(*effect, 1, 4);
        set(*effect, 2, 1);
        set(*effect, 3, c.type);
        set(*effect, 6, 3);
        set(*effect, 10, c.affectMode);
        set(*effect, 12, c.range);
        set(*effect, 16, c.offsetX);
        set(*effect, 28, c.scale);
        set(*effect, 33, c.opacity);
        setColour(*effect, 1.0, 0.5, 0.25);
        expectGrid(*effect, *mTree,
                   {c.type, 4, 1, 1, c.scale / 100.0, c.opacity / 100.0, c.offsetX, c.affect}, 64,
                   16);
    }
}

TEST_F(SuperPatternPixelTest, ValuesWithoutProgramOrCellSizeKeepTheInput) {
    // Content Type and Mode outside their ranges (the stored 0 among them) name no program; 40
    // columns on 32 pixels leave cells under one pixel.
    const struct {
        int type;
        int mode;
        int columns;
    } cases[] = {{0, 3, 2}, {12, 3, 2}, {1, 0, 2}, {1, 5, 2}, {1, 3, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.mode);
        auto effect = make(32, 32);
        ASSERT_NE(effect, nullptr);
        set(*effect, 1, c.columns);
        set(*effect, 2, 1);
        set(*effect, 3, c.type);
        set(*effect, 6, c.mode);
        EXPECT_FALSE(RunEffect(*mTree, *effect, MakePatch(32, 32, {255, 0, 0, 255}), 32, 32).drawn);
    }
    // No columns: nothing to draw, the layer is cleared.
    auto effect = make(32, 32);
    set(*effect, 3, 1);
    set(*effect, 6, 3);
    DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(32, 32, {255, 0, 0, 255}), 32, 32);
    EXPECT_TRUE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(16, 16), {0, 0, 0, 0}, 0));
}

namespace {

// A pattern whose program does not compile.
class BrokenPattern : public SuperPattern {
public:
    using SuperPattern::SuperPattern;

protected:
    std::string programFragment(const ProgramKey&) const override {
        return "void main() { gl_FragColor = nonsense; }\n";
    }
};

}  // namespace

TEST_F(SuperPatternPixelTest, AProgramThatDoesNotBuildKeepsTheInput) {
    mTree = std::make_unique<GLTestTree>(16, 16);
    BrokenPattern effect(mTree.get());
    set(effect, 1, 1);
    set(effect, 2, 1);
    set(effect, 3, 1);
    set(effect, 6, 3);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_FALSE(RunEffect(*mTree, effect, MakePatch(16, 16, {255, 0, 0, 255}), 16, 16).drawn);
    }
}

TEST_F(SuperPatternPixelTest, ContentLayerPictureStretchedMirroredAndFitted) {
    // A 32 x 16 picture, red on its left half and blue on its right, in two 32 x 32 cells. It
    // lies under the pattern's layer, centred (x 16..47, y 8..23).
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 blue{0, 0, 255, 255};
    struct Case {
        int mode;
        int mirror;
        int x[4];
        Rgba8 expected[4];
    };
    const Case cases[] = {
        // Stretched, the second cell mirrored left to right.
        {3, 2, {4, 28, 36, 60}, {red, blue, blue, red}},
        // Fitted: 32 x 16 in the middle of the cell, transparent bands above and below (row 2).
        {1, 1, {4, 28, 36, 60}, {red, blue, red, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EffectScene scene(64, 32);
        RenderAVLayer* content =
            scene.addPicture(32, 16, [&](int x, int) { return x < 16 ? red : blue; });
        RenderAVLayer* layer = scene.addPicture(64, 32, [](int, int) {
            return Rgba8{0, 255, 0, 255};
        });
        RenderEffect* effect = scene.addEffect(layer, kName);
        ASSERT_NE(effect, nullptr);
        SetEffectValue(*effect, key(1), 2.0);
        SetEffectValue(*effect, key(2), 1.0);
        SetEffectValue(*effect, key(3), 11.0);
        SetEffectValue(*effect, key(5), PropertyValue(std::string(content->layerID())));
        SetEffectValue(*effect, key(6), static_cast<double>(c.mode));
        SetEffectValue(*effect, key(8), static_cast<double>(c.mirror));
        DrawnPicture out = scene.draw();
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(PixelNear(out.at(c.x[i], 16), c.expected[i], 1)) << c.x[i];
        }
        // Fitted, the band is clear (its colour channels are left as they are).
        if (c.mode == 1) {
            EXPECT_LE(out.at(4, 2)[3], 1);
        } else {
            EXPECT_TRUE(PixelNear(out.at(4, 2), red, 1));
        }
    }
}

TEST_F(SuperPatternPixelTest, ProgramOutlivesUnprepareAndCountsAreHeld) {
    auto effect = make(16, 16);
    auto* pattern = dynamic_cast<SuperPattern*>(effect.get());
    ASSERT_NE(pattern, nullptr);
    set(*effect, 1, 2);
    set(*effect, 2, 2);
    set(*effect, 3, 6);
    set(*effect, 6, 3);
    ASSERT_TRUE(RunEffect(*mTree, *effect, MakePatch(16, 16, {255, 0, 0, 255}), 16, 16).drawn);
    GLShader* program = pattern->program();
    ASSERT_NE(program, nullptr);
    effect->unprepare();
    EXPECT_EQ(pattern->program(), program);
    EXPECT_TRUE(RunEffect(*mTree, *effect, MakePatch(16, 16, {255, 0, 0, 255}), 16, 16).drawn);
    EXPECT_EQ(pattern->program(), program);
    // A new key drops the program; the next draw builds the new one.
    set(*effect, 3, 1);
    effect->prepareForFrame(TimeUnit());
    EXPECT_EQ(pattern->program(), nullptr);
    // Columns and rows beyond the cap are held to it.
    set(*effect, 1, 100000);
    set(*effect, 2, -3);
    effect->prepareForFrame(TimeUnit());
    EXPECT_EQ(pattern->gridValues().columns, SuperPattern::kMaxGridCount);
    EXPECT_EQ(pattern->gridValues().rows, 0);
}

TEST_F(SuperPatternPixelTest, AffectAngleBeyondTheFloatRangeDrawsTheUnturnedWipe) {
    // 4 x 3 circles in the Fit mode with the linear affect: an Affect Angle of +-1e308 is no
    // float; it is read as the default 0 and the wipe starts at the first corner, as at 0.
    DrawnPicture pictures[3];
    const double angles[3] = {0.0, 1e308, -1e308};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(angles[i]);
        auto effect = make(32, 24);
        ASSERT_NE(effect, nullptr);
        set(*effect, 1, 4);
        set(*effect, 2, 3);
        set(*effect, 3, 1);
        set(*effect, 6, 1);
        set(*effect, 10, 1);
        set(*effect, 11, angles[i]);
        set(*effect, 12, 50);
        set(*effect, 33, 100);
        setColour(*effect, 1.0, 0.5, 0.25);
        pictures[i] = RunEffect(*mTree, *effect, MakePatch(32, 24, {0, 0, 255, 255}), 32, 24);
        EXPECT_TRUE(pictures[i].drawn);
    }
    EXPECT_TRUE(PixelsNear(pictures[1].pixels, pictures[0].pixels, 0));
    EXPECT_TRUE(PixelsNear(pictures[2].pixels, pictures[0].pixels, 0));
}
