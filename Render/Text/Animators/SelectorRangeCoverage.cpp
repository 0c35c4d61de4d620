// The coverage of a range selector: units, shapes, easing and the random order.
#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/Animators/SelectorRange.h"

namespace Tolvane::Core {

namespace {

// A uniform draw from 0 .. bound - 1: the low bits of the next output, rejected until below.
uint32_t draw(std::mt19937& generator, uint64_t bound) {
    // A bound of 1 leaves 0 as the single result, and the generator does not advance for it.
    if (bound <= 1) return 0;
    // Finds the smallest power of two that reaches the bound. For a bound of 5 that is 3 bits and
    // a mask of 7, so 5, 6 and 7 are drawn again; a modulo would instead favour some results over
    // others.
    int bits = 0;
    while ((uint64_t{1} << bits) < bound) ++bits;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    for (;;) {
        const uint64_t kept = static_cast<uint64_t>(generator()) & mask;
        if (kept < bound) return static_cast<uint32_t>(kept);
    }
}

// A blank is recognised by its glyph, not by its character code.
bool isBlank(const Character& c) { return c.glyphIndex == c.spaceGlyphIndex; }

}  // namespace

size_t SelectorRange::countUnits(const Layout& layout) {
    const size_t n = layout.size();
    mUnitOf.resize(n);
    if (mBasis == kCharacters) {
        for (size_t k = 0; k < n; ++k) mUnitOf[k] = static_cast<uint32_t>(k);
        return n;
    }
    if (mBasis == kLines) {
        for (size_t k = 0; k < n; ++k) mUnitOf[k] = layout[k].character.getLineIndex();
        // Takes the last character's line as the highest one. The call to back() needs a non-empty
        // layout, which readValue ensures by returning early.
        return static_cast<size_t>(layout.back().character.getLineIndex()) + 1;
    }
    uint32_t count = 0;
    for (size_t k = 0; k < n; ++k) {
        const Character& c = layout[k].character;
        // The number is assigned before the count goes up, so the last character of a word still
        // belongs to it. For "ab cd" by words, with word ends at b and d, the units are 0 0 1 1 1
        // and the count is 2; the blank shares the number of the word after it.
        mUnitOf[k] = count;
        if (isBlank(c)) continue;
        if (mBasis == kCharactersExcludingSpaces || c.textIndex == c.wordEnd) ++count;
    }
    return count;
}

void SelectorRange::shapeUnits(size_t unitCount) {
    mUnitValues.assign(unitCount, 0.0f);
    if (unitCount == 0) return;
    // Brings both kinds of units to a scale where the whole text spans 0 to 1. With 4 units, 25 to
    // 75 percent and index 1 to 3 both become 0.25 to 0.75.
    const double v = mUnits == kPercentage ? 100.0 : static_cast<double>(unitCount);
    const double s = (static_cast<double>(mStart) + mOffset) / v;
    const double e = (static_cast<double>(mEnd) + mOffset) / v;
    // Ordering the ends makes a start beyond the end select the same range as the two swapped.
    const double lo = std::min(s, e);
    const double hi = std::max(s, e);
    const double d = hi - lo;
    const double w = 1.0 / static_cast<double>(unitCount);
    const double amount = mAmount / 100.0;
    for (size_t i = 0; i < unitCount; ++i) {
        const double left = static_cast<double>(i) * w;
        const double right = static_cast<double>(i + 1) * w;
        const double m = (static_cast<double>(i) + 0.5) * w;
        // For an empty range (d = 0) this is false for every unit, which keeps the quotients by d
        // in the shapes below out of the result.
        const bool inside = lo < m && m < hi;
        double value = 0.0;
        switch (mShape) {
            case kSquare: {
                // The covered share of a unit that a range edge cuts; -1 marks a unit without a
                // cut, which is wholly in or out. With 4 units and a range of 0.05 to 0.15 both
                // edges fall in unit 0, and the limit d gives 0.1 / 0.25 = 0.4.
                double q = -1.0;
                if (left < lo && lo < right)
                    q = std::min(d, right - lo) / w;
                else if (left < hi && hi < right)
                    q = std::min(d, hi - left) / w;
                if (q < 0.0) {
                    value = right > lo && left < hi ? amount : 0.0;
                    break;
                }
                if (mSmoothness != 100.0f) {
                    // Lower smoothness narrows the band of partial cover around one half. At 50, z
                    // is 0.25: shares below 0.25 become 0, those above 0.75 become 1, and 0.6
                    // becomes (0.6 - 0.25) * 2 = 0.7.
                    const double z = (1.0 - mSmoothness / 100.0) / 2.0;
                    if (q > 1.0 - z)
                        q = 1.0;
                    else if (q < z)
                        q = 0.0;
                    else if (mSmoothness == 0.0f)
                        q = 0.5;  // a unit covered exactly half with no smoothness at all
                    else
                        q = (q - z) * 100.0 / mSmoothness;
                }
                value = amount * q;
                break;
            }
            case kRampUp:
            case kRampDown: {
                double up = 0.0;
                if (inside)
                    up = amount * (m - lo) / d;
                else if (m >= hi)
                    up = amount;
                // The down ramp is the complement of the up ramp, so units before the range get
                // the full amount and units past it get 0.
                value = mShape == kRampUp ? up : amount - up;
                break;
            }
            case kTriangle: {
                const double x = m - lo;
                // Rises to the full amount at the middle of the range and falls again: for a range
                // of 0 to 1, m = 0.625 gives 0.375 / 0.5 = 0.75 of it.
                if (inside) value = amount * (x <= d / 2.0 ? x : d - x) / (d / 2.0);
                break;
            }
            case kRound: {
                const double r = d / 2.0;
                const double y = std::fabs(m - lo - r);
                // Height of a half circle over the range. For a range of 0 to 1, m = 0.1 gives y =
                // 0.4 and 0.3 / 0.5 = 0.6 of the amount.
                if (inside) value = amount * std::sqrt(r * r - y * y) / r;
                break;
            }
            case kSmooth: {
                // Runs from -1 to 1 across the range, so the cosine peaks in the middle and meets
                // 0 at both ends.
                const double t = 2.0 * (m - lo) / d - 1.0;
                if (inside) value = amount * (std::cos(M_PI * t) + 1.0) / 2.0;
                break;
            }
            default:
                break;
        }
        mUnitValues[i] = static_cast<float>(value);
    }
}

void SelectorRange::easeUnits() {
    // The cached eases also start at 0, so this return guarantees that the first use of the curve
    // finds them different and sets its points.
    if (mEaseHigh == 0.0f && mEaseLow == 0.0f) return;
    if (mEaseHigh != mEasingHigh || mEaseLow != mEasingLow) {
        const float h = mEaseHigh / 100.0f;
        const float l = mEaseLow / 100.0f;
        // A positive ease moves the first number of its pair, a negative one the second: low 50
        // gives 0.5, 0 and low -50 gives 0, 0.5, while high 50 gives 0.5, 1 and high -50 gives 1,
        // 0.5.
        mEasing.setPoints({std::max(l, 0.0f), l > 0.0f ? 0.0f : -l, h > 0.0f ? 1.0f - h : 1.0f,
                           h > 0.0f ? 1.0f : 1.0f + h});
        mEasingHigh = mEaseHigh;
        mEasingLow = mEaseLow;
    }
    for (float& value : mUnitValues) value = mEasing.get(value);
}

void SelectorRange::Shuffle(std::vector<float>& values, uint32_t seed) {
    if (values.size() < 2) return;
    std::mt19937 generator(seed);
    const size_t n = values.size();
    for (size_t p = 0; p + 1 < n; ++p) {
        const uint32_t r = draw(generator, n - p);
        if (r != 0) std::swap(values[p], values[p + r]);
    }
}

void SelectorRange::readValue(const Layout& layout, std::vector<float>& values) {
    // Lowered ahead of the early returns, so a change counts as used even when the layout is empty
    // or the basis unknown.
    mChanged = false;
    const size_t n = layout.size();
    values.assign(n, 0.0f);
    if (n == 0) return;
    // These range tests rely on the enumerators of basis and shape being consecutive.
    const bool knownBasis = mBasis >= kCharacters && mBasis <= kLines;
    const bool knownShape = mShape >= kSquare && mShape <= kSmooth;
    if (!knownBasis || !knownShape) {
        if (!mReportedBadInput) {
            ZELogWarn("Text selector with basis %d and shape %d selects nothing", mBasis, mShape);
            mReportedBadInput = true;
        }
        return;
    }
    const size_t unitCount = countUnits(layout);
    shapeUnits(unitCount);
    easeUnits();
    // Whole units trade values, so the characters of a word or line still share one. The same seed
    // and unit count give the same order at each read, which keeps it steady between frames.
    if (mRandomize) Shuffle(mUnitValues, static_cast<uint32_t>(mSeed));
    // In these two bases a blank carries the number of a neighbouring unit and would take its
    // value; in the other two it counts as a character or as part of its line.
    const bool blanksOut = mBasis == kCharactersExcludingSpaces || mBasis == kWords;
    for (size_t k = 0; k < n; ++k) {
        // A character past the last counted unit (no word end after it) falls in no unit.
        const uint32_t unit = mUnitOf[k];
        if (unit >= unitCount) continue;
        if (blanksOut && isBlank(layout[k].character)) continue;
        values[k] = mUnitValues[unit];
    }
}

}  // namespace Tolvane::Core
