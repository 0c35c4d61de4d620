// The range selector: one coverage value per laid-out character from a range over units of the
// text (characters, characters without blanks, words or lines), shaped by one of six profiles,
// eased and optionally shuffled. Start, end and offset count in percent of all units
// (units 1) or in units (any other value); the amount is in percent and may be negative.
//
// Values outside the enumerations never leave a character without a value: an unknown basis or
// shape gives 0 to every character (logged once per selector), and characters that fall in no
// counted unit (a words basis that finds no word end) get 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Interpolators/BezierEasing.h"
#include "Render/Text/Animators/BaseSelector.h"

namespace Tolvane::Core {

class KeyframeStream;
class NamedGroupStream;

class SelectorRange : public BaseSelector {
public:
    enum RangeUnits : int32_t { kPercentage = 1, kIndex = 2 };
    enum BasisType : int32_t {
        kCharacters = 1,
        kCharactersExcludingSpaces = 2,
        kWords = 3,
        kLines = 4,
    };
    enum ShapeType : int32_t {
        kSquare = 1,
        kRampUp = 2,
        kRampDown = 3,
        kTriangle = 4,
        kRound = 5,
        kSmooth = 6,
    };

    SelectorRange();
    // Deep copies of the streams in the same places; cached fields at their construction values.
    SelectorRange(const SelectorRange& other);

    // Each stores the value, removes the matching stream's keyframes and makes the value the
    // stream's default; the changed flag is left alone.
    void setUnits(int32_t units);
    void setBasis(int32_t basis);
    void setMode(int32_t mode);
    void setAmount(float amount);
    void setShape(int32_t shape);
    void setSmoothness(float smoothness);
    void setEaseHigh(float easeHigh);
    void setEaseLow(float easeLow);
    void setRandomEnable(bool enable);
    void setRandomSeed(int32_t seed);
    // Start, end and offset in the current units' streams (percent or index).
    void setRange(float start, float end, float offset);
    // The selector's stream of that match name, in its own group or its advanced group; null
    // for a name it does not have.
    std::shared_ptr<KeyframeStream> streamByMatchName(const std::string& matchName) const;

    void prepareForFrame(const TimeUnit& time) override;
    bool changed() const override { return mChanged; }
    int32_t getMixMode() const override { return mMode; }
    void readValue(const Layout& layout, std::vector<float>& values) override;

    // The shuffle of the random order: for p = 0 .. n - 2, a uniform draw r from 0 .. n - 1 - p
    // (a 32-bit Mersenne Twister seeded with seed, restarted on every call; each draw keeps
    // the low bits of the next output and rejects values not below the bound) swaps p and p + r.
    static void Shuffle(std::vector<float>& values, uint32_t seed);

private:
    // The group a stream of the table lives in: the selector's own or the advanced group.
    NamedGroupStream& groupOf(size_t key);
    enum Key : size_t {
        kIndexStart,
        kIndexEnd,
        kIndexOffset,
        kPercentStart,
        kPercentEnd,
        kPercentOffset,
        kUnitsKey,
        kBasisKey,
        kModeKey,
        kAmountKey,
        kShapeKey,
        kSmoothnessKey,
        kEaseHighKey,
        kEaseLowKey,
        kRandomizeKey,
        kSeedKey,
        kKeyCount,
    };
    void setNumber(Key key, double value);
    // Unit of every character into mUnitOf; the number of units.
    size_t countUnits(const Layout& layout);
    void shapeUnits(size_t unitCount);
    void easeUnits();

    std::shared_ptr<NamedGroupStream> mAdvanced;
    std::array<std::shared_ptr<KeyframeStream>, kKeyCount> mStreams;
    bool mChanged = true;
    float mSmoothness = 100;
    float mEaseHigh = 0;
    float mEaseLow = 0;
    float mStart = 0;
    float mEnd = 100;
    float mOffset = 0;
    int32_t mMode = kAdd;
    float mAmount = 100;
    int32_t mSeed = 0;
    bool mRandomize = false;
    int32_t mUnits = kPercentage;
    int32_t mBasis = kCharacters;
    int32_t mShape = kSquare;
    bool mReportedBadInput = false;
    // Per-read scratch, kept to spare the allocation on every frame.
    std::vector<uint32_t> mUnitOf;
    std::vector<float> mUnitValues;
    BezierEasing mEasing;
    float mEasingHigh = 0;
    float mEasingLow = 0;
};

}  // namespace Tolvane::Core
