// Pixels of the face effects on OpenGL ES 2 and 3 against values worked out here: the beauty
// effect's complexion look-up and its skin-only smoothing, the touch-up's colour blocks and its
// kernel against a CPU bilateral mean, the reshape warp of a coordinate-coded picture against a CPU
// warp of a scripted face, the face sticker's placement and sequence, and the landmark points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Effects/Face/BeautyTables.h"
#include "Render/Effects/Face/FaceBeauty.h"
#include "Render/Effects/Face/FaceLandmarkDisplay.h"
#include "Render/Effects/Face/FaceReshape.h"
#include "Render/Effects/Face/FaceSticker.h"
#include "Render/Effects/Face/FaceTouch.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"
#include "support/GLDrawRecorder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Runs face effects over small synthetic pictures and compares the pixels read back with a
// reference computed on the CPU or with fixed colours. A test takes a tree from the fixture,
// builds an effect on it, sets strengths and landmarks, hands a picture to RunEffect and reads the
// result by pixel. The tree is the one piece of shared state: asking for a new one destroys the
// last, so an effect has to go out of scope before the next request, as the locals of the loop
// bodies do. Many tests repeat their cases with the input upside down, expecting the same upright
// result.
class FacePixelTest : public GLTest {
protected:
    // The tree goes before the base class tears down, so whatever it holds is released while the
    // base fixture is still up.
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    // The reference holds until the next call or the teardown. The new tree is built before the
    // old one is destroyed, so for a moment both exist.
    GLTestTree& tree(int w, int h) {
        mTree = std::make_unique<GLTestTree>(w, h);
        return *mTree;
    }
    std::unique_ptr<GLTestTree> mTree;
};

