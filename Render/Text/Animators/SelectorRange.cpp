/*
 * Ties the cached fields of a range selector to keyframe streams through one static table indexed
 * by key. The constructors build the streams from the table, and the setters write a constant into
 * field and stream together. Once per frame prepareForFrame reads the streams back into the
 * fields, which the mode query and the coverage calculation then use. A change found while loading
 * raises a flag that stays up until readValue lowers it.
 */
#include "Render/Text/Animators/SelectorRange.h"

#include <cmath>
#include <limits>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"

namespace Tolvane::Core {

namespace {

// A row is found by its Key value used as index, so the table and the Key enumeration have to keep
// the same order and length.
struct StreamRow {
    const char* matchName;
    const char* name;
    double defaultValue;  // NaN: the stream keeps its empty value, which evaluates to 0
    bool advanced;
};

// NaN is unequal even to itself, so the constructor has to test for it with std::isnan and not
// with ==.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// In creation order; the six range streams sit in the root group, the rest in "Advanced".
const StreamRow kStreamRows[] = {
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

}  // namespace

SelectorRange::SelectorRange() : BaseSelector(kRange, "ADBE Text Selector") {
    // Has to exist before the loop, because groupOf dereferences it. It joins the root group when
    // key 6, the first advanced row, comes up, and so lands behind the six range streams.
    mAdvanced = std::make_shared<NamedGroupStream>(kAdvancedGroup, "Advanced");
    for (size_t key = 0; key < kKeyCount; ++key) {
        const StreamRow& row = kStreamRows[key];
        mStreams[key] =
            groupOf(key).addKeyframeStream(row.matchName, row.name, PropertyValue::kNumber);
        if (!std::isnan(row.defaultValue)) {
            mStreams[key]->setDefaultValue(PropertyValue(row.defaultValue, PropertyValue::kNumber));
        }
    }
}

// The fields that the initialiser list leaves out start from their in-class values, so the copy
// reports a change at once and takes over the copied streams' values at its next prepareForFrame.
SelectorRange::SelectorRange(const SelectorRange& other) : BaseSelector(other) {
    mAdvanced = std::make_shared<NamedGroupStream>(*other.mAdvanced);
    for (size_t key = 0; key < kKeyCount; ++key) {
        mStreams[key] = groupOf(key).addKeyframeStreamByCopy(other.mStreams[key]);
    }
}

std::shared_ptr<KeyframeStream> SelectorRange::streamByMatchName(
    const std::string& matchName) const {
    // The search goes by match name because display names are ambiguous: Start, End and Offset
    // each occur twice in the table.
    for (size_t key = 0; key < kKeyCount; ++key) {
        if (matchName == kStreamRows[key].matchName) return mStreams[key];
    }
    return nullptr;
}

NamedGroupStream& SelectorRange::groupOf(size_t key) {
    if (!kStreamRows[key].advanced) return *mStreamGroup;
    // The advanced group joins the selector with its first stream.
    if (mAdvanced->parent() == nullptr) mStreamGroup->addStream(mAdvanced);
    return *mAdvanced;
}

// With the keyframes gone the stream has just its default left to give, so the value holds at
// every time. The cached field is the caller's task.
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
// Writes to the streams of the units in force at the moment, so setUnits has to come first. On a
// new selector setUnits(kIndex) and then setRange(0, 3, 0) fills the index streams; in the reverse
// order the values land in the percent streams.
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
    // Units are loaded before the range because they decide which three of the six range streams
    // feed mStart, mEnd and mOffset below.
    bool moved = S::LoadValueForTime(mStreams[kUnitsKey], ms, mUnits, false);
    const bool percent = mUnits == kPercentage;
    // The |= operator evaluates its right side even when moved is already true, so every field is
    // brought up to date; a short-circuiting || would leave the later ones stale.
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
    // The seed matters just while the order is random, so an animated seed raises no change while
    // the shuffle is off.
    if (mRandomize) moved |= S::LoadValueForTime(mStreams[kSeedKey], ms, mSeed, false);
    // The flag is raised here but not lowered, so a change survives further prepares until a
    // readValue has used it.
    if (moved) mChanged = true;
}

}  // namespace Tolvane::Core
