// The layer styler on OpenGL ES 3 (its distance field needs half-float targets), against the
// styling formulas evaluated here. Most pictures are a half-plane (columns 0..31 opaque), whose
// signed field is exact: column x lies (x - 31) pixels from the outline column 31, negative
// inside, so a field normalised by maxSize reads (x - 31) / maxSize everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Render/Effects/DistanceField/SDFRender.h"
#include "Render/Effects/DistanceField/StyleEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/EffectTestSupport.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void set(RenderEffect& effect, int key, const PropertyValue& value) {
    char name[32];
    std::snprintf(name, sizeof(name), "ZE_Layer_Styler-%04d", key);
    KeyframeStream* stream = effect.streamGroup()->getKeyframeStreamByMatchName(name).get();
    ASSERT_NE(stream, nullptr) << name;
    stream->setDefaultValue(value);
}

void setNumber(RenderEffect& effect, int key, double value) {
    set(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

void setColor(RenderEffect& effect, int key, double r, double g, double b) {
    set(effect, key,
        PropertyValue(ColorT<float>(static_cast<float>(r), static_cast<float>(g),
                                    static_cast<float>(b), 1.0f)));
}

void setPoint(RenderEffect& effect, int key, float x, float y) {
    set(effect, key, PropertyValue(Vec2T<float>(x, y), true));
}

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

Colour premultiplied(Colour c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

Colour over(Colour bottom, Colour top) {
    const double k = 1.0 - top.a;
    return {top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k};
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The falling B-spline step of the shadows.
double gi(double x) {
    if (x >= 1.5) return 0.0;
    if (x <= -1.5) return 1.0;
    const double x2 = x * x;
    const double x3 = x2 * x;
    if (x > 0.5) return 0.5625 - (x3 / 6.0 - 0.75 * x2 + 1.125 * x);
    if (x > -0.5) return 0.5 - (0.75 * x - x3 / 3.0);
    return 0.4375 + (-x3 / 6.0 - 0.75 * x2 - 1.125 * x);
}

struct StrokeCase {
    int size = 0;
    int offset = 0;
    Colour colour;
};

struct ShadowCase {
    int size = 0;
    int offset = 0;
    double spread = 0.0;
    Colour colour;
};

struct HalfPlaneCase {
    const char* name;
    StrokeCase strokes[3];
    ShadowCase drop;
    ShadowCase inner;
    bool upsideDown;
};

const Colour kShape{0.0, 1.0, 0.0, 1.0};
const Colour kFill{0.0, 0.0, 1.0, 1.0};

// The styled pixel of column x of the half-plane under a solid fill of kFill (straight result).
Colour HalfPlanePixel(const HalfPlaneCase& c, int x, int width) {
    int maxSize = 16;
    for (const StrokeCase& s : c.strokes) maxSize = std::max(maxSize, s.size);
    maxSize = std::max({maxSize, c.drop.size, c.inner.size});
    const double m = maxSize;
    const double onePix = 1.0 / m;
    // Reads clamp to the edge columns.
    auto field = [&](int column) { return (std::clamp(column, 0, width - 1) - 31) / m; };
    const Colour origin = x < 32 ? kShape : Colour{};
    Colour out = premultiplied({kFill.r, kFill.g, kFill.b, kFill.a * origin.a});
    if (c.inner.size > 0) {
        const double d = -field(x - c.inner.offset);
        double g = smoothstep(0.0, c.inner.size / m, d);
        g = gi(smoothstep(c.inner.spread - onePix, 1.0, g));
        Colour colour = c.inner.colour;
        colour.a *= g * origin.a;
        out = over(out, premultiplied(colour));
    }
    for (const StrokeCase& s : c.strokes) {
        if (s.size <= 0) continue;
        const double w = 1.0 - s.size / m;
        Colour colour = s.colour;
        colour.a *= smoothstep(w - onePix, w, 1.0 - field(x - s.offset));
        out = over(premultiplied(colour), out);
    }
    if (c.drop.size > 0) {
        const double w = c.drop.size / m;
        double g = smoothstep(-w, w, field(x - c.drop.offset));
        g = smoothstep(c.drop.spread - onePix, 1.0, g);
        Colour colour = c.drop.colour;
        colour.a *= (gi(g) - 0.02) * 1.8;
        out = over(premultiplied(colour), out);
    }
    if (out.a <= 0.0) return {};
    return {out.r / out.a, out.g / out.a, out.b / out.a, out.a};
}

// Whether two 8-bit pixels agree; the colour of a fully transparent pixel does not count.
::testing::AssertionResult Near(const Rgba8& got, const Colour& want, int tolerance) {
    const Rgba8 expected = ToRgba8(want.r, want.g, want.b, want.a);
    if (expected[3] == 0 && got[3] <= tolerance) return ::testing::AssertionSuccess();
    return PixelNear(got, expected, tolerance);
}

}  // namespace

class StylerTest : public GLTest {};

// Fill Type 2 (solid blue) on the half-plane with strokes, a drop shadow and an inner shadow
// at Quality 1. Offsets at angle 0 move the read by (o, 0).
TEST_F(StylerTest, StrokesAndShadowsFollowTheirFormula) {
    const Colour red{1, 0, 0, 1};
    const Colour white{1, 1, 1, 1};
    const Colour black{0, 0, 0, 1};
    const Colour halfYellow{1, 1, 0, 0.5};
    const HalfPlaneCase cases[] = {
        {"no strokes or shadows", {}, {}, {}, false},
        {"one stroke", {{4, 0, red}}, {}, {}, false},
        {"one stroke, upside-down input", {{4, 0, red}}, {}, {}, true},
        {"three strokes stacked", {{3, 0, red}, {6, 0, white}, {9, 0, halfYellow}}, {}, {}, false},
        {"stroke moved", {{2, 6, red}}, {}, {}, false},
        {"wide stroke sets maxSize", {{24, 0, red}}, {}, {}, false},
        {"drop shadow deep inside", {}, {4, 30, 0.0, black}, {}, false},
        {"drop shadow spread", {}, {8, 4, 0.5, red}, {}, false},
        {"inner shadow", {}, {}, {6, 0, 0.0, black}, false},
        {"inner shadow moved", {}, {}, {6, -4, 0.25, red}, false},
        {"everything", {{3, 0, red}}, {4, 10, 0.0, black}, {5, 0, 0.0, white}, false},
    };
    constexpr int kWidth = 96;
    constexpr int kHeight = 8;
    for (const HalfPlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLTestTree tree(kWidth, kHeight);
        StyleEffect effect(&tree);
        setNumber(effect, 1, 1);
        setNumber(effect, 3, 2);
        setColor(effect, 4, kFill.r, kFill.g, kFill.b);
        for (int k = 0; k < 3; ++k) {
            const int first = 7 * (k + 1) + 29;
            const StrokeCase& s = c.strokes[k];
            setNumber(effect, first, s.size);
            setNumber(effect, first + 1, 0);
            setNumber(effect, first + 2, s.offset);
            setColor(effect, first + 3, s.colour.r, s.colour.g, s.colour.b);
            setNumber(effect, first + 4, s.colour.a * 100);
        }
        for (auto [first, shadow] : {std::pair{57, c.drop}, std::pair{66, c.inner}}) {
            setNumber(effect, first, shadow.size);
            setNumber(effect, first + 1, 0);
            setNumber(effect, first + 2, shadow.offset);
            setColor(effect, first + 3, shadow.colour.r, shadow.colour.g, shadow.colour.b);
            setNumber(effect, first + 4, shadow.spread * 100);
            setNumber(effect, first + 5, shadow.colour.a * 100);
            setNumber(effect, first + 6, 0);
        }
        const Rgba8 shape = ToRgba8(kShape.r, kShape.g, kShape.b, kShape.a);
        auto picture = MakePicture(
            kWidth, kHeight,
            [&](int x, int) {
                return x < 32 ? shape : Rgba8{0, 0, 0, 0};
            },
            c.upsideDown);
        const DrawnPicture out = RunEffect(tree, effect, picture, kWidth, kHeight);
        ASSERT_TRUE(out.drawn);
        for (int x : {8,  16, 20, 24, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                      38, 40, 41, 42, 44, 46, 48, 50, 52, 56, 60, 64, 70, 80}) {
            const Colour want = HalfPlanePixel(c, x, kWidth);
            EXPECT_TRUE(Near(out.at(x, 4), want, 3)) << "x " << x;
        }
    }
}

// A stroke of 6 pixels around a disc of radius 20: covered from the outline out to 6 pixels,
// within a pixel either way, and the solid fill inside.
TEST_F(StylerTest, StrokeRingsADisc) {
    GLTestTree tree(64, 64);
    StyleEffect effect(&tree);
    setNumber(effect, 1, 1);
    setNumber(effect, 3, 2);
    setColor(effect, 4, 0, 0, 1);
    setNumber(effect, 36, 6);
    setColor(effect, 39, 1, 0, 0);
    setNumber(effect, 40, 100);
    auto picture = MakePicture(64, 64, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
        return r < 20.0 ? Rgba8{0, 255, 0, 255} : Rgba8{0, 0, 0, 0};
    });
    const DrawnPicture out = RunEffect(tree, effect, picture, 64, 64);
    ASSERT_TRUE(out.drawn);
    const Rgba8 blue{0, 0, 255, 255};
    const Rgba8 red{255, 0, 0, 255};
    for (int d = 0; d < 30; ++d) {
        for (auto [x, y] : {std::pair{32 + d, 32}, std::pair{31 - d, 32}, std::pair{32, 32 + d},
                            std::pair{32, 31 - d}}) {
            const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
            const Rgba8& got = out.at(x, y);
            if (r < 19.0) {
                EXPECT_TRUE(PixelNear(got, blue, 2)) << x << "," << y;
            } else if (r > 21.0 && r < 20.0 + 6.0 - 1.0) {
                EXPECT_TRUE(PixelNear(got, red, 2)) << x << "," << y;
            } else if (r > 20.0 + 6.0 + 1.0) {
                EXPECT_LE(got[3], 2) << x << "," << y;
            }
        }
    }
}

// Fill kinds without a field read, on opaque white (or half-transparent) pictures.
//   layer colour: opaque pixels unchanged; colour c, alpha a < 1 gives c * a with alpha a * a;
//   solid colour: keeps the layer's alpha;
//   linear: start (0, 4) to end (64, 4), red at 0 to blue at 1, over the authored size (none:
//     layer pixels; 128 x 16 on the 64 x 8 layer halves the points);
//   radial: radius 32 around (32, 4), seen from the centre or from a focal point half the
//     radius to the right;
//   radial below radius 1: the stop with the largest position, solid; with no stop (Color
//     Stops below 0) stop 1.
TEST_F(StylerTest, FillKindsFollowTheirFormula) {
    struct FillCase {
        const char* name;
        int fillType;
        double alpha;
        int colorStops;
        double stop2;
        Vec2i authored;
        double radius = 0.5;
        double focal = 0.0;
        std::function<Colour(int x)> want;
    };
    const Colour c{200 / 255.0, 100 / 255.0, 50 / 255.0, 1.0};
    auto linear = [](double t) {
        const double s = smoothstep(0.0, 1.0, t);
        return Colour{1.0 - s, 0.0, s, 1.0};
    };
    // The radial position of output pixel (x, row 3) for the circle of radius 32 around (32, 4)
    // seen from the focal point at focal pixels to the right of the centre (y up).
    auto radial = [&](int x, double focal) {
        const double cx = 32.0, cy = 8.0 - 4.0, fx = cx + focal, fy = cy;
        const double px = x + 0.5, py = 8.0 - 3.5;
        const double dx = fx - px, dy = fy - py;
        const double dl = std::hypot(dx, dy);
        const double nx = -dy / dl, ny = dx / dl;
        const double line = (fx - cx) * nx + (fy - cy) * ny;
        const double along = ((fx - cx) * dx + (fy - cy) * dy) / dl;
        const double cut = std::sqrt(32.0 * 32.0 - line * line) + along;
        return linear(std::min(1.0, dl / cut));
    };
    const Colour halfC{c.r * 0.5, c.g * 0.5, c.b * 0.5, 0.25};
    const Colour halfGreen{0, 1, 0, 0.5};
    const Colour blue{0, 0, 1, 1};
    const Colour red{1, 0, 0, 1};
    auto fixed = [](Colour colour) { return [colour](int) { return colour; }; };
    // Red to blue over the first `length` columns.
    auto across = [&](double length) { return [=](int x) { return linear((x + 0.5) / length); }; };
    auto seen = [&](double focal) { return [=](int x) { return radial(x, focal); }; };
    const FillCase cases[] = {
        {"layer colour, opaque", 1, 1.0, 0, 1.0, {}, 0.5, 0.0, fixed(c)},
        {"layer colour, alpha 0.5 squared", 1, 0.5, 0, 1.0, {}, 0.5, 0.0, fixed(halfC)},
        {"solid keeps the alpha", 2, 0.5, 0, 1.0, {}, 0.5, 0.0, fixed(halfGreen)},
        {"linear, no authored size", 4, 1.0, 1, 1.0, {}, 0.5, 0.0, across(64.0)},
        {"linear, authored 128 x 16", 4, 1.0, 1, 1.0, Vec2i(128, 16), 0.5, 0.0, across(32.0)},
        {"radial around the centre", 5, 1.0, 1, 1.0, {}, 32.0, 0.0, seen(0.0)},
        {"radial from a focal point", 5, 1.0, 1, 1.0, {}, 32.0, 50.0, seen(16.0)},
        {"radial below 1, last stop", 5, 1.0, 1, 0.8, {}, 0.5, 0.0, fixed(blue)},
        {"radial below 1, no stop", 5, 1.0, -1, 0.8, {}, 0.5, 0.0, fixed(red)},
    };
    for (const FillCase& f : cases) {
        SCOPED_TRACE(f.name);
        GLTestTree tree(64, 8);
        StyleEffect effect(&tree);
        effect.setOriginalDataRatio(f.authored);
        setNumber(effect, 1, 1);
        setNumber(effect, 3, f.fillType);
        setColor(effect, 4, 0, 1, 0);
        setPoint(effect, 7, 0, 4);
        setPoint(effect, 8, 64, 4);
        setNumber(effect, 9, f.radius);
        setNumber(effect, 12, f.focal);
        setPoint(effect, 10, 32, 4);
        setNumber(effect, 13, f.colorStops);
        setColor(effect, 15, 1, 0, 0);
        setNumber(effect, 16, 100);
        setNumber(effect, 17, 0);
        setColor(effect, 20, 0, 0, 1);
        setNumber(effect, 21, 100);
        setNumber(effect, 22, f.stop2 * 100);
        const Rgba8 pixel = ToRgba8(c.r, c.g, c.b, f.alpha);
        auto picture = MakePicture(64, 8, [&](int, int) { return pixel; });
        const DrawnPicture out = RunEffect(tree, effect, picture, 64, 8);
        ASSERT_TRUE(out.drawn);
        for (int x : {0, 5, 16, 24, 31, 32, 40, 50, 63}) {
            EXPECT_TRUE(Near(out.at(x, 3), f.want(x), 3)) << "x " << x;
        }
    }
}

// Fill Type 6 lays the gradient (start (0, 0), end (64, 0): red to blue across) over each
// character box grown by one pixel; the later box wins where two overlap; a box of no width
// still covers two columns; nothing is filled outside the boxes.
TEST_F(StylerTest, RectangleFillRunsTheGradientInEachBox) {
    GLTestTree tree(64, 8);
    StyleEffect effect(&tree);
    setNumber(effect, 1, 1);
    setNumber(effect, 3, 6);
    setPoint(effect, 7, 0, 0);
    setPoint(effect, 8, 64, 0);
    setNumber(effect, 13, 1);
    setColor(effect, 15, 1, 0, 0);
    setNumber(effect, 16, 100);
    setNumber(effect, 17, 0);
    setColor(effect, 20, 0, 0, 1);
    setNumber(effect, 21, 100);
    setNumber(effect, 22, 100);
    const std::vector<RectT<float>> boxes = {{4, 2, 16, 4}, {14, 2, 16, 4}, {50, 2, 0, 4}};
    effect.setTextBounds(boxes);
    auto picture = MakePicture(64, 8, [](int, int) { return Rgba8{255, 255, 255, 255}; });
    const DrawnPicture out = RunEffect(tree, effect, picture, 64, 8);
    ASSERT_TRUE(out.drawn);
    for (int x = 0; x < 64; ++x) {
        Colour want;
        for (const RectT<float>& box : boxes) {
            const double left = box.x - 1.0;
            const double width = box.width + 2.0;
            if (x + 0.5 > left && x + 0.5 < left + width) {
                const double s = smoothstep(0.0, 1.0, (x + 0.5 - left) / width);
                want = {1.0 - s, 0.0, s, 1.0};
            }
        }
        EXPECT_TRUE(Near(out.at(x, 3), want, 3)) << "x " << x;
        // Rows 1..6 are inside the grown boxes, rows 0 and 7 outside.
        EXPECT_LE(out.at(x, 0)[3], 2) << "x " << x;
    }
}

// Fill Type 3 takes the picture of the layer "tex" (8 x 8: red, green / blue, white quadrants,
// stored either way up) over the 32 x 16 layer: stretched (Layer Mode 1), repeated at its own
// size (2) or with every other tile mirrored (3); 4 reads as 3.
TEST_F(StylerTest, TextureFillLaysOutAnotherLayersPicture) {
    const Rgba8 quadrants[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    auto quadrant = [&](bool right, bool bottom) { return quadrants[(bottom ? 2 : 0) + right]; };
    struct ModeCase {
        int layerMode;
        // The quadrant of output pixel (x, y), y from the top.
        std::function<Rgba8(int, int)> want;
    };
    const ModeCase cases[] = {
        {1, [&](int x, int y) { return quadrant(x >= 16, y >= 8); }},
        {2, [&](int x, int y) { return quadrant(x % 8 >= 4, y % 8 >= 4); }},
        {3,
         [&](int x, int y) {
             return quadrant((x % 8 >= 4) != (x / 8 % 2 == 1), (y % 8 >= 4) != (y / 8 % 2 == 0));
         }},
        {4,
         [&](int x, int y) {
             return quadrant((x % 8 >= 4) != (x / 8 % 2 == 1), (y % 8 >= 4) != (y / 8 % 2 == 0));
         }},
    };
    for (bool upsideDown : {false, true}) {
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.layerMode) + (upsideDown ? " upside down" : ""));
            LayerTestTree tree(32, 16);
            tree.beginFrame();
            auto* source = tree.add(new RenderAVLayer(&tree.root()));
            source->setLayerId("tex");
            source->setAVSource(new AVSource(
                "tex", &tree.root(),
                MakePicture(
                    8, 8, [&](int x, int y) { return quadrant(x >= 4, y >= 4); }, upsideDown),
                ColorFormatRGBA, 8, 8));
            auto* own = tree.add(new RenderAVLayer(&tree.root()));
            own->setLayerId("own");
            own->setSize(32, 16);
            StyleEffect effect(own);
            setNumber(effect, 1, 1);
            setNumber(effect, 3, 3);
            set(effect, 5, PropertyValue(std::string("tex")));
            setNumber(effect, 6, c.layerMode);
            auto picture = MakePatch(32, 16, {10, 20, 30, 255});
            const DrawnPicture out = RunEffect(tree, effect, picture, 32, 16);
            ASSERT_TRUE(out.drawn);
            for (int y : {1, 2, 5, 6, 9, 10, 13, 14}) {
                for (int x : {1, 2, 5, 6, 9, 10, 13, 14, 17, 18, 21, 22, 25, 26, 29, 30}) {
                    EXPECT_TRUE(PixelNear(out.at(x, y), c.want(x, y), 2)) << x << "," << y;
                }
            }
        }
    }
}