// A position or an offset in pixels, x to the right and y down from the top left. Doubles keep the
// reference's own rounding far below the one-level tolerance of the comparisons.
struct V2 {
    double x;
    double y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
double length(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// A scripted face in a box of side `side` at (left, top): named points, the rest on an ellipse.
std::vector<float> scriptedFace(double left, double top, double side) {
    // An override for one landmark, in fractions of the box: 0, 0 is its top left corner and 1, 1
    // its bottom right.
    struct Named {
        int index;
        double x, y;
    };
    // These are the landmarks that the warp below and the sticker cases measure from, placed
    // left-right symmetric about x = 0.5. Moving one changes the numbers worked out in the tests:
    // 127 and 356 at 0.25 and 0.75 make the face half a box wide.
    static const Named kNamed[] = {
        {33, 0.38, 0.42},  {133, 0.46, 0.42}, {145, 0.42, 0.44}, {159, 0.42, 0.40},
        {362, 0.54, 0.42}, {263, 0.62, 0.42}, {374, 0.58, 0.44}, {386, 0.58, 0.40},
        {1, 0.50, 0.56},   {2, 0.50, 0.58},   {4, 0.50, 0.55},   {6, 0.50, 0.45},
        {64, 0.46, 0.57},  {294, 0.54, 0.57}, {95, 0.48, 0.62},  {127, 0.25, 0.45},
        {356, 0.75, 0.45}, {152, 0.50, 0.80}, {17, 0.50, 0.68},  {0, 0.50, 0.64},
        {61, 0.44, 0.66},  {291, 0.56, 0.66}, {176, 0.40, 0.76}, {400, 0.60, 0.76},
        {93, 0.27, 0.55},  {323, 0.73, 0.55}, {136, 0.33, 0.70}, {365, 0.67, 0.70},
        {105, 0.40, 0.36}, {334, 0.60, 0.36},
    };
    // 468 landmarks as x, y pairs make 936 floats, the length the tests pass to addFace.
    std::vector<float> points(936);
    for (int i = 0; i < 468; ++i) {
        double x = 0.5 + 0.22 * std::cos(6.2831853 * i / 468);
        double y = 0.5 + 0.3 * std::sin(6.2831853 * i / 468);
        // A named point replaces the ellipse position of its index. Index 4 in a box of side 128
        // at the origin becomes (0.50 x 128, 0.55 x 128) = (64, 70.4).
        for (const Named& n : kNamed) {
            if (n.index == i) {
                x = n.x;
                y = n.y;
            }
        }
        points[2 * i] = static_cast<float>(left + side * x);
        points[2 * i + 1] = static_cast<float>(top + side * y);
    }
    return points;
}

// One face's strengths, in the units the effect's update calls take. The factors that turn them
// into distances are in cpuWarp, so the same numbers drive both sides of the comparison. A
// negative value reverses the direction of its change.
struct Strengths {
    double eye = 0, slim = 0, shave = 0, chin = 0, noseWidth = 0, noseLength = 0;
};

// Works on the position to read from, not on the pixel to write: stepping back from q makes the
// picture at p appear shifted towards q. The shift is s times the distance from p to q at p itself
// and fades linearly to nothing at distance r, so r has to be above 0. A negative s pushes away
// from q.
V2 pull(V2 c, V2 p, V2 q, double s, double r) {
    const double fade = std::clamp(1.0 - length(c - p) / r, 0.0, 1.0);
    return c - (q - p) * (s * fade);
}

// Enlarges the picture around the centre for e of 0 or more and shrinks it for a negative e, again
// by moving the position read. With e = 4, s is 0.48: next to the centre the distance is scaled by
// 0.52, so the picture there looks nearly twice as large, and at the radius the scale is back to
// 1.
V2 bulge(V2 c, V2 centre, double radius, double e) {
    const double s = std::abs(e) * 0.12;
    double w = length(c - centre) / radius;
    // The upper clamp leaves positions outside the radius where they are. For the strengths of -4
    // used here w stays at 0.52 or more, so the division in the shrinking branch has no zero to
    // meet.
    w = std::clamp(1.0 - s * (1.0 - w * w), 0.0, 1.0);
    return e >= 0 ? centre + (c - centre) * w : centre + (c - centre) * (1.0 / w);
}

// The warp of one face with no mouth and no forehead strength.
V2 cpuWarp(V2 c, const std::vector<float>& f, const Strengths& s) {
    const auto L = [&](int i) { return V2{f[2 * i], f[2 * i + 1]}; };
    // An eye's centre takes its x from the two corners and its y from the two lids. In the
    // scripted face the eyes are at 0.42 and 0.58 of the box.
    const V2 left{(L(33).x + L(133).x) / 2, (L(145).y + L(159).y) / 2};
    const V2 right{(L(362).x + L(263).x) / 2, (L(374).y + L(386).y) / 2};
    // The eye distance is the scale of the face, so the radii grow with it. For a box of 256 it is
    // 0.16 x 256 = 40.96 pixels, and for one of three faces side by side about 13.7.
    const double F = length(left - right);
    double r = length(L(64) - L(294)) * 0.8;
    c = pull(c, L(64), L(1), s.noseWidth * 0.12, r);
    c = pull(c, L(294), L(1), s.noseWidth * 0.12, r);
    // The nose length has a radius of its own: the longer way from landmark 95 to 64 or to 2, plus
    // a fifth. The nose width above uses 0.8 of the distance between 64 and 294.
    r = std::max(length(L(95) - L(64)), length(L(95) - L(2))) * 1.2;
    c = pull(c, L(4), L(6), s.noseLength * 0.2, r);
    c = pull(c, L(93), L(6), s.slim * 0.05, F);
    c = pull(c, L(323), L(6), s.slim * 0.05, F);
    c = pull(c, L(136), L(4), s.slim * 0.03, F * 0.8);
    c = pull(c, L(365), L(4), s.slim * 0.03, F * 0.8);
    // The shave pulls both jaw points towards the middle between landmarks 17 and 152, not towards
    // the nose as the slimming does.
    const V2 chin = (L(17) + L(152)) * 0.5;
    c = pull(c, L(176), chin, s.shave * 0.12, F);
    c = pull(c, L(400), chin, s.shave * 0.12, F);
    c = pull(c, L(152), L(4), s.chin * 0.08, F * 1.25);
    // A strength of 0 counts as 0.01, a scale of 0.9988 at the centre, which moves a pixel by far
    // less than the tolerance. The all-zero case therefore still expects the input picture.
    const double eye = s.eye == 0 ? 0.01 : s.eye;
    // Each circle's centre lies a twentieth of the eye distance towards the other eye. With a
    // radius of a third of that distance the two circles do not touch, so no pixel is enlarged
    // twice.
    c = bulge(c, left + (right - left) * 0.05, F * 0.33, eye);
    c = bulge(c, right + (left - right) * 0.05, F * 0.33, eye);
    return c;
}

// R = x, G = y of a 256 x 256 picture.
Rgba8 coordinate(int x, int y) {
    return Rgba8{{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255}};
}

}  // namespace

// Runs each set of strengths through the effect and through cpuWarp and compares the source
// coordinates of the whole picture. It also pins down that of three faces the first two are warped
// and the third is left alone.
TEST_F(FacePixelTest, ReshapeFollowsTheCpuWarp) {
    struct Case {
        const char* label;
        Strengths strengths;
        int faces;
    };
    Strengths eyesBig;
    eyesBig.eye = 4;
    Strengths eyesSmall;
    eyesSmall.eye = -4;
    Strengths shape;
    shape.slim = 1;
    shape.shave = 0.8;
    shape.chin = -0.8;
    shape.noseWidth = 2;
    shape.noseLength = 1;
    Strengths strong;
    strong.slim = 4;
    strong.shave = 4;
    strong.chin = -4;
    const Case cases[] = {{"all zero", Strengths(), 1},
                          {"bigger eyes", eyesBig, 1},
                          {"smaller eyes", eyesSmall, 1},
                          {"face shape", shape, 1},
                          {"three faces, two warped", strong, 3}};
    for (bool upsideDown : {false, true}) {
        for (const Case& c : cases) {
            GLTestTree& t = tree(256, 256);
            FaceReshape effect(&t);
            effect.updateEyeEnlargeStrength(static_cast<float>(c.strengths.eye));
            effect.updateFaceSlimStrength(static_cast<float>(c.strengths.slim));
            effect.updateFaceShaveStrength(static_cast<float>(c.strengths.shave));
            effect.updateChinChangeStrength(static_cast<float>(c.strengths.chin));
            effect.updateNoseWidthStrength(static_cast<float>(c.strengths.noseWidth));
            effect.updateNoseAdjustStrength(static_cast<float>(c.strengths.noseLength));
            std::vector<std::vector<float>> faces;
            // The faces stand side by side, each in a square box centred vertically. Three of them
            // get boxes of 85.3 pixels starting at x = 0, 85.3 and 170.7.
            const double side = 256.0 / c.faces;
            for (int k = 0; k < c.faces; ++k) {
                faces.push_back(scriptedFace(k * side, 128 - side / 2, side));
                effect.addFace(faces.back().data(), 936);
            }
            // A face of another size is no face.
            EXPECT_FALSE(effect.addFace(faces[0].data(), 934));
            // Each face's own warp moves some pixel by more than the tolerance, so a face left
            // alone (or warped when it should not be) shows.
            for (int k = 0; k < c.faces && c.strengths.eye + c.strengths.slim != 0; ++k) {
                double moved = 0;
                for (int y = 0; y < 256; y += 2) {
                    for (int x = 0; x < 256; x += 2) {
                        const V2 p{x + 0.5, y + 0.5};
                        // The third face is measured too, although the effect is to ignore it:
                        // only if its warp would be visible does an unmoved picture there prove
                        // anything. For eyes at 4 the largest shift is about 2.5 pixels, close
                        // above the limit of 2.
                        moved = std::max(moved, length(cpuWarp(p, faces[k], c.strengths) - p));
                    }
                }
                EXPECT_GT(moved, 2.0) << c.label << " face " << k;
            }
            const DrawnPicture out =
                RunEffect(t, effect, MakePicture(256, 256, coordinate, upsideDown), 256, 256);
            ASSERT_TRUE(out.drawn) << c.label;
            int bad = 0;
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    V2 p{x + 0.5, y + 0.5};
                    // The second face's warp continues from where the first one's ended, in the
                    // order the faces were added.
                    for (int k = 0; k < std::min(c.faces, 2); ++k)
                        p = cpuWarp(p, faces[k], c.strengths);
                    // Pixel 100 covers positions 100 to 101 and holds the value 100, so the
                    // expected value is the position rounded down. Positions pushed off the
                    // picture read its border pixel, hence the clamp.
                    const double ex = std::clamp(std::floor(p.x), 0.0, 255.0);
                    const double ey = std::clamp(std::floor(p.y), 0.0, 255.0);
                    const Rgba8& got = out.at(x, y);
                    if (std::abs(got[0] - ex) > 1 || std::abs(got[1] - ey) > 1) {
                        // The first three mismatches are printed in full, while the counter goes
                        // on to give the total for the check below.
                        if (bad++ < 3) {
                            ADD_FAILURE()
                                << c.label << " at " << x << "," << y << ": got " << int(got[0])
                                << "," << int(got[1]) << " expected " << ex << "," << ey;
                        }
                    }
                }
            }
            EXPECT_EQ(bad, 0) << c.label << (upsideDown ? " upside down" : "");
        }
    }
}

