// A single-precision cubic-bezier timing curve from (0, 0) to (1, 1), used by the text range
// selector for its ease high and ease low. The owner chooses the solver constants; the text range
// selector uses the defaults below. The sample table is computed on first use.
#pragma once

#include <array>
#include <vector>

class BezierEasing {
public:
    static constexpr int kMaxSampleTableSize = 11;

    explicit BezierEasing(int newtonIterations = 4, float newtonMinSlope = 0.001f,
                          float subdivisionPrecision = 1e-7f, int subdivisionMaxIterations = 10,
                          int sampleTableSize = kMaxSampleTableSize, float sampleStepSize = 0.1f);

    // x1, y1, x2, y2; a list shorter than four leaves the curve as it was.
    void setPoints(const std::vector<float>& points);
    // The curve's y at x: 0 at 0, 1 at 1, x itself for the identity curve (or before setPoints).
    float get(float x);

private:
    void _precompute();
    void _calcSampleValues();
    float _getTForX(float x) const;
    float newtonRaphsonIterate(float x, float guessT) const;
    float binarySubdivide(float x, float a, float b) const;
    bool isIdentity() const;

    int mNewtonIterations;
    float mNewtonMinSlope;
    float mSubdivisionPrecision;
    int mSubdivisionMaxIterations;
    int mSampleTableSize;
    float mSampleStepSize;
    bool mPrecomputed = false;
    std::array<float, kMaxSampleTableSize> mSampleValues{};
    std::vector<float> mPoints;
};
