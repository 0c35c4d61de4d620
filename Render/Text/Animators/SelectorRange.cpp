#include "Render/Text/Animators/SelectorRange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

struct StreamSpec {
    const char* matchName;
    const char* name;
    double defaultValue;  // NaN: the stream keeps its empty value, which evaluates to 0
    bool advanced;
};

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// In creation order; the six range streams sit in the root group, the rest in "Advanced".
const StreamSpec kSpecs[] = {
    {"ADBE Text Index Start", "Start", kEmpty, false},
    {"ADBE Text Index End", "End", 6, false},
    {"ADBE Text Index Offset", "Offset", kEmpty, false},
    {"ADBE Text Percent Start", "Start", kEmpty, false},
    {"ADBE Text Percent End", "End", 100, false},
    {"ADBE Text Percent Offset", "Offset", kEmpty, false},
    {"ADBE Text Range Units", "Units", 1, true},
    {"ADBE Text Range Type2", "Based On", 1, true},
    {"ADBE Text Selector Mode", "Mode", 1, true},
    {"ADBE Text Selector Max Amount", "Amount", 100, true},
    {"ADBE Text Range Shape", "Shape", 1, true},
    {"ADBE Text Selector Smoothness", "Smoothness", 100, true},
    {"ADBE Text Levels Max Ease", "Ease High", 0, true},
    {"ADBE Text Levels Min Ease", "Ease Low", 0, true},
    {"ADBE Text Randomize Order", "Randomize Order", 0, true},
    {"ADBE Text Random Seed", "Random Seed", 0, true},
};

constexpr const char* kAdvancedGroup = "ADBE Text Range Advanced";

// A uniform draw from 0 .. bound - 1: the low bits of the next output, rejected until below.
uint32_t draw(std::mt19937& generator, uint64_t bound) {
    if (bound <= 1) return 0;
    int bits = 0;
    while ((uint64_t{1} << bits) < bound) ++bits;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    for (;;) {
        const uint64_t kept = static_cast<uint64_t>(generator()) & mask;
        if (kept < bound) return static_cast<uint32_t>(kept);
    }
}

bool isBlank(const Character& c) { return c.glyphIndex == c.spaceGlyphIndex; }

}  // namespace

SelectorRange::SelectorRange() : BaseSelector(kRange, "ADBE Text Selector") {
    mAdvanced = std::make_shared<NamedGroupStream>(kAdvancedGroup, "Advanced");
    for (size_t key = 0; key < kKeyCount; ++key) {
        const StreamSpec& spec = kSpecs[key];
        if (spec.advanced && mAdvanced->parent() == nullptr) mStreamGroup->addStream(mAdvanced);
        NamedGroupStream& group = spec.advanced ? *mAdvanced : *mStreamGroup;
        mStreams[key] = group.addKeyframeStream(spec.matchName, spec.name, PropertyValue::kNumber);
        if (!std::isnan(spec.defaultValue)) {
            mStreams[key]->setDefaultValue(
                PropertyValue(spec.defaultValue, PropertyValue::kNumber));
        }
    }
}

SelectorRange::SelectorRange(const SelectorRange& other) : BaseSelector(other) {
    mAdvanced = std::make_shared<NamedGroupStream>(*other.mAdvanced);
    for (size_t key = 0; key < kKeyCount; ++key) {
        if (kSpecs[key].advanced && mAdvanced->parent() == nullptr)
            mStreamGroup->addStream(mAdvanced);
        NamedGroupStream& group = kSpecs[key].advanced ? *mAdvanced : *mStreamGroup;
        mStreams[key] = group.addKeyframeStreamByCopy(other.mStreams[key]);
    }
}