// The eye strength is not 0, so it is the lack of a face that leaves the picture alone. The effect
// still draws, as an exact copy with tolerance 0, and pixel (5, 20) would read 11 in green if the
// copy were flipped.
TEST_F(FacePixelTest, ReshapeWithoutFacesCopies) {
    GLTestTree& t = tree(32, 32);
    FaceReshape effect(&t);
    effect.updateEyeEnlargeStrength(1);
    const DrawnPicture out = RunEffect(t, effect, MakePicture(32, 32, coordinate, true), 32, 32);
    ASSERT_TRUE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(5, 20), coordinate(5, 20), 0));
}

TEST_F(FacePixelTest, BeautyComplexionAndSmoothing) {
    struct Case {
        const char* label;
        // Of the two strengths, each case switches on one at most, so a wrong colour points to
        // either the look-up or the smoothing.
        uint32_t complexion;
        uint32_t adjust;
        Rgba8 input;
        bool drawn;
        Rgba8 expected;
        int tolerance;
    };
    const Rgba8 white{{255, 255, 255, 255}};
    const Rgba8 black{{0, 0, 0, 255}};
    const Rgba8 blue{{0, 0, 255, 255}};
    // The white and green results are the corner entries of the table checked in the next test:
    // (242, 249, 251) and (10, 233, 37). With both strengths 0 the effect draws nothing, so the
    // target is expected to stay at zero in all four channels.
    const Case cases[] = {
        {"white through the full look-up", 100, 0, white, true, Rgba8{{242, 249, 251, 255}}, 2},
        {"black stays", 100, 0, black, true, black, 2},
        {"green corner", 100, 0, Rgba8{{0, 255, 0, 255}}, true, Rgba8{{10, 233, 37, 255}}, 2},
        {"both off", 0, 0, white, false, Rgba8{{0, 0, 0, 0}}, 0},
        // Blue is no skin: the smoothing leaves it (a flat picture blurs to itself anyway).
        {"blue keeps its colour", 0, 100, blue, true, blue, 1},
        // Full strength on a flat picture gives the picture.
        {"flat skin stays", 0, 100, Rgba8{{200, 120, 90, 255}}, true, Rgba8{{200, 120, 90, 255}},
         1},
    };
    for (bool upsideDown : {false, true}) {
        for (const Case& c : cases) {
            GLTestTree& t = tree(16, 16);
            FaceBeauty effect(&t);
            effect.setComplexionIntensity(c.complexion);
            effect.setAdjustIntensity(c.adjust);
            const DrawnPicture out =
                RunEffect(t, effect, MakePatch(16, 16, c.input, upsideDown), 16, 16);
            EXPECT_EQ(out.drawn, c.drawn) << c.label;
            EXPECT_TRUE(PixelNear(out.at(8, 8), c.expected, c.tolerance))
                << c.label << ": " << int(out.at(8, 8)[0]) << "," << int(out.at(8, 8)[1]) << ","
                << int(out.at(8, 8)[2]);
        }
    }
}

