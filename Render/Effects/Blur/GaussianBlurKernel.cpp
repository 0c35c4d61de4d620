/*
 * Turns a blur size into the numbers a shader needs. setFromPixel fixes sigma and the radius,
 * weights turns them into taps for the centre and one side, and mergePairs joins those taps two by
 * two. The radius is kept even so that the taps beside the centre pair up with none left over.
 */
#include "Render/Effects/Blur/GaussianBlurKernel.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectShaderText.h"

namespace Tolvane::Core {

namespace {

// 2 pi in single precision, as the radius rule computes it.
constexpr float kTwoPi = 6.2831855f;

}  // namespace

// A size that is not a number blurs as size 0; sizes beyond kLargestSize either way (infinities
// too) as that size.
float GaussianBlurKernel::roundSize(float px) {
    // Tested first because clamp would let a NaN through.
    if (std::isnan(px)) return 0.0f;
    return std::round(std::clamp(px, -kLargestSize, kLargestSize));
}

float GaussianBlurKernel::setFromPixel(float px) {
    const float s = roundSize(px);
    sigma = s;
    // Sigma may be 0 or negative here; radius 0 keeps weights from dividing by it.
    if (s < 1.0f) {
        sampleRadius = 0;
        return 1.0f;
    }
    if (s > kLargestCutSize) {
        sampleRadius = kLargeSampleRadius;
        return static_cast<float>(kLargeSampleRadius);
    }
    // Solves density = 1/256 for the distance. Size 60 gives about 61.9, floored to 61 and raised
    // to 62. Above about 102 the logarithm turns positive and the root would be NaN, which the
    // branch above prevents.
    const float radicand = -2.0f * s * s * std::log(std::sqrt(kTwoPi * s * s) / 256.0f);
    const float r = std::sqrt(radicand);
    int64_t radius = static_cast<int64_t>(std::floor(r));
    if (radius % 2 != 0) ++radius;
    sampleRadius = radius;
    return r;
}

std::vector<float> GaussianBlurKernel::weights() const {
    std::vector<float> w(static_cast<size_t>(sampleRadius + 1), 0.0f);
    if (sampleRadius <= 0) {
        w[0] = 1.0f;
        return w;
    }
    const float norm = 1.0f / std::sqrt(kTwoPi * sigma * sigma);
    float sum = 0.0f;
    for (size_t i = 0; i < w.size(); ++i) {
        const float d = static_cast<float>(i);
        w[i] = norm * std::exp(-(d * d) / (2.0f * sigma * sigma));
        // Each tap but the centre stands for both sides, so it counts twice in the sum.
        sum += i == 0 ? w[i] : 2.0f * w[i];
    }
    for (float& value : w) value /= sum;
    return w;
}

// Seven weights (radius 6) make three pairs. Taps 1 and 2 weighing 0.2 and 0.1 give a pair of
// weight 0.3 at offset (0.2 + 0.2) / 0.3, about 1.33.
void GaussianBlurKernel::mergePairs(const std::vector<float>& weights,
                                    std::vector<float>& pairWeights,
                                    std::vector<float>& pairOffsets) {
    const size_t pairs = weights.empty() ? 0 : (weights.size() - 1) / 2;
    pairWeights.resize(pairs);
    pairOffsets.resize(pairs);
    for (size_t k = 0; k < pairs; ++k) {
        const float a = weights[2 * k + 1];
        const float b = weights[2 * k + 2];
        const float total = a + b;
        pairWeights[k] = total;
        // When both weights are 0 the offset falls back to the nearer tap, which avoids 0 / 0.
        pairOffsets[k] =
            total > 0.0f
                ? (static_cast<float>(2 * k + 1) * a + static_cast<float>(2 * k + 2) * b) / total
                : static_cast<float>(2 * k + 1);
    }
}

std::string GaussianBlurKernel::literal(float value, int digits) {
    return EffectGlslFloat(static_cast<double>(value), digits);
}

}  // namespace Tolvane::Core
