// Neon strokes on OpenGL ES 3 (the distance field needs half-float targets) against the stroke
// formula evaluated here on a half-plane, whose distance field is exact: pixel column x >= 32 lies
// x - 31 pixels from the last opaque column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Effects/DistanceField/NeonEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void setNumber(RenderEffect& effect, int key, double value) {
    char name[32];
    std::snprintf(name, sizeof(name), "ZE_Neon-%04d", key);
    effect.streamGroup()->getKeyframeStreamByMatchName(name)->setDefaultValue(
        PropertyValue(value, PropertyValue::kNumber));
}

double smoothstep(double a, double b, double x) {
    if (b <= a) return x < a ? 0.0 : 1.0;
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

struct NeonCase {
    const char* name;
    double start, end, width, glow, glowOpacity, visibility;
    int strokes, direction, neonType, composite;
    bool upsideDown;
};

// The alpha of the strokes at d pixels from the outline (one opaque colour, no smoothing).
double StrokeAlpha(const NeonCase& c, double d) {
    const double end = c.end;
    const double start = std::min(c.start, end) / end;
    const double width = c.width / end;
    const double glow = c.glow / end;
    const double dist = d / end;
    double alpha = 0.0;
    for (int s = 0; s < c.strokes; ++s) {
        const double f = s / std::max(1.0, c.strokes - 1.0);
        const double v = c.direction == 1 ? f : 1.0 - f;
        const double visible = v <= c.visibility ? (c.visibility > 0 ? 1.0 : 0.0) : 0.0;
        const double d0 = start + (1.0 - start) * f;
        const double d1 = d0 + width;
        const double mid = (d0 + d1) / 2;
        const double g =
            dist >= mid ? 1.0 - smoothstep(d1, d1 + glow, dist) : smoothstep(d0 - glow, d0, dist);
        const double value = dist >= mid ? 1.0 - smoothstep(d1, d1 + 2.0 / end, dist)
                                         : smoothstep(d0, d0 + 2.0 / end, dist);
        alpha += visible * (std::pow(g, 1.0 / 2.2) * c.glowOpacity + value);
    }
    return std::min(alpha, 1.0);
}

}  // namespace

class NeonTest : public GLTest {};

// Red strokes (Color Count 1) on 96 x 8; Quality 1 and Smooth 0 keep the field exact. Cases: the
// bands of three strokes, Start above End (every stroke at End), Visibility revealing from the
// first or the last stroke and 0 hiding all, a glow, the inner neon, the strokes over the layer
// and Composite left at its default.
TEST_F(NeonTest, StrokesFollowTheirFormula) {
    const NeonCase cases[] = {
        {"three bands", 4, 40, 6, 0, 0, 1, 3, 1, 2, 1, false},
        {"start above end", 60, 40, 6, 0, 0, 1, 3, 1, 2, 1, true},
        {"half visible, first", 4, 40, 6, 0, 0, 0.5, 3, 1, 2, 1, false},
        {"half visible, last", 4, 40, 6, 0, 0, 0.5, 3, 2, 2, 1, false},
        {"visibility 0", 4, 40, 6, 8, 0.5, 0, 3, 1, 2, 1, false},
        {"glow", 10, 30, 4, 8, 0.5, 1, 2, 1, 2, 1, false},
        {"inner", 4, 40, 6, 0, 0, 1, 3, 1, 1, 1, true},
        {"over the layer", 4, 40, 6, 0, 0, 1, 3, 1, 2, 2, false},
        // Composite 0 leaves the stream at its default: strokes only.
        {"composite left out", 4, 40, 6, 0, 0, 1, 3, 1, 2, 0, false},
    };
    for (const NeonCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLTestTree tree(96, 8);
        NeonEffect effect(&tree);
        setNumber(effect, 1, c.neonType);
        setNumber(effect, 2, c.strokes);
        setNumber(effect, 3, c.start);
        setNumber(effect, 4, c.end);
        setNumber(effect, 5, c.width);
        setNumber(effect, 6, c.direction);
        setNumber(effect, 8, c.visibility * 100);
        setNumber(effect, 13, 1);
        effect.streamGroup()
            ->getKeyframeStreamByMatchName("ZE_Neon-0014")
            ->setDefaultValue(PropertyValue(ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f)));
        setNumber(effect, 25, c.glow);
        setNumber(effect, 26, c.glowOpacity * 100);
        setNumber(effect, 30, 0);
        if (c.composite != 0) setNumber(effect, 31, c.composite);
        setNumber(effect, 32, 1);
        const bool inner = c.neonType == 1;
        const Rgba8 shape{0, 255, 0, 255};
        auto picture = MakePicture(
            96, 8,
            [&](int x, int) {
                return (x < 32) != inner ? shape : Rgba8{0, 0, 0, 0};
            },
            c.upsideDown);
        const DrawnPicture out = RunEffect(tree, effect, picture, 96, 8);
        ASSERT_TRUE(out.drawn);
        for (int x : {0,  20, 31, 32, 33, 34, 35, 36, 38, 40, 41, 43,
                      44, 46, 50, 55, 58, 60, 64, 70, 75, 80, 90, 95}) {
            const double d = x < 32 ? 0.0 : x - 31.0;
            const double alpha = StrokeAlpha(c, d);
            Rgba8 expected = ToRgba8(1, 0, 0, alpha);
            // Over the layer, the shape shows where no stroke reaches.
            if (c.composite == 2 && x < 32) expected = shape;
            // Colour is undefined where nothing is left.
            const bool clear = expected[3] == 0 && out.at(x, 4)[3] == 0;
            EXPECT_TRUE(clear || PixelNear(out.at(x, 4), expected, 2))
                << "x " << x << " got " << ToString(out.at(x, 4)) << " want " << ToString(expected);
        }
    }
}

// Out-of-range counts are limited instead of indexing past the colours or dividing by zero:
// Color Count 0 reads as 1 and Stroke Count 0 as 1, so one stroke of Color 1 at the start.
TEST_F(NeonTest, CountsOutOfRangeAreLimited) {
    GLTestTree tree(96, 8);
    NeonEffect effect(&tree);
    for (auto [key, value] : {std::pair{2, 0.0},
                              {13, 0.0},
                              {12, 2.0},
                              {3, 4.0},
                              {4, 40.0},
                              {5, 6.0},
                              {26, 0.0},
                              {30, 0.0},
                              {31, 1.0},
                              {32, 1.0}}) {
        setNumber(effect, key, value);
    }
    effect.streamGroup()
        ->getKeyframeStreamByMatchName("ZE_Neon-0014")
        ->setDefaultValue(PropertyValue(ColorT<float>(0.0f, 0.0f, 1.0f, 1.0f)));
    auto picture = MakePicture(96, 8, [](int x, int) {
        return x < 32 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 0};
    });
    const DrawnPicture out = RunEffect(tree, effect, picture, 96, 8);
    ASSERT_TRUE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(31 + 8, 4), Rgba8{0, 0, 255, 255}, 2)) << ToString(out.at(39, 4));
    EXPECT_EQ(out.at(31 + 20, 4)[3], 0);
}