// Checks the tables as plain data, without a GL context, so an error in the table shows apart from
// one in the program that reads it.
TEST(BeautyTables, AnchorsAndMeanRise) {
    const std::vector<uint8_t> table = BeautyColourTable();
    const auto at = [&](int r, int g, int b) {
        // The table is a 64 x 64 RGBA picture of 16 tiles, four to a row, one for each blue level.
        // Inside a tile red runs across and green runs down. Entry (0, 0, 15) has tile column 3
        // and tile row 3, so it is at pixel (48, 48).
        const int x = (b % 4) * 16 + r;
        const int y = (b / 4) * 16 + g;
        const uint8_t* p = &table[4 * (y * 64 + x)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(at(15, 15, 15), (std::vector<int>{242, 249, 251}));
    EXPECT_EQ(at(15, 0, 0), (std::vector<int>{251, 5, 23}));
    EXPECT_EQ(at(0, 15, 0), (std::vector<int>{10, 233, 37}));
    EXPECT_EQ(at(0, 0, 15), (std::vector<int>{48, 57, 229}));
    double rise[3] = {};
    for (int b = 0; b < 16; ++b) {
        for (int g = 0; g < 16; ++g) {
            for (int r = 0; r < 16; ++r) {
                const std::vector<int> v = at(r, g, b);
                // A step of 17 spreads the 16 levels over 0 to 255, as 15 x 17 = 255. The
                // difference to the table is the entry's rise, which may be negative: full red
                // goes from 255 to 251.
                const int level[3] = {r * 17, g * 17, b * 17};
                // 4096 is 16 x 16 x 16, the number of entries, so the sums end up as means per
                // channel.
                for (int k = 0; k < 3; ++k) rise[k] += (v[k] - level[k]) / 4096.0;
            }
        }
    }
    EXPECT_NEAR(rise[0], 17, 1.5);
    EXPECT_NEAR(rise[1], 19, 1.5);
    EXPECT_NEAR(rise[2], 27, 1.5);
    // The gray curve: entry i is i plus the lift of its range.
    const std::vector<uint8_t> curve = BeautyGrayCurve();
    // The pairs sit at the ends of the curve and around a change of lift: 38 is raised by 2 and 39
    // by 1, so both give 40 and the curve does not fall there. Black and white keep their values.
    for (const auto& entry : std::vector<std::pair<int, int>>{{0, 0},
                                                              {16, 17},
                                                              {38, 40},
                                                              {39, 40},
                                                              {100, 105},
                                                              {109, 114},
                                                              {177, 181},
                                                              {255, 255}}) {
        EXPECT_EQ(curve[4 * entry.first], entry.second) << entry.first;
    }
}

TEST_F(FacePixelTest, TouchColourBlocksAndKernel) {
    // Range 0: nothing is skin, so only the whitening acts: c + (1 - (1 - c)^2 - c) x luma(c).
    const double c = 128 / 255.0;
    // The luma of a gray is the gray itself, and the factor 1.0 is whitening at 100. With c =
    // 0.502 the sum is 0.502 + 0.250 x 0.502 = 0.627, which is level 160.
    const double whitened = c + (1 - (1 - c) * (1 - c) - c) * 1.0 * c;
    const auto level = static_cast<uint8_t>(std::lround(whitened * 255));
    for (bool upsideDown : {false, true}) {
        GLTestTree& t = tree(16, 16);
        FaceTouch effect(&t);
        // With nothing counted as skin, the blur set below has no pixel to act on.
        effect.setSkinColorRange(0);
        effect.setWhiten(100);
        effect.setBlurAmount(3);
        const DrawnPicture out = RunEffect(
            t, effect, MakePatch(16, 16, Rgba8{{128, 128, 128, 255}}, upsideDown), 16, 16);
        ASSERT_TRUE(out.drawn);
        EXPECT_TRUE(PixelNear(out.at(4, 4), Rgba8{{level, level, level, 255}}, 1))
            << int(out.at(4, 4)[0]) << " vs " << int(level);
        // Strength changes are uniforms: the program stays; a block switched off changes it.
        const std::string key = effect.programKey();
        for (float whiten : {10.0f, 55.5f, 99.0f}) {
            effect.setWhiten(whiten);
            RunEffect(t, effect, MakePatch(16, 16, Rgba8{{128, 128, 128, 255}}), 16, 16);
            EXPECT_EQ(effect.programKey(), key);
        }
        // Half a unit counts as switched off: the program key changes and the gray comes out
        // unwhitened, where 10 above still kept the key.
        effect.setWhiten(0.5f);
        const DrawnPicture plain =
            RunEffect(t, effect, MakePatch(16, 16, Rgba8{{128, 128, 128, 255}}), 16, 16);
        EXPECT_NE(effect.programKey(), key);
        EXPECT_TRUE(PixelNear(plain.at(4, 4), Rgba8{{128, 128, 128, 255}}, 1));
    }

    // Even kernels read as the odd one below; the blur is held to 30 (29 x 29 reads).
    EXPECT_EQ(FaceTouch::KernelHalf(4), FaceTouch::KernelHalf(3));
    EXPECT_EQ(FaceTouch::KernelHalf(3), 1);
    // The result is the number of pixels on each side of the centre, and -1 stands for no kernel
    // at all. A size of 1 gives 0, the centre pixel alone.
    EXPECT_EQ(FaceTouch::KernelHalf(0.5f), -1);
    EXPECT_EQ(FaceTouch::KernelHalf(1), 0);
    // 500 is first held to 30, then read as 29, and (29 - 1) / 2 = 14.
    EXPECT_EQ(FaceTouch::KernelHalf(500), 14);
    GLTestTree& t = tree(8, 8);
    FaceTouch effect(&t);
    effect.setBlurAmount(500);
    EXPECT_EQ(effect.getBlurAmount(), 30.0f);
    // A template's value of 500 is held to 30 when it is read.
    effect.streamGroup()
        ->getKeyframeStreamByMatchName("ZE_Face_Touch-0001")
        ->setDefaultValue(PropertyValue(500.0, PropertyValue::kNumber));
    // Writing the stream's default goes round the setter and its limit, so here the reading for
    // the frame has to hold the value.
    effect.prepareForFrame(TimeUnit());
    EXPECT_EQ(effect.blurAmount(), 30.0f);
}

namespace {

// The hue of a colour, 0..1, as the touch-up's program works it out.
double hueOf(double r, double g, double b) {
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double d = high - low;
    // A gray has no hue; it gets 0, which also keeps the divisions below from dividing by zero.
    if (d <= 0.0) return 0.0;
    double h = high == r ? (g - b) / d : high == g ? 2.0 + (b - r) / d : 4.0 + (r - g) / d;
    h /= 6.0;
    // Reds with more blue than green come out below 0 and are moved to the upper end: (255, 0, 51)
    // gives -0.033, so 0.967.
    return h < 0.0 ? h + 1.0 : h;
}

// The touch-up's bilateral blur of pixel (x, y) of a w x h picture (top row first) with half
// kernel `half`, skin hue 0.05 and range 10 %, colour blocks off: the centre when its hue is no
// skin, else the mean of the clamped kernel weighted by the spatial Gaussian (sigma 10) times
// the colour weight of the difference from the centre.
std::array<double, 3> touchReference(const std::vector<Rgba8>& picture, int w, int h, int x, int y,
                                     int half) {
    // Positions outside the picture read the nearest border pixel, so the kernel keeps its full
    // count of reads at the edges.
    const auto at = [&](int px, int py) {
        const Rgba8& p =
            picture[static_cast<size_t>(std::clamp(py, 0, h - 1)) * w + std::clamp(px, 0, w - 1)];
        return std::array<double, 3>{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
    };
    const std::array<double, 3> centre = at(x, y);
    double dist = hueOf(centre[0], centre[1], centre[2]) - 0.05;
    if (std::abs(dist) > 0.5) dist += dist > 0 ? 1.0 : -1.0;
    // The range of 10 % is taken of half the circle, so hues less than 0.05 from the skin hue are
    // smoothed. The hue is tested for the centre only; neighbours of another hue still enter the
    // mean, held down by the colour weight.
    if (std::abs(dist) / 0.5 >= 0.1) return centre;
    std::array<double, 3> total{0, 0, 0};
    double z = 0.0;
    for (int i = -half; i <= half; ++i) {
        for (int j = -half; j <= half; ++j) {
            const std::array<double, 3> c = at(x + i, y + j);
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) d2 += (c[k] - centre[k]) * (c[k] - centre[k]);
            // The colour weight has a sigma of 0.1 on channels of 0 to 1. A step of 14 in green
            // and 7 in red and blue keeps a weight of about 0.8, while the blue band seen from
            // skin gets next to none, so it does not bleed in.
            const double factor =
                std::exp(-0.5 * d2 / 0.01) * std::exp(-0.5 * (i * i + j * j) / 100.0);
            z += factor;
            for (int k = 0; k < 3; ++k) total[k] += factor * c[k];
        }
    }
    // The centre pixel has weight 1, so the sum cannot be 0 as long as half is 0 or more. A half
    // of -1 would skip the loops and must not be passed.
    for (double& v : total) v /= z;
    return total;
}

}  // namespace

// Compares the whole picture with touchReference, borders and the edge of the blue band included,
// for a 3 x 3 and a 9 x 9 kernel.
TEST_F(FacePixelTest, TouchKernelMatchesTheBilateralMean) {
    // Skin tones with steps the colour weight tells apart, and a blue band that is no skin.
    constexpr int kSide = 24;
    std::vector<Rgba8> picture(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool band = x >= 18;
            // Tiles of 3 x 4 pixels take the steps 0, 14 and 28 in turn. All three tones stay
            // within the skin range: their hues are about 0.045, 0.056 and 0.067.
            const int step = ((x / 3 + y / 4) % 3) * 14;
            picture[static_cast<size_t>(y) * kSide + x] =
                band
                    ? Rgba8{{40, 60, 200, 255}}
                    : Rgba8{{static_cast<uint8_t>(190 + step / 2), static_cast<uint8_t>(110 + step),
                             static_cast<uint8_t>(80 + step / 2), 255}};
        }
    }
    for (bool upsideDown : {false, true}) {
        // Skin Blur 9 gives a 9 x 9 kernel; the blur is a loop whatever the kernel.
        for (float blur : {3.0f, 9.0f}) {
            SCOPED_TRACE(blur);
            GLTestTree& t = tree(kSide, kSide);
            FaceTouch effect(&t);
            // The whitening starts at 30, so it has to be switched off or it would brighten the
            // picture on top of the blur. The other two colour blocks start at 0.
            effect.setWhiten(0);
            effect.setBlurAmount(blur);
            const DrawnPicture out = RunEffect(
                t, effect,
                MakePicture(
                    kSide, kSide,
                    [&](int x, int y) { return picture[static_cast<size_t>(y) * kSide + x]; },
                    upsideDown),
                kSide, kSide);
            ASSERT_TRUE(out.drawn);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const std::array<double, 3> expected =
                        touchReference(picture, kSide, kSide, x, y, FaceTouch::KernelHalf(blur));
                    const Rgba8 want = ToRgba8(expected[0], expected[1], expected[2], 1.0);
                    EXPECT_TRUE(PixelNear(out.at(x, y), want, 1)) << x << "," << y;
                }
            }
            // The blur changes the skin: the picture is not passed through.
            EXPECT_NE(out.at(5, 5), picture[5 * kSide + 5]);
        }
    }
}