void SelectorRange::setNumber(Key key, double value) {
    mStreams[key]->clearKeyframes();
    mStreams[key]->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

void SelectorRange::setUnits(int32_t units) {
    mUnits = units;
    setNumber(kUnitsKey, units);
}
void SelectorRange::setBasis(int32_t basis) {
    mBasis = basis;
    setNumber(kBasisKey, basis);
}
void SelectorRange::setMode(int32_t mode) {
    mMode = mode;
    setNumber(kModeKey, mode);
}
void SelectorRange::setAmount(float amount) {
    mAmount = amount;
    setNumber(kAmountKey, amount);
}
void SelectorRange::setShape(int32_t shape) {
    mShape = shape;
    setNumber(kShapeKey, shape);
}
void SelectorRange::setSmoothness(float smoothness) {
    mSmoothness = smoothness;
    setNumber(kSmoothnessKey, smoothness);
}
void SelectorRange::setEaseHigh(float easeHigh) {
    mEaseHigh = easeHigh;
    setNumber(kEaseHighKey, easeHigh);
}
void SelectorRange::setEaseLow(float easeLow) {
    mEaseLow = easeLow;
    setNumber(kEaseLowKey, easeLow);
}
void SelectorRange::setRandomEnable(bool enable) {
    mRandomize = enable;
    setNumber(kRandomizeKey, enable ? 1 : 0);
}
void SelectorRange::setRandomSeed(int32_t seed) {
    mSeed = seed;
    setNumber(kSeedKey, seed);
}
void SelectorRange::setRange(float start, float end, float offset) {
    const bool percent = mUnits == kPercentage;
    mStart = start;
    mEnd = end;
    mOffset = offset;
    setNumber(percent ? kPercentStart : kIndexStart, start);
    setNumber(percent ? kPercentEnd : kIndexEnd, end);
    setNumber(percent ? kPercentOffset : kIndexOffset, offset);
}

void SelectorRange::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    using S = KeyframeStream;
    bool moved = S::LoadValueForTime(mStreams[kUnitsKey], ms, mUnits, false);
    const bool percent = mUnits == kPercentage;
    moved |=
        S::LoadValueForTime(mStreams[percent ? kPercentStart : kIndexStart], ms, mStart, false);
    moved |= S::LoadValueForTime(mStreams[percent ? kPercentEnd : kIndexEnd], ms, mEnd, false);
    moved |=
        S::LoadValueForTime(mStreams[percent ? kPercentOffset : kIndexOffset], ms, mOffset, false);
    moved |= S::LoadValueForTime(mStreams[kBasisKey], ms, mBasis, false);
    moved |= S::LoadValueForTime(mStreams[kModeKey], ms, mMode, false);
    moved |= S::LoadValueForTime(mStreams[kShapeKey], ms, mShape, false);
    moved |= S::LoadValueForTime(mStreams[kAmountKey], ms, mAmount, false);
    moved |= S::LoadValueForTime(mStreams[kSmoothnessKey], ms, mSmoothness, false);
    moved |= S::LoadValueForTime(mStreams[kEaseHighKey], ms, mEaseHigh, false);
    moved |= S::LoadValueForTime(mStreams[kEaseLowKey], ms, mEaseLow, false);
    moved |= S::LoadValueForTime(mStreams[kRandomizeKey], ms, mRandomize);
    if (mRandomize) moved |= S::LoadValueForTime(mStreams[kSeedKey], ms, mSeed, false);
    if (moved) mChanged = true;
}

size_t SelectorRange::countUnits(const Layout& layout) {
    const size_t n = layout.size();
    mUnitOf.resize(n);
    if (mBasis == kCharacters) {
        for (size_t k = 0; k < n; ++k) mUnitOf[k] = static_cast<uint32_t>(k);
        return n;
    }
    if (mBasis == kLines) {
        for (size_t k = 0; k < n; ++k) mUnitOf[k] = layout[k].character.getLineIndex();
        return static_cast<size_t>(layout.back().character.getLineIndex()) + 1;
    }
    uint32_t count = 0;
    for (size_t k = 0; k < n; ++k) {
        const Character& c = layout[k].character;
        mUnitOf[k] = count;
        if (isBlank(c)) continue;
        if (mBasis == kCharactersExcludingSpaces || c.textIndex == c.wordEnd) ++count;
    }
    return count;
}

void SelectorRange::shapeUnits(size_t unitCount) {
    mUnitValues.assign(unitCount, 0.0f);
    if (unitCount == 0) return;
    const double v = mUnits == kPercentage ? 100.0 : static_cast<double>(unitCount);
    const double s = (static_cast<double>(mStart) + mOffset) / v;
    const double e = (static_cast<double>(mEnd) + mOffset) / v;
    const double lo = std::min(s, e);
    const double hi = std::max(s, e);
    const double d = hi - lo;
    const double w = 1.0 / static_cast<double>(unitCount);
    const double amount = mAmount / 100.0;
    for (size_t i = 0; i < unitCount; ++i) {
        const double left = static_cast<double>(i) * w;
        const double right = static_cast<double>(i + 1) * w;
        const double m = (static_cast<double>(i) + 0.5) * w;
        const bool inside = lo < m && m < hi;
        double value = 0.0;
        switch (mShape) {
            case kSquare: {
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
                value = mShape == kRampUp ? up : amount - up;
                break;
            }
            case kTriangle: {
                const double x = m - lo;
                if (inside) value = amount * (x <= d / 2.0 ? x : d - x) / (d / 2.0);
                break;
            }
            case kRound: {
                const double r = d / 2.0;
                const double y = std::fabs(m - lo - r);
                if (inside) value = amount * std::sqrt(r * r - y * y) / r;
                break;
            }
            case kSmooth: {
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
    if (mEaseHigh == 0.0f && mEaseLow == 0.0f) return;
    if (mEaseHigh != mEasingHigh || mEaseLow != mEasingLow) {
        const float h = mEaseHigh / 100.0f;
        const float l = mEaseLow / 100.0f;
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
    mChanged = false;
    const size_t n = layout.size();
    values.assign(n, 0.0f);
    if (n == 0) return;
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
    if (mRandomize) Shuffle(mUnitValues, static_cast<uint32_t>(mSeed));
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