// Values out of range are limited before they pick a program or index the stops; sizes are
// scaled up (never down) by current over origin font size.
TEST_F(StylerTest, ValuesAreLimitedAndScaled) {
    struct LimitCase {
        const char* name;
        int fillType, colorStops;
        float origin, current;
        int kind;
        size_t stops;
        int strokeSize;
    };
    const LimitCase cases[] = {
        {"fill type 0 reads as 1", 0, 0, -1, -1, 0, 0, 5},
        {"fill type 9 reads as 6", 9, 0, -1, -1, 5, 1, 5},
        {"seven stops read as four", 4, 7, -1, -1, 3, 4, 5},
        {"negative stops read as one", 4, -3, -1, -1, 3, 1, 5},
        {"font 10 to 20 doubles", 1, 0, 10, 20, 0, 0, 10},
        {"font 20 to 10 keeps", 1, 0, 20, 10, 0, 0, 5},
        {"font size not set", 1, 0, -1, 20, 0, 0, 5},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLTestTree tree(16, 16);
        StyleEffect effect(&tree);
        setNumber(effect, 3, c.fillType);
        setNumber(effect, 13, c.colorStops);
        for (int j = 1; j <= 4; ++j) setNumber(effect, 5 * j + 12, j * 20);
        setNumber(effect, 36, 5);
        effect.setOriginFontSize(c.origin);
        effect.setCurrentFontSize(c.current);
        effect.prepareForFrame(TimeUnit());
        EXPECT_EQ(effect.fillInfo().type, c.kind);
        EXPECT_EQ(effect.fillInfo().stopIndex.size(), c.stops);
        EXPECT_EQ(effect.stroke(0).size, c.strokeSize);
    }
}