TEST_F(FacePixelTest, TouchLargestKernelIsOneProgramAndDraws) {
    // Skin Blur 30 (29 x 29 reads) uses the program of Skin Blur 3: the kernel is a uniform.
    GLTestTree& t = tree(16, 16);
    FaceTouch effect(&t);
    effect.setWhiten(0);
    effect.setBlurAmount(3);
    const Rgba8 skin{{200, 120, 90, 255}};
    ASSERT_TRUE(RunEffect(t, effect, MakePatch(16, 16, skin), 16, 16).drawn);
    const std::string key = effect.programKey();
    // Changing the blur on the same effect and comparing the keys of the two draws shows that the
    // kernel size is no part of the key.
    effect.setBlurAmount(30);
    const DrawnPicture out = RunEffect(t, effect, MakePatch(16, 16, skin), 16, 16);
    ASSERT_TRUE(out.drawn);
    EXPECT_EQ(effect.programKey(), key);
    // A flat picture blurs to itself.
    EXPECT_TRUE(PixelNear(out.at(8, 8), skin, 1));
}

TEST_F(FacePixelTest, TouchGettersAnswerTheValuesSetHeldToTheirRanges) {
    GLTestTree& t = tree(8, 8);
    FaceTouch effect(&t);
    // The defaults before anything is set.
    EXPECT_EQ(effect.getBlurAmount(), 9.0f);
    EXPECT_EQ(effect.getSkinColorRange(), 10.0f);
    EXPECT_EQ(effect.getWhiten(), 30.0f);
    EXPECT_EQ(effect.getRedden(), 0.0f);
    EXPECT_EQ(effect.getPinking(), 0.0f);
    using Setter = void (FaceTouch::*)(float);
    using Getter = float (FaceTouch::*)() const;
    // One strength's setter and getter as member pointers, with its upper limit and its stream's
    // match name, so that a single loop covers them. The blur is not in the table; its limit is 30
    // and the test of the colour blocks checks it.
    struct Case {
        const char* name;
        Setter set;
        Getter get;
        float max;
        const char* key;
    };
    const Case cases[] = {
        {"range", &FaceTouch::setSkinColorRange, &FaceTouch::getSkinColorRange, 100,
         "ZE_Face_Touch-0002"},
        {"whiten", &FaceTouch::setWhiten, &FaceTouch::getWhiten, 100, "ZE_Face_Touch-0003"},
        {"redden", &FaceTouch::setRedden, &FaceTouch::getRedden, 100, "ZE_Face_Touch-0004"},
        {"pinking", &FaceTouch::setPinking, &FaceTouch::getPinking, 100, "ZE_Face_Touch-0005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (effect.*c.set)(42.5f);
        // A value inside the range comes back unrounded; the two checks after it show both ends of
        // the range.
        EXPECT_EQ((effect.*c.get)(), 42.5f);
        (effect.*c.set)(500);
        EXPECT_EQ((effect.*c.get)(), c.max);
        (effect.*c.set)(-3);
        EXPECT_EQ((effect.*c.get)(), 0.0f);
        // The stream's default is what the getter reads.
        effect.streamGroup()->getKeyframeStreamByMatchName(c.key)->setDefaultValue(
            PropertyValue(7.0, PropertyValue::kNumber));
        // The last value set was held to 0, so a 7 here shows that the getter reads the stream and
        // keeps no copy from the setter.
        EXPECT_EQ((effect.*c.get)(), 7.0f);
    }
}

namespace {

// The limits leave room for rounding and filtering near the sticker's edge, while the gray of the
// background fails on red already.
bool isRed(const Rgba8& p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }

}  // namespace

TEST_F(FacePixelTest, StickerSitsOnItsLandmarks) {
    // Landmark 4 of the 128-pixel face is at (64, 70.4); cheek to cheek (127 to 356) is 64 px, so
    // base scale 0.5 makes the 16 x 16 picture 32 px wide and tall: x 48..80, y 54.4..86.4.
    const std::string folder = std::string(TOLVANE_FIXTURES_DIR) + "/face/";
    const Rgba8 grey{{100, 100, 100, 255}};
    struct Case {
        const char* label;
        const char* name;
        bool shows;
    };
    // A rejected name costs only its sticker: the layer is still drawn and stays gray at the inner
    // points as well.
    const Case cases[] = {{"picture at the nose tip", "sticker/red.png", true},
                          {"a name leaving the folder loads nothing", "../outside.png", false},
                          {"an absolute name loads nothing", "/etc/hostname", false}};
    const std::vector<float> face = scriptedFace(0, 0, 128);
    for (bool upsideDown : {false, true}) {
        for (const Case& c : cases) {
            GLTestTree& t = tree(128, 128);
            FaceSticker effect(&t);
            JsonDocument doc;
            const std::string json = std::string(R"({"items":[{"name":")") + c.name +
                                     R"(","position":1,"baseScale":0.5,"width":16,"height":16}]})";
            ASSERT_TRUE(JsonReader::ParseObject(json, doc));
            effect.loadItems(doc, folder);
            ASSERT_TRUE(effect.addFace(face.data(), 936));
            const DrawnPicture out =
                RunEffect(t, effect, MakePatch(128, 128, grey, upsideDown), 128, 128);
            ASSERT_TRUE(out.drawn) << c.label;
            // The inner points lie just inside the corners of the box and the outer ones just
            // beyond its sides. A sticker placed upside down would cover y 41.6 to 73.6, so it
            // would miss (49, 84) and cover (64, 52).
            for (const auto& inside : std::vector<std::pair<int, int>>{
                     {64, 70}, {49, 56}, {78, 84}, {49, 84}, {78, 56}}) {
                const Rgba8& p = out.at(inside.first, inside.second);
                EXPECT_EQ(isRed(p), c.shows)
                    << c.label << " at " << inside.first << "," << inside.second;
            }
            for (const auto& outside :
                 std::vector<std::pair<int, int>>{{46, 70}, {81, 70}, {64, 52}, {64, 88}, {5, 5}}) {
                EXPECT_TRUE(PixelNear(out.at(outside.first, outside.second), grey, 1))
                    << c.label << " at " << outside.first << "," << outside.second;
            }
            // "duration" 1: drawn while the counter is 0 or 1, then the input passes.
            RunEffect(t, effect, MakePatch(128, 128, grey), 128, 128);
            // The draw before it only moves the counter on, so its result is not looked at. This
            // one must be gray even for the picture that loaded.
            const DrawnPicture third = RunEffect(t, effect, MakePatch(128, 128, grey), 128, 128);
            EXPECT_TRUE(PixelNear(third.at(64, 70), grey, 1)) << c.label;
        }
    }
}

