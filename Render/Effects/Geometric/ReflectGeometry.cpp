/*
 * Computes where a layer's corners land when mirrored across a slanted floor line and sheared
 * along it. Each corner is split into a part along the line and a part across it; turning the
 * second part round gives the mirror point, and its length sets the shear. The corners widen a
 * running minimum and maximum that become the box.
 */
#include "Render/Effects/Geometric/ReflectGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

// Degrees to radians in single precision.
constexpr float kRadians = 0.017453292f;

float dot(const Vec2T<float>& a, const Vec2T<float>& b) { return a.x * b.x + a.y * b.y; }
float length(const Vec2T<float>& v) { return std::sqrt(dot(v, v)); }

}  // namespace

ReflectGeometry ReflectGeometry::Compute(const Input& in) {
    ReflectGeometry out;
    if (in.layerSize.x <= 0 || in.layerSize.y <= 0 || in.textureSize.x <= 0 ||
        in.textureSize.y <= 0) {
        return out;
    }
    const float W = static_cast<float>(in.layerSize.x);
    const float H = static_cast<float>(in.layerSize.y);
    const Vec2T<float> corners[4] = {Vec2T<float>(0, 0), Vec2T<float>(0, H), Vec2T<float>(W, H),
                                     Vec2T<float>(W, 0)};
    const float cosA = std::cos(in.angle * kRadians);
    const float sinA = std::sin(in.angle * kRadians);
    const Vec2T<float> d(cosA, sinA);
    // Points to the side whose picture is reflected (up for angle 0).
    const Vec2T<float> n(std::cos((in.angle - 90.0f) * kRadians),
                         std::sin((in.angle - 90.0f) * kRadians));
    const float L = dot(d, d);
    auto along = [&](const Vec2T<float>& v) {
        return cosA == 0.0f && sinA == 0.0f ? 0.0f : dot(d, v) / L;
    };
    for (const Vec2T<float>& p : corners) {
        const Vec2T<float> v = p - in.floor;
        // Only corners on the reflected side count. With a 100 x 80 layer, angle 0 and a floor at
        // y = 80, the two top corners give 80.
        if (dot(n, v) > 0.0f) out.maxDistance = std::max(out.maxDistance, length(d * along(v) - v));
    }

    const float ratio = in.resolutionRatio;
    const float tanSkew = std::tan(in.skew * kRadians);
    Vec2T<float> lo(0.0f, 0.0f);
    Vec2T<float> hi(W, H);
    out.layerQuad.reserve(16);
    out.reflectionQuad.reserve(16);
    for (const Vec2T<float>& p : corners) {
        const float u = (in.offset.x + p.x) / static_cast<float>(in.textureSize.x);
        // Texture v runs upwards while layer y runs down, hence the flip.
        const float v = 1.0f - (in.offset.y + p.y) / static_cast<float>(in.textureSize.y);
        out.layerQuad.insert(out.layerQuad.end(), {p.x * ratio, p.y * ratio, u, v});
        const Vec2T<float> toP = p - in.floor;
        // The bracket is the step from the corner to its foot on the line, taken twice. For the
        // corner (0, 0) and a floor at (0, 80), it is (0, 80), giving (0, 160).
        const Vec2T<float> mirror = p + (d * along(toP) - toP) * 2.0f;
        const Vec2T<float> w = mirror - in.floor;
        const float e = length(w - d * along(w));
        const float sign = dot(n, w) > 0.0f ? -1.0f : 1.0f;
        // Points on opposite sides of the line shift in opposite directions. At a skew of 45
        // degrees, (0, 160) lies 80 below the line and moves to (80, 160).
        const Vec2T<float> sheared = mirror + d * (tanSkew * e * sign);
        lo = Vec2T<float>(std::min(lo.x, sheared.x), std::min(lo.y, sheared.y));
        hi = Vec2T<float>(std::max(hi.x, sheared.x), std::max(hi.y, sheared.y));
        out.reflectionQuad.insert(out.reflectionQuad.end(),
                                  {sheared.x * ratio, sheared.y * ratio, u, v});
    }
    const float width = hi.x - lo.x;
    const float height = hi.y - lo.y;
    out.box[0] = std::round((lo.x + hi.x) * 0.5f - width * 0.5f);
    out.box[1] = std::round((lo.y + hi.y) * 0.5f - height * 0.5f);
    out.box[2] = std::round(width);
    out.box[3] = std::round(height);
    if (BlurOn(in.blurAmount, in.blurFalloff)) {
        // An amount of 10 with a distance of 80 gives a margin of 16: the origin moves by 16 and
        // each side grows by 32.
        const float m = 2.0f * (in.blurAmount * out.maxDistance / 100.0f);
        out.box[0] -= m;
        out.box[1] -= m;
        out.box[2] += 2.0f * m;
        out.box[3] += 2.0f * m;
    }
    return out;
}

}  // namespace Tolvane::Core
