// The radial and directional blurs against a CPU alpha-weighted average, on OpenGL ES 2 and 3,
// over a picture of opaque, half-transparent (alpha 128) and transparent areas whose
// transparent pixels hold white: a sample's colour counts by its alpha, so no white may show,
// and half-transparent colour keeps every bit it has (its premultiplied value is no whole byte).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "Render/Effects/Blur/CCRadialBlur.h"
#include "Render/Effects/Blur/DirectionalBlurEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 40;
const Rgba8 kOpaque{230, 60, 20, 255};
const Rgba8 kHalf{20, 121, 213, 128};
const Rgba8 kClear{255, 255, 255, 0};

// 8 x 8 blocks in diagonal stripes of opaque, half-transparent and transparent, so that every
// pair of areas meets.
Rgba8 blocks(int x, int y) {
    switch ((x / 8 + y / 8) % 3) {
        case 0:
            return kOpaque;
        case 1:
            return kHalf;
        default:
            return kClear;
    }
}

using Sum = std::array<double, 4>;

// The picture's premultiplied colour and alpha at texel (x, y) (y from the top), edges repeated.
Sum premultiplied(int x, int y) {
    const Rgba8 p = blocks(std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
    const double a = p[3] / 255.0;
    return {p[0] / 255.0 * a, p[1] / 255.0 * a, p[2] / 255.0 * a, a};
}

// A linear fetch of the premultiplied picture at pixel position (px, py), y downwards; nothing
// off the picture.
Sum fetch(double px, double py) {
    if (!(px >= 0.0 && px < kWidth && py > 0.0 && py <= kHeight)) return {0, 0, 0, 0};
    const double tx = px - 0.5;
    const double ty = py - 0.5;
    const int x0 = static_cast<int>(std::floor(tx));
    const int y0 = static_cast<int>(std::floor(ty));
    const double fx = tx - x0;
    const double fy = ty - y0;
    Sum out{};
    for (int k = 0; k < 4; ++k) {
        const double top = premultiplied(x0, y0)[k] * (1 - fx) + premultiplied(x0 + 1, y0)[k] * fx;
        const double bottom =
            premultiplied(x0, y0 + 1)[k] * (1 - fx) + premultiplied(x0 + 1, y0 + 1)[k] * fx;
        out[k] = top * (1 - fy) + bottom * fy;
    }
    return out;
}

// The radial blur's sums for one pixel: premultiplied colour, alpha, and the weights.
struct RadialSums {
    Sum colour{};
    double weight = 0.0;

    void add(const Sum& s, double w) {
        for (int k = 0; k < 4; ++k) colour[k] += s[k] * w;
        weight += w;
    }
    // Straight colour (the colour over the summed alpha) and the alpha over the weights.
    Sum result() const {
        Sum out{};
        for (int k = 0; k < 3; ++k) out[k] = colour[3] > 0.0 ? colour[k] / colour[3] : 0.0;
        out[3] = colour[3] / weight;
        return out;
    }
};

// The radial blur of the picture at pixel (x, y), quality 10, worked out as the effect samples
// it: the pixel itself, then samples along the line to the centre (zoom) or the circle around it
// (spin), the step widened so that at most 128 reach the end.
Sum radialAverage(int type, double amount, double cx, double cy, int x, int y) {
    constexpr double kQuality = 0.1;
    constexpr int kMaxSamples = 128;
    const double px = x + 0.5;
    const double py = y + 0.5;
    RadialSums sums;
    sums.add(premultiplied(x, y), 1.0);
    auto step = [&](double length) {
        return std::max(std::min(1.0 / std::pow(kQuality, 1.5), length),
                        (length - 1.0) / (kMaxSamples - 1));
    };
    if (type <= CCRadialBlur::kZoomBothWays) {
        const double strength =
            type == CCRadialBlur::kZoomBothWays ? std::abs(amount) / 400.0 : amount / 200.0;
        const double dx = px - cx;
        const double dy = py - cy;
        const double length = std::hypot(dx, dy) * std::abs(strength);
        const double stepSize = step(length);
        for (int k = 0; k < kMaxSamples; ++k) {
            const double i = 1.0 + k * stepSize;
            if (i > length) break;
            const double percent = i / length;
            const double weight = type == CCRadialBlur::kZoomFading ? 1.0 - percent : 1.0;
            const double reach = percent * strength;
            sums.add(fetch(px - reach * dx, py - reach * dy), weight);
            if (type == CCRadialBlur::kZoomBothWays) {
                sums.add(fetch(px + reach * dx, py + reach * dy), weight);
            }
        }
        return sums.result();
    }
    const double turn =
        amount * (type == CCRadialBlur::kSpinBothWays ? 1.0 : 2.0) * 0.017453292519943;
    const double length = std::abs(std::hypot(px - cx, py - cy) * turn);
    const double stepSize = step(length);
    auto rotated = [&](double angle) {
        const double vx = px - cx;
        const double vy = py - cy;
        return fetch(cx + vx * std::cos(angle) - vy * std::sin(angle),
                     cy + vx * std::sin(angle) + vy * std::cos(angle));
    };
    for (int k = 0; k < kMaxSamples; ++k) {
        const double i = 1.0 + k * stepSize;
        if (type == CCRadialBlur::kSpinBothWays ? i > length : i >= length) break;
        const double percent = i / length;
        const double weight = type == CCRadialBlur::kSpinFading ? 1.0 - percent : 1.0;
        if (type == CCRadialBlur::kSpinBothWays) sums.add(rotated(turn * percent), weight);
        sums.add(rotated(-turn * percent), weight);
    }
    return sums.result();
}

void setNumber(RenderEffect& effect, const std::string& key, double value) {
    effect.streamGroup()->getKeyframeStreamByMatchName(key)->setDefaultValue(
        PropertyValue(value, PropertyValue::kNumber));
}

// Colour within 2 steps wherever the expected alpha leaves at least 2 steps to show it; alpha
// within 2 steps everywhere.
::testing::AssertionResult nearAverage(const Rgba8& got, const Sum& expected) {
    const Rgba8 want = ToRgba8(expected[0], expected[1], expected[2], expected[3]);
    const bool shown = expected[3] * 255.0 >= 2.0;
    for (int k = 0; k < 4; ++k) {
        if (k < 3 && !shown) continue;
        if (std::abs(got[k] - want[k]) > 2) {
            return ::testing::AssertionFailure()
                   << "got " << ToString(got) << ", the average is " << ToString(want);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Every radial type, zoom and spin, upright and upside down, pixel by pixel.
TEST_F(GLTest, RadialBlurIsTheAlphaWeightedAverage) {
    const struct {
        int type;
        double amount;
    } cases[] = {{CCRadialBlur::kZoom, 60.0},         {CCRadialBlur::kZoomFading, 80.0},
                 {CCRadialBlur::kZoomBothWays, 90.0}, {CCRadialBlur::kSpin, 15.0},
                 {CCRadialBlur::kSpinBothWays, 20.0}, {CCRadialBlur::kSpinFading, 25.0}};
    const double cx = 21.0;
    const double cy = 17.0;
    for (const auto& c : cases) {
        for (bool upsideDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " upside down " << upsideDown);
            GLTestTree tree(kWidth, kHeight);
            CCRadialBlur effect(&tree);
            setNumber(effect, "CC Radial Blur-0001", c.type);
            setNumber(effect, "CC Radial Blur-0002", c.amount);
            effect.streamGroup()
                ->getKeyframeStreamByMatchName("CC Radial Blur-0004")
                ->setDefaultValue(PropertyValue(
                    Vec2T<float>(static_cast<float>(cx), static_cast<float>(cy)), true));
            const DrawnPicture out =
                RunEffect(tree, effect, MakePicture(kWidth, kHeight, blocks, upsideDown, true),
                          kWidth, kHeight);
            ASSERT_TRUE(out.drawn);
            // The first few wrong pixels are told.
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const auto near =
                        nearAverage(out.at(x, y), radialAverage(c.type, c.amount, cx, cy, x, y));
                    if (!near && ++wrong <= 5)
                        ADD_FAILURE() << x << "," << y << ": " << near.message();
                }
            }
        }
    }
}

// The directional blur's samples are jittered pixel by pixel, so the pixels checked are those
// whose smear (length 10 along the rows or the diagonal up to the right: samples up to 6 pixels
// either way, and a texel further for the linear fetches) meets one colour besides
// transparency: their average colour is
// that colour, whatever the jitter, and their alpha lies between the least and the most alpha in
// reach. The smear runs the same way over the picture however it is stored.
TEST_F(GLTest, DirectionalBlurIsTheAlphaWeightedAverage) {
    constexpr double kLength = 10.0;
    constexpr double kReach = 6.0;
    const struct {
        double direction;
        // The farthest sample on one side in picture pixels, y downwards.
        double dx;
        double dy;
    } cases[] = {{90.0, kReach, 0.0}, {135.0, kReach * std::sqrt(0.5), -kReach * std::sqrt(0.5)}};
    for (const auto& c : cases) {
        for (bool upsideDown : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "direction " << c.direction << " upside down " << upsideDown);
            GLTestTree tree(kWidth, kHeight);
            DirectionalBlurEffect effect(&tree);
            setNumber(effect, "ADBE Motion Blur-0001", c.direction);
            setNumber(effect, "ADBE Motion Blur-0002", kLength);
            const DrawnPicture out =
                RunEffect(tree, effect, MakePicture(kWidth, kHeight, blocks, upsideDown, true),
                          kWidth, kHeight);
            ASSERT_TRUE(out.drawn);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    bool opaque = false;
                    bool half = false;
                    bool inside = true;
                    int least = 255;
                    int most = 0;
                    for (double s = -1.0; s <= 1.0; s += 0.01) {
                        const double px = x + 0.5 + s * c.dx - 0.5;
                        const double py = y + 0.5 + s * c.dy - 0.5;
                        for (int tx : {static_cast<int>(std::floor(px)),
                                       static_cast<int>(std::floor(px)) + 1}) {
                            for (int ty : {static_cast<int>(std::floor(py)),
                                           static_cast<int>(std::floor(py)) + 1}) {
                                inside =
                                    inside && tx >= 0 && tx < kWidth && ty >= 0 && ty < kHeight;
                                const Rgba8 p = blocks(tx, ty);
                                opaque = opaque || p == kOpaque;
                                half = half || p == kHalf;
                                least = std::min<int>(least, p[3]);
                                most = std::max<int>(most, p[3]);
                            }
                        }
                    }
                    // Smears off the picture fade; smears over both colours mix them.
                    if (!inside || (opaque && half)) continue;
                    const Rgba8& got = out.at(x, y);
                    EXPECT_GE(got[3] + 1, least) << x << "," << y << " got " << ToString(got);
                    EXPECT_LE(got[3], most + 1) << x << "," << y << " got " << ToString(got);
                    if (got[3] < 2) continue;
                    const Rgba8 colour = opaque ? kOpaque : kHalf;
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_NEAR(got[k], colour[k], 2)
                            << x << "," << y << " got " << ToString(got);
                    }
                }
            }
        }
    }
}