TEST_F(FacePixelTest, StickerSequenceAndEdgeCases) {
    const std::string folder = std::string(TOLVANE_FIXTURES_DIR) + "/face/";
    const Rgba8 grey{{100, 100, 100, 255}};
    const std::vector<float> face = scriptedFace(0, 0, 128);
    struct Case {
        const char* label;
        const char* item;
        // The length of the list sets how many times the effect is drawn, so a sequence lists each
        // step and a skipped sticker needs one gray entry.
        std::vector<Rgba8> centre;  // at (64, 70) on successive draws
    };
    const Rgba8 blue{{0, 0, 255, 255}};
    const Rgba8 cyan{{0, 255, 255, 255}};
    // The sequence has two pictures and starts again at the third draw. In the last item index 900
    // is past the final landmark, 467, so there is no point to anchor to. The skipped stickers
    // still expect a drawn layer, the plain gray input.
    const Case cases[] = {
        {"a sequence steps one picture a draw, without end",
         R"({"name":"sticker/blue.png","frames":2,"duration":0,"baseScale":0.5,"width":1,"height":1})",
         {blue, cyan, blue, cyan}},
        {"width 0 draws nothing", R"({"name":"sticker/red.png","width":0,"height":16})", {grey}},
        // Position 5 without indices has no width: the sticker is skipped, not spread.
        {"no width to measure",
         R"({"name":"sticker/red.png","position":5,"width":16,"height":16})",
         {grey}},
        {"an anchor past the face",
         R"({"name":"sticker/red.png","position":2,"centerIndexList":[900],"startIndex":10,"endIndex":152,"width":1,"height":1})",
         {grey}},
    };
    for (const Case& c : cases) {
        // A fresh tree and effect for each case start the sequence at its first picture.
        GLTestTree& t = tree(128, 128);
        FaceSticker effect(&t);
        JsonDocument doc;
        ASSERT_TRUE(JsonReader::ParseObject(std::string(R"({"items":[)") + c.item + "]}", doc));
        effect.loadItems(doc, folder);
        effect.addFace(face.data(), 936);
        for (size_t draw = 0; draw < c.centre.size(); ++draw) {
            const DrawnPicture out = RunEffect(t, effect, MakePatch(128, 128, grey), 128, 128);
            EXPECT_TRUE(out.drawn) << c.label;
            EXPECT_TRUE(PixelNear(out.at(64, 70), c.centre[draw], 1))
                << c.label << " draw " << draw;
        }
    }
    // An "items" object, an empty array: no stickers, the input is copied.
    for (const char* text : {R"({"items":{}})", R"({"items":[]})", R"({"items":[1,"x"]})"}) {
        GLTestTree& t = tree(16, 16);
        FaceSticker effect(&t);
        JsonDocument doc;
        ASSERT_TRUE(JsonReader::ParseObject(text, doc));
        effect.loadItems(doc, folder);
        // The third text has a proper array, but its entries are a number and a string instead of
        // objects, and neither makes a sticker.
        EXPECT_EQ(effect.stickerCount(), 0u) << text;
    }
}

