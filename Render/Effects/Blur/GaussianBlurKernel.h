// The numbers of a separable Gaussian blur, shared by every blur that generates its shaders from a
// blur size: the sample radius and sigma a size gives, the normalised tap weights, and the pairs of
// neighbouring taps merged into one bilinear fetch each.
//
// A blur size s (rounded to the nearest integer, halves away from zero) gives sigma s and the
// sample radius floor(r), made even, where r is the distance at which the normalised density
// 1/sqrt(2 pi s^2) exp(-d^2 / (2 s^2)) falls to 1/256. Sizes below 1 give radius 0: the blur is a
// copy. That cut shrinks again above size 60 (100 would give 20, 103 and more 0: a bigger blur
// would blur less, then not at all), so sizes above kLargestCutSize keep kLargeSampleRadius, the
// radius of size 60: every larger size blurs at least as much as a smaller one, at a bounded cost.
//
// Sizes are held to +-kLargestSize (a size that is not a number to 0): larger ones blur no
// picture any differently, and every number of the kernel stays finite.
//
// Weights w[0..R] are normalised so that the taps -R..R add up to 1. Pair k joins taps 2k+1 and
// 2k+2: weight W[k] = w[2k+1] + w[2k+2] at offset o[k] = ((2k+1) w[2k+1] + (2k+2) w[2k+2]) / W[k]
// texels, so a linear fetch at o[k] returns the weighted mix of both taps. At most kVaryingPairs
// pairs get their coordinates in the vertex stage; the rest are computed per fragment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectSizeLimit.h"

namespace Tolvane::Core {

struct GaussianBlurKernel {
    static constexpr int kVaryingPairs = 7;
    // The largest size whose radius follows the 1/256 cut, and the radius of every larger size
    // (the cut's own largest radius). It bounds the taps of a pass at kLargeSampleRadius + 1.
    static constexpr float kLargestCutSize = 60.0f;
    static constexpr int64_t kLargeSampleRadius = 62;
    // The largest size (the largest size of any effect, EffectSizeLimit).
    static constexpr float kLargestSize = kMaxEffectSize;

    // Radius 4 and sigma 2: the state of a fresh blur before any size was given.
    int64_t sampleRadius = 4;
    float sigma = 2.0f;

    // Sets radius and sigma from a blur size; returns the real-valued radius before it was floored
    // (1 when the rounded size is below 1, kLargeSampleRadius above kLargestCutSize).
    float setFromPixel(float px);
    // The rounding of blur sizes: nearest integer, halves away from zero, within
    // +-kLargestSize.
    static float roundSize(float px);

    // Taps w[0..R], normalised.
    std::vector<float> weights() const;
    // Number of merged pairs (R / 2) and of those sampled through varyings (at most 7).
    int pairCount() const { return static_cast<int>(sampleRadius / 2); }
    int varyingPairCount() const {
        return pairCount() < kVaryingPairs ? pairCount() : kVaryingPairs;
    }
    // Weights and offsets of the merged pairs from the given taps.
    static void mergePairs(const std::vector<float>& weights, std::vector<float>& pairWeights,
                           std::vector<float>& pairOffsets);

    // A number as a shader literal with the given significant digits (EffectGlslFloat: always
    // read as a float, never "nan" or "inf").
    static std::string literal(float value, int digits);
};

}  // namespace Tolvane::Core
