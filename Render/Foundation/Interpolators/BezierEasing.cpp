/*
 * Evaluates a timing curve y(x) that is given only as x(t) and y(t). get finds the t whose x
 * matches, then returns y at that t. A table of x samples, filled on the first get after
 * setPoints, gives a first guess that Newton steps or bisection refine. As get may fill the table,
 * it changes the object.
 */
#include "Render/Foundation/Interpolators/BezierEasing.h"

#include <algorithm>
#include <cmath>

namespace {
// Coefficients of t cubed, t squared and t for one axis, with the end points fixed at 0 and 1 and
// a1, a2 the control values.
float coeffA(float a1, float a2) { return 1.0f - 3.0f * a2 + 3.0f * a1; }
float coeffB(float a1, float a2) { return 3.0f * a2 - 6.0f * a1; }
float coeffC(float a1) { return 3.0f * a1; }
float calcBezier(float t, float a1, float a2) {
    return ((coeffA(a1, a2) * t + coeffB(a1, a2)) * t + coeffC(a1)) * t;
}
float getSlope(float t, float a1, float a2) {
    return 3.0f * coeffA(a1, a2) * t * t + 2.0f * coeffB(a1, a2) * t + coeffC(a1);
}
}  // namespace

BezierEasing::BezierEasing(int newtonIterations, float newtonMinSlope, float subdivisionPrecision,
                           int subdivisionMaxIterations, int sampleTableSize, float sampleStepSize)
    : mNewtonIterations(newtonIterations),
      mNewtonMinSlope(newtonMinSlope),
      mSubdivisionPrecision(subdivisionPrecision),
      mSubdivisionMaxIterations(subdivisionMaxIterations),
      // The table holds at most kMaxSampleTableSize entries and needs two to form an interval.
      mSampleTableSize(std::clamp(sampleTableSize, 2, kMaxSampleTableSize)),
      mSampleStepSize(sampleStepSize) {}

void BezierEasing::setPoints(const std::vector<float>& points) {
    if (points.size() < 4) return;
    mPoints.assign(points.begin(), points.begin() + 4);
    mPrecomputed = false;
}

bool BezierEasing::isIdentity() const {
    // Both control points on the line y = x, as in 0.25, 0.25, 0.75, 0.75, make y equal x
    // everywhere.
    return mPoints.size() < 4 || (mPoints[0] == mPoints[1] && mPoints[2] == mPoints[3]);
}

float BezierEasing::get(float x) {
    if (!mPrecomputed) _precompute();
    if (isIdentity()) return x;
    if (x == 0.0f) return 0.0f;
    if (x == 1.0f) return 1.0f;
    return calcBezier(_getTForX(x), mPoints[1], mPoints[3]);
}

void BezierEasing::_precompute() {
    // Set for the identity too: its table stays unfilled, and get returns before reading it.
    mPrecomputed = true;
    if (!isIdentity()) _calcSampleValues();
}

void BezierEasing::_calcSampleValues() {
    for (int i = 0; i < mSampleTableSize; ++i) {
        mSampleValues[static_cast<size_t>(i)] =
            calcBezier(static_cast<float>(i) * mSampleStepSize, mPoints[0], mPoints[2]);
    }
}

float BezierEasing::_getTForX(float x) const {
    float intervalStart = 0.0f;
    int current = 1;
    const int last = mSampleTableSize - 1;
    // Stops at the last entry at the latest, so current + 1 below stays inside the table. With the
    // default table and points 0.42, 0, 0.58, 1, an x of 0.45 lies between the samples 0.412 (t =
    // 0.4) and 0.5 (t = 0.5); dist is 0.43 and the guess 0.443.
    for (; current != last && mSampleValues[static_cast<size_t>(current)] <= x; ++current) {
        intervalStart += mSampleStepSize;
    }
    --current;

    const float s0 = mSampleValues[static_cast<size_t>(current)];
    const float s1 = mSampleValues[static_cast<size_t>(current + 1)];
    const float dist = (x - s0) / (s1 - s0);
    const float guessT = intervalStart + dist * mSampleStepSize;

    const float slope = getSlope(guessT, mPoints[0], mPoints[2]);
    // Newton divides by the slope, so a nearly flat curve could throw the guess far off; bisection
    // stays inside the interval.
    if (slope >= mNewtonMinSlope) return newtonRaphsonIterate(x, guessT);
    if (slope == 0.0f) return guessT;
    return binarySubdivide(x, intervalStart, intervalStart + mSampleStepSize);
}

float BezierEasing::newtonRaphsonIterate(float x, float guessT) const {
    for (int i = 0; i < mNewtonIterations; ++i) {
        float slope = getSlope(guessT, mPoints[0], mPoints[2]);
        if (slope == 0.0f) return guessT;
        float currentX = calcBezier(guessT, mPoints[0], mPoints[2]) - x;
        guessT -= currentX / slope;
    }
    return guessT;
}

float BezierEasing::binarySubdivide(float x, float a, float b) const {
    float currentX = 0.0f;
    float currentT = 0.0f;
    int i = 0;
    // Halves toward the side holding x, which relies on x(t) rising over the interval. With the
    // defaults, ten rounds cut 0.1 to about 0.0001.
    do {
        currentT = a + (b - a) / 2.0f;
        currentX = calcBezier(currentT, mPoints[0], mPoints[2]) - x;
        if (currentX > 0.0f) {
            b = currentT;
        } else {
            a = currentT;
        }
    } while (std::fabs(currentX) > mSubdivisionPrecision && ++i < mSubdivisionMaxIterations);
    return currentT;
}