TEST_F(FacePixelTest, LandmarkDisplayDrawsAtMostSixtyEightPoints) {
    const Rgba8 white{{255, 255, 255, 255}};
    const Rgba8 black{{0, 0, 0, 255}};
    // Point k at (4 + 6 (k mod 40), 8 + 16 (k / 40)): 80 points, of which 68 are drawn.
    std::vector<float> points;
    // Two rows of 40 points at y = 8 and y = 24, each on a pixel centre by the added half. The
    // limit of 68 falls inside the second row, after its 28th point.
    for (int k = 0; k < 80; ++k) {
        points.push_back(static_cast<float>(4 + 6 * (k % 40)) + 0.5f);
        points.push_back(static_cast<float>(8 + 16 * (k / 40)) + 0.5f);
    }
    struct Case {
        // The effect is given a count of floats, two to a point: 40 floats are 20 points, and 160
        // are 80 points, cut to 68.
        int floats;
        int drawn;
    };
    for (bool upsideDown : {false, true}) {
        for (const Case& c : {Case{40, 20}, Case{160, 68}, Case{0, 0}}) {
            GLTestTree& t = tree(256, 32);
            FaceLandmarkDisplay effect(&t);
            effect.updateLandmark(points.data(), c.floats);
            // The recorder has to exist before the draw to see its calls. It is made anew for each
            // case, so counts do not add up.
            GLDrawRecorder recorder;
            const DrawnPicture out =
                RunEffect(t, effect, MakePatch(256, 32, white, upsideDown), 256, 32);
            ASSERT_TRUE(out.drawn);
            // The points are drawn through the driver's table, where the GL check sees them.
            EXPECT_EQ(recorder.count(GL_POINTS, c.drawn), c.drawn > 0 ? 1 : 0);
            // The loop goes over all 80 places, so points beyond the drawn count must have left
            // the white background as it was.
            for (int k = 0; k < 80; ++k) {
                const Rgba8& p = out.at(4 + 6 * (k % 40), 8 + 16 * (k / 40));
                EXPECT_TRUE(PixelNear(p, k < c.drawn ? black : white, 1))
                    << c.floats << " floats, point " << k;
            }
            EXPECT_TRUE(PixelNear(out.at(1, 20), white, 1));
        }
    }
}

