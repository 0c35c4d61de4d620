/*
 * Renders every blend mode through AEBlendPass2 over a row of colour pairs and compares the pixels
 * with the same formulas computed on the CPU in doubles. Each pair becomes one texel of a
 * background and a picture texture, and the pass draws into the destination pushed on the frame
 * buffer manager, which has to stay pushed until the last mode is read back. On the CPU side most
 * modes apply one function to each channel, while the four HSL modes convert whole colours and
 * back. A separate test checks the mode names and shader text without drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Render/GPU/AEBlendPass2.h"
#include "Render/GPU/BlendModes.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

using Rgb = std::array<double, 3>;

// An independent CPU statement of every mode, from the formulas of the blend-mode table: B is
// the base (drawn below), S the blend colour (being drawn).
double overlay(double b, double s) { return b < 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s); }
// The test for s == 1 avoids a division by zero and makes the result 1 even for a base of 0, a
// case the swatch contains.
double colorDodge(double b, double s) { return s == 1 ? s : std::min(b / (1 - s), 1.0); }
double colorBurn(double b, double s) { return s == 0 ? s : std::max(1 - (1 - b) / s, 0.0); }
// Each half of the blend range is stretched to 0..1: s = 0.25 burns with 0.5, s = 0.75 dodges with
// 0.5. At s = 0.5 the dodge by 0 leaves the base unchanged.
double vividLight(double b, double s) {
    return s < 0.5 ? colorBurn(b, 2 * s) : colorDodge(b, 2 * (s - 0.5));
}
double reflect(double b, double s) { return s == 1 ? s : std::min(b * b / (1 - s), 1.0); }

// Hue, saturation and lightness all lie in 0..1, hue being a fraction of a full turn. Greys return
// early because their zero delta would be a divisor below. Example: (0.2, 0.6, 0.4) has delta 0.4,
// lightness 0.4, saturation 0.5 and hue 1/3 + 0.667 - 0.583 = 0.417.
Rgb toHsl(const Rgb& c) {
    const double mn = std::min({c[0], c[1], c[2]}), mx = std::max({c[0], c[1], c[2]});
    const double delta = mx - mn, l = (mx + mn) / 2;
    if (delta == 0) return {0, 0, l};
    const double s = l < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    const double dr = ((mx - c[0]) / 6 + delta / 2) / delta;
    const double dg = ((mx - c[1]) / 6 + delta / 2) / delta;
    const double db = ((mx - c[2]) / 6 + delta / 2) / delta;
    double h = 0;
    if (c[0] == mx) {
        h = db - dg;
    } else if (c[1] == mx) {
        h = 1.0 / 3 + dr - db;
    } else {
        h = 2.0 / 3 + dg - dr;
    }
    // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    return {h, s, l};
}

double hueToRgb(double f1, double f2, double h) {
    if (h < 0)
        h += 1;
    else if (h > 1)
        h -= 1;
    if (6 * h < 1) return f1 + (f2 - f1) * 6 * h;
    if (2 * h < 1) return f2;
    if (3 * h < 2) return f1 + (f2 - f1) * (2.0 / 3 - h) * 6;
    return f1;
}

Rgb fromHsl(const Rgb& hsl) {
    const double h = hsl[0], s = hsl[1], l = hsl[2];
    if (s == 0) return {l, l, l};
    // f2 is the largest channel and f1 the smallest, with the lightness midway between them. Hue
    // 0.417, saturation 0.5 and lightness 0.4 give f2 = 0.6 and f1 = 0.2, and so (0.2, 0.6, 0.4)
    // again.
    const double f2 = l < 0.5 ? l * (1 + s) : (l + s) - s * l;
    const double f1 = 2 * l - f2;
    return {hueToRgb(f1, f2, h + 1.0 / 3), hueToRgb(f1, f2, h), hueToRgb(f1, f2, h - 1.0 / 3)};
}

double sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

Rgb expectedBlend(BlendMode mode, const Rgb& base, const Rgb& blend) {
    // Per-channel modes fill this in and fall through to the final return; the HSL modes return
    // from inside the switch. A new mode needs a case here, since calling an empty std::function
    // throws.
    std::function<double(double, double)> channel;
    switch (mode) {
        case kBlendNormal:
            channel = [](double, double s) { return s; };
            break;
        case kBlendLighten:
            channel = [](double b, double s) { return std::max(s, b); };
            break;
        case kBlendDarken:
            channel = [](double b, double s) { return std::min(s, b); };
            break;
        case kBlendMultiply:
            channel = [](double b, double s) { return b * s; };
            break;
        case kBlendAverage:
            channel = [](double b, double s) { return (b + s) / 2; };
            break;
        case kBlendAdd:
            channel = [](double b, double s) { return b + s; };
            break;
        case kBlendSubtract:
            channel = [](double b, double s) { return std::max(b - s, 0.0); };
            break;
        case kBlendDifference:
            channel = [](double b, double s) { return std::fabs(b - s); };
            break;
        case kBlendNegation:
            // The result climbs to 1 where b + s = 1 and falls again beyond it: 0.8 and 0.6 give 1
            // - 0.4 = 0.6.
            channel = [](double b, double s) { return 1 - std::fabs(1 - b - s); };
            break;
        case kBlendExclusion:
            channel = [](double b, double s) { return b + s - 2 * b * s; };
            break;
        case kBlendScreen:
            channel = [](double b, double s) { return 1 - (1 - b) * (1 - s); };
            break;
        case kBlendOverlay:
            channel = overlay;
            break;
        case kBlendSoftLight:
            channel = [](double b, double s) {
                // Both branches give b at s = 0.5, so a mid-grey blend leaves the base as it is.
                return s < 0.5 ? 2 * b * s + b * b * (1 - 2 * s)
                               : std::sqrt(b) * (2 * s - 1) + 2 * b * (1 - s);
            };
            break;
        case kBlendHardLight:
            channel = [](double b, double s) { return overlay(s, b); };
            break;
        case kBlendColorDodge:
            channel = colorDodge;
            break;
        case kBlendColorBurn:
            channel = colorBurn;
            break;
        case kBlendLinearDodge:
            channel = [](double b, double s) { return std::min(b + s, 1.0); };
            break;
        case kBlendLinearBurn:
            channel = [](double b, double s) { return std::max(b + s - 1, 0.0); };
            break;
        case kBlendLinearLight:
            channel = [](double b, double s) {
                return s < 0.5 ? std::max(b + 2 * s - 1, 0.0) : std::min(b + 2 * (s - 0.5), 1.0);
            };
            break;
        case kBlendVividLight:
            channel = vividLight;
            break;
        case kBlendPinLight:
            channel = [](double b, double s) {
                // A dark blend caps the base and a light one lifts it: s = 0.25 limits it to 0.5
                // at most, s = 0.75 to 0.5 at least.
                return s < 0.5 ? std::min(b, 2 * s) : std::max(b, 2 * (s - 0.5));
            };
            break;
        case kBlendHardMix:
            channel = [](double b, double s) { return vividLight(b, s) < 0.5 ? 0.0 : 1.0; };
            break;
        case kBlendReflect:
            channel = reflect;
            break;
        case kBlendGlow:
            channel = [](double b, double s) { return reflect(s, b); };
            break;
        case kBlendPhoenix:
            // Equal to 1 - |b - s|, so equal colours give white.
            channel = [](double b, double s) { return std::min(b, s) - std::max(b, s) + 1; };
            break;
        case kBlendHue: {
            const Rgb b = toHsl(base), s = toHsl(blend);
            // The signs drop the saturation to 0 for a grey or black blend. Such a colour has no
            // hue of its own, and its placeholder hue 0 would otherwise tint the result red.
            return fromHsl({s[0], b[1] * sign(s[1]) * sign(s[2]), b[2]});
        }
        case kBlendSaturation: {
            const Rgb b = toHsl(base);
            return fromHsl({b[0], toHsl(blend)[1], b[2]});
        }
        case kBlendColor: {
            const Rgb s = toHsl(blend);
            return fromHsl({s[0], s[1], toHsl(base)[2]});
        }
        case kBlendLuminosity: {
            const Rgb b = toHsl(base);
            return fromHsl({b[0], b[1], toHsl(blend)[2]});
        }
    }
    return {channel(base[0], blend[0]), channel(base[1], blend[1]), channel(base[2], blend[2])};
}

// Pairs of (base, blend) bytes: ordinary colours, the exact 0 and 1 edges of the dodge, burn,
// reflect and glow modes, grey and black blend colours for the HSL modes, equal colours. The
// pairs stay clear of ill-conditioned spots (a base near 1 burnt by a blend near 0, a Hard Mix
// exactly at its 0.5 threshold): there llvmpipe's texel conversion, which reads 250 as
// 249.875 / 255, would be amplified beyond one 8-bit step.
struct SwatchPair {
    Rgba8 base;
    Rgba8 blend;
};
const SwatchPair kSwatch[] = {
    {{51, 128, 204, 255}, {153, 77, 26, 255}},  {{255, 0, 128, 255}, {0, 255, 255, 255}},
    {{90, 200, 30, 255}, {200, 90, 160, 255}},  {{255, 255, 255, 255}, {100, 180, 60, 255}},
    {{200, 60, 90, 255}, {128, 128, 128, 255}}, {{12, 240, 180, 255}, {245, 20, 100, 255}},
    {{120, 80, 40, 255}, {0, 0, 0, 255}},       {{70, 140, 210, 255}, {70, 140, 210, 255}},
    {{0, 64, 200, 255}, {255, 192, 40, 255}},
};
constexpr int kSwatchSize = sizeof kSwatch / sizeof kSwatch[0];

// Byte 255 becomes exactly 1.0, which the equality tests in colorDodge and reflect depend on.
Rgb toUnit(const Rgba8& c) { return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0}; }

class BlendModesTest : public GLTest {};

}  // namespace

// Every mode over every swatch pair: opaque picture over opaque background, so the pass writes
// Blend(base, blend) itself, stored in 8 bits.
TEST_F(BlendModesTest, EveryModeMatchesItsFormula) {
    GLTestTree tree(kSwatchSize, 1);
    std::vector<Rgba8> bases, blends;
    for (const SwatchPair& pair : kSwatch) {
        bases.push_back(pair.base);
        blends.push_back(pair.blend);
    }
    auto background = MakeSharedTexture(kSwatchSize, 1, bases);
    auto picture = MakeSharedTexture(kSwatchSize, 1, blends);
    auto target = MakeTargetTexture(kSwatchSize, 1);
    auto destination = std::make_shared<GLRenderDestination>(target);
    tree.mSettings->mFrameBufferManager->pushDestination(destination);
    AEBlendPass2 pass(&tree);
    pass.setPreviousTexture(background);
    tree.beginFrame();

    for (int m = 0; m < kBlendModeCount; ++m) {
        const BlendMode mode = static_cast<BlendMode>(m);
        // One pass object serves all modes, so this also checks that a mode change takes effect
        // after earlier draws.
        pass.setBlendMode(mode);
        // Stops the test on failure, because the target would then not hold this mode's pixels.
        ASSERT_TRUE(pass.draw(picture, TimeUnit()));
        const std::vector<Rgba8> out = ReadTexture(*target);
        for (int i = 0; i < kSwatchSize; ++i) {
            const Rgb expected = expectedBlend(mode, toUnit(bases[i]), toUnit(blends[i]));
            const Rgba8 expectedBytes = ToRgba8(expected[0], expected[1], expected[2], 1.0);
            EXPECT_TRUE(PixelNear(out[i], expectedBytes, 1))
                << BlendModes::GetBlendDisplayName(mode) << ", base " << ToString(bases[i])
                << ", blend " << ToString(blends[i]);
        }
    }
    tree.mSettings->mFrameBufferManager->popDestination();
    // Tolerance 0: drawing must leave both input textures untouched.
    EXPECT_TRUE(PixelsNear(ReadTexture(*picture), blends, 0));
    EXPECT_TRUE(PixelsNear(ReadTexture(*background), bases, 0));
}

TEST(BlendModes, NamesAndDefinitions) {
    EXPECT_EQ(BlendModes::GetBlendName(kBlendNormal), "BlendNormal");
    EXPECT_EQ(BlendModes::GetBlendName(kBlendLuminosity), "BlendLuminosity");
    EXPECT_EQ(BlendModes::GetBlendDisplayName(kBlendSoftLight), "Soft Light");
    // Values outside the enum, on either side, must give an empty string.
    EXPECT_EQ(BlendModes::GetBlendDisplayName(static_cast<BlendMode>(-1)), "");
    EXPECT_EQ(BlendModes::GetBlendDefineStr(static_cast<BlendMode>(29)), "");
    for (int m = 0; m < kBlendModeCount; ++m) {
        const BlendMode mode = static_cast<BlendMode>(m);
        const std::string name = BlendModes::GetBlendName(mode);
        // The table is indexed by mode value, so its entries have to keep the order of the enum.
        EXPECT_EQ(StaticBlendNames[m].mode, mode);
        // Ties the name to the shader text: the definition must contain a function of exactly that
        // name and signature.
        EXPECT_NE(
            BlendModes::GetBlendDefineStr(mode).find("vec3 " + name + "(vec3 base, vec3 blend)"),
            std::string::npos)
            << name;
    }
    // Modes built on others carry their helpers: Hard Light pastes the whole Overlay text.
    EXPECT_NE(BlendModes::GetBlendDefineStr(kBlendHardLight).find("float BlendOverlayf"),
              std::string::npos);
    EXPECT_NE(BlendModes::GetBlendDefineStr(kBlendHue).find("vec3 HSLToRGB"), std::string::npos);
}