// A program is built per combination of pieces: a size change keeps it, a stroke switched off
// or on changes it, and coming back finds the one built before.
TEST_F(StylerTest, ProgramsFollowTheSwitches) {
    GLTestTree tree(16, 16);
    StyleEffect effect(&tree);
    setNumber(effect, 1, 1);
    setNumber(effect, 3, 1);
    auto picture = MakePicture(16, 16, [](int x, int) {
        return x < 8 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 0};
    });
    auto drawWithStroke = [&](int size) {
        setNumber(effect, 36, size);
        EXPECT_TRUE(RunEffect(tree, effect, picture, 16, 16).drawn);
        return effect.program();
    };
    GLShader* five = drawWithStroke(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(drawWithStroke(7), five);
    GLShader* none = drawWithStroke(0);
    EXPECT_NE(none, five);
    EXPECT_EQ(drawWithStroke(5), five);
    effect.unprepare();
    EXPECT_EQ(effect.program(), nullptr);
}

// The field's pass count, size and limit: maxDist 16 at quality 1 floods at steps 16..1 (n 4),
// at quality 4 at 8..1 (n 2 raised to 3); 16.9 counts as 16 for n but is the limit; quality 2
// on 101 x 51 floods 51 x 26; qualities outside 1..4 act as the nearest.
TEST_F(StylerTest, FieldSizesAndPassCounts) {
    struct FieldCase {
        const char* name;
        int width, height, quality;
        float maxDist;
        int iterations;
        Vec2i floodSize;
        float limit;
    };
    const FieldCase cases[] = {
        {"16 at quality 1", 64, 32, 1, 16.0f, 4, Vec2i(64, 32), 16.0f},
        {"16 at quality 4", 64, 32, 4, 16.0f, 3, Vec2i(16, 8), 4.0f},
        {"16.9 at quality 1", 64, 32, 1, 16.9f, 4, Vec2i(64, 32), 16.9f},
        {"quality 2 on 101 x 51", 101, 51, 2, 16.0f, 3, Vec2i(51, 26), 8.0f},
        {"quality 0 as 1", 64, 32, 0, 16.0f, 4, Vec2i(64, 32), 16.0f},
        {"quality 5 as 4", 64, 32, 5, 16.0f, 3, Vec2i(16, 8), 4.0f},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLTestTree tree(c.width, c.height);
        SDFRender field(&tree);
        auto picture = MakePatch(c.width, c.height, {255, 255, 255, 255});
        const DrawnPicture out = RunDraw(tree, c.width, c.height, [&] {
            return field.draw(
                picture, Vec2T<float>(static_cast<float>(c.width), static_cast<float>(c.height)),
                c.quality, c.maxDist, 1.0f);
        });
        EXPECT_TRUE(out.drawn);
        EXPECT_EQ(field.iterations(), c.iterations);
        EXPECT_EQ(field.floodSize(), c.floodSize);
        EXPECT_FLOAT_EQ(field.distanceLimit(), c.limit);
    }
    EXPECT_EQ(JumpFlood::FloodSteps(4), (std::vector<int>{16, 8, 4, 2, 1}));
    EXPECT_EQ(JumpFlood::FloodSteps(3), (std::vector<int>{8, 4, 2, 1}));
}

// Offsets: angle 0 gives (o, 0) exactly, 90 degrees (0, -o) in the program's y-up pixels.
TEST(StylerNumbers, OffsetVectors) {
    const Vec2T<float> flat = StyleEffect::OffsetVector(7.0f, 0.0f);
    EXPECT_EQ(flat.x, 7.0f);
    EXPECT_EQ(flat.y, 0.0f);
    const Vec2T<float> down = StyleEffect::OffsetVector(7.0f, 90.0f);
    EXPECT_NEAR(down.x, 0.0f, 1e-5f);
    EXPECT_NEAR(down.y, -7.0f, 1e-5f);
}