TEST_F(FacePixelTest, SixtyEightPointReshapeEnlargesTheEyes) {
    // Eye corners 36, 39 and 42, 45: eye centres (48, 64) and (80, 64), eye distance 32; every
    // other landmark at the origin with its strength 0.
    std::vector<float> face(136, 0.0f);
    const auto set = [&](int i, float x, float y) {
        face[2 * i] = x;
        face[2 * i + 1] = y;
    };
    set(36, 40, 64);
    set(39, 56, 64);
    set(42, 72, 64);
    set(45, 88, 64);
    struct Case {
        const char* label;
        int values;
        bool warped;
    };
    // Ten values are five points, too few to have eyes. The face is accepted all the same, and the
    // picture is expected to come out unwarped.
    for (const Case& c : {Case{"full face", 136, true}, Case{"part of a face", 10, false}}) {
        GLTestTree& t = tree(128, 128);
        FaceReshapeEffect effect(&t);
        effect.updateEyeEnlargeStrength(4.0f);
        ASSERT_TRUE(effect.addFace(face.data(), c.values));
        const DrawnPicture out = RunEffect(t, effect, MakePicture(128, 128, coordinate), 128, 128);
        ASSERT_TRUE(out.drawn);
        int bad = 0;
        // The window holds both eye circles, which have a radius of 32 x 0.33 = 10.56 around
        // (49.6, 64) and (78.4, 64), with a margin that must stay unmoved.
        for (int y = 40; y < 90; ++y) {
            for (int x = 20; x < 110; ++x) {
                V2 p{x + 0.5, y + 0.5};
                if (c.warped) {
                    const V2 left{48, 64};
                    const V2 right{80, 64};
                    // The same enlargement as in the 468-point warp, with the eye distance of 32
                    // put in directly. Positions stay well inside the picture, so no clamp is
                    // needed below.
                    p = bulge(p, left + (right - left) * 0.05, 32 * 0.33, 4.0);
                    p = bulge(p, right + (left - right) * 0.05, 32 * 0.33, 4.0);
                }
                const Rgba8& got = out.at(x, y);
                if (std::abs(got[0] - std::floor(p.x)) > 1 ||
                    std::abs(got[1] - std::floor(p.y)) > 1) {
                    ++bad;
                }
            }
        }
        EXPECT_EQ(bad, 0) << c.label;
    }
    GLTestTree& t = tree(8, 8);
    FaceReshapeEffect effect(&t);
    // No values at all are refused, unlike the partial face above.
    EXPECT_FALSE(effect.addFace(face.data(), 0));
}
