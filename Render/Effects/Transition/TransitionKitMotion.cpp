// The transition kit's motion: progress curves, the pi-digit wiggle and the placement of the two
// pictures, worked out on the CPU once per frame.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Render/Effects/Transition/TransitionKit.h"

namespace Tolvane::Core {

namespace {

// Degrees to radians in single precision.
constexpr float kRadians = 0.017453292f;
// Six digits of the table make one wiggle value.
constexpr int kWiggleDigits = 6;
// Keys beyond this (a long clip at a high wiggle frequency) stay at it: the key is an unsigned
// 32-bit count, and this is the largest float below 2^32.
constexpr float kMaxWiggleKey = 4294967040.0f;

// a where a equals b, else the linear mix: a key that does not move stays exact.
float mixExact(float a, float b, float w) { return a == b ? a : (1.0f - w) * a + w * b; }

Vec2T<float> mixExact(const Vec2T<float>& a, const Vec2T<float>& b, float w) {
    return Vec2T<float>(mixExact(a.x, b.x, w), mixExact(a.y, b.y, w));
}

// The wiggle of one channel as (x, y): one value for both axes when uniform.
Vec2T<float> wiggle2(float time, float amplitude, float frequency, bool uniform) {
    float values[TransitionKit::kMaxWiggleComponents] = {0.0f, 0.0f};
    const int count = uniform ? 1 : 2;
    TransitionKit::GetResultForFrame(time, values, count, amplitude, frequency);
    return uniform ? Vec2T<float>(values[0], values[0]) : Vec2T<float>(values[0], values[1]);
}

}  // namespace

float TransitionKit::ActionProgress(float x, ActionMode mode) {
    if (mode != 0) return x;
    const float folded = static_cast<float>(1.0 - 2.0 * static_cast<double>(x));
    return 1.0f - std::fabs(folded);
}

void TransitionKit::GetDstValueForIndex(unsigned int index, float* values, int count,
                                        float amplitude) {
    count = std::min(count, kMaxWiggleComponents);
    for (int i = 0; i < count; ++i) {
        // Wraps as a 32-bit unsigned count, then taken in degrees.
        const uint32_t key =
            static_cast<uint32_t>(index) * static_cast<uint32_t>(count) + static_cast<uint32_t>(i);
        const float s = std::sin(static_cast<float>(key) * kRadians);
        // 0..10000: the six digits read always lie inside the table.
        const int offset = s > 0.0f ? static_cast<int>(s * 10000.0f) : 0;
        int number = 0;
        for (int d = 0; d < kWiggleDigits; ++d)
            number = number * 10 + (kPiDigits[offset + d] - '0');
        values[i] =
            static_cast<float>((static_cast<double>(number) / 1000000.0 - 0.5) * 2.0) * amplitude;
    }
}

void TransitionKit::GetResultForFrame(float time, float* values, int count, float amplitude,
                                      float frequency) {
    count = std::min(count, kMaxWiggleComponents);
    if (count <= 0) return;
    const float u = time * frequency;
    const float key = u > 0.0f ? std::min(std::floor(u), kMaxWiggleKey) : 0.0f;
    const unsigned int k = std::isfinite(key) ? static_cast<unsigned int>(key) : 0u;
    const float fk = static_cast<float>(k);
    if (std::fabs(u - fk) <= 0.000001f) {
        GetDstValueForIndex(k, values, count, amplitude);
        return;
    }
    float a[kMaxWiggleComponents];
    float b[kMaxWiggleComponents];
    GetDstValueForIndex(k, a, count, amplitude);
    GetDstValueForIndex(k + 1, b, count, amplitude);
    const float w = u - fk;
    for (int i = 0; i < count; ++i) values[i] = mixExact(a[i], b[i], w);
}

TransitionKit::Motion TransitionKit::MakeMotion(const MotionInput& in, float seconds,
                                                float direction, const Vec2T<float>& viewport) {
    Motion out;
    const float po = ActionProgress(in.progress, in.offsetMode);
    const float ps = ActionProgress(in.progress, in.scaleMode);
    const float pr = ActionProgress(in.progress, in.rotationMode);
    const float ratio = in.resolutionRatio;
    const float F = in.wiggleFrequency;
    out.wigglePosition =
        wiggle2(seconds, in.wigglePosition * static_cast<float>(in.grownSize.x) * ratio, po * F,
                in.uniformWiggle);
    out.wiggleScale = wiggle2(seconds, in.wiggleScale, ps * F, in.uniformWiggle);
    GetResultForFrame(seconds, &out.wiggleRotation, 1, in.wiggleRotation, pr * F);

    const Vec2T<float> pivot = (in.center * Vec2T<float>(static_cast<float>(in.layerSize.x),
                                                         static_cast<float>(in.layerSize.y)) +
                                in.offset) *
                               ratio;
    const Vec2T<float> middle(viewport.x / 2.0f, viewport.y / 2.0f);
    const Vec2T<float> offset(in.offsetX * viewport.x, in.offsetY * viewport.y);
    const Vec2T<float> s1(1.0f + in.scaleX, 1.0f + in.scaleY);
    const Vec2T<float> moved = mixExact(Vec2T<float>(), offset + out.wigglePosition, po);
    Vec2T<float> scale = mixExact(Vec2T<float>(1.0f, 1.0f), s1 + out.wiggleScale, ps);
    float angle = mixExact(0.0f, in.rotation + out.wiggleRotation, pr);
    Vec2T<float> position = middle + moved;
    if (direction != 1.0f && in.offsetMode != 0) {
        // The next picture arrives: it starts from the opposite offset, the reciprocal scale and
        // the opposite rotation. A scale of 0 has no reciprocal: that axis collapses and the
        // placement falls back to the identity below.
        position = position - offset;
        scale = Vec2T<float>(s1.x != 0.0f ? scale.x / s1.x : 0.0f,
                             s1.y != 0.0f ? scale.y / s1.y : 0.0f);
        angle -= in.rotation;
    }
    AffineT<float> placement;
    placement.set(pivot, position, scale, angle);
    out.inverse = placement.getInverse();
    return out;
}

}  // namespace Tolvane::Core
