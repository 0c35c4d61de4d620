/*
 * Evaluates an animated parameter at a time in milliseconds and loads the result into plain
 * fields. Keys are owned by a time-ordered map, while reads use a flat array of times and raw key
 * pointers built from it, so each edit that adds, removes or moves a key calls keysChanged. A read
 * finds the two keys around the time, turns the place between them into an eased ratio and mixes
 * their values. Reads also update the flat array and the remembered segment, so they modify the
 * stream. The LoadValueForTime overloads report whether the field changed.
 */
#include "Render/Foundation/Properties/KeyframeStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Change threshold of the float, vector and colour fields.
constexpr float kFieldTolerance = 1e-6f;

// The result is never null: when no default text document is available, the code falls through to
// a plain value.
std::shared_ptr<PropertyValue> makeDefaultValue(int valueType) {
    // A text stream starts from the default document of the registered text kind.
    if (valueType == PropertyValue::kTextDocument) {
        if (auto document = PropertyValue::DefaultOfKind(valueType)) return document;
    }
    if (valueType == PropertyValue::kString) return std::make_shared<PropertyValue>(std::string());
    return std::make_shared<PropertyValue>();
}

std::shared_ptr<PropertyValue> copyOrNull(const std::shared_ptr<PropertyValue>& value) {
    return value ? value->copy() : nullptr;
}

bool differs(float a, float b) { return std::fabs(a - b) > kFieldTolerance; }

}  // namespace

KeyframeStream::KeyframeStream(std::string matchName, std::string name, int valueType)
    : BaseStream(std::move(matchName), std::move(name), kKeyframeStream),
      mValueType(valueType),
      mDefaultValue(makeDefaultValue(valueType)) {}

KeyframeStream::KeyframeStream(const KeyframeStream& other)
    : BaseStream(other),
      mValueType(other.mValueType),
      mDefaultValue(other.mDefaultValue ? other.mDefaultValue->copy()
                                        : makeDefaultValue(other.mValueType)),
      mMinValue(copyOrNull(other.mMinValue)),
      mMaxValue(copyOrNull(other.mMaxValue)) {
    // Each key is duplicated, so editing one stream leaves the other alone. The flat array isn't
    // taken over, because its pointers lead to the other stream's keys.
    for (const auto& entry : other.mKeyframes) {
        mKeyframes.emplace(entry.first, std::make_shared<KeyframeData>(*entry.second));
    }
}

KeyframeStream& KeyframeStream::operator=(const KeyframeStream& other) {
    if (this == &other) return *this;
    BaseStream::operator=(other);
    mValueType = other.mValueType;
    if (other.mDefaultValue) mDefaultValue = other.mDefaultValue->copy();
    if (other.mMinValue) mMinValue = other.mMinValue->copy();
    if (other.mMaxValue) mMaxValue = other.mMaxValue->copy();
    // The copies are built aside and swapped in when complete, so an exception during copying
    // leaves the old keys in place.
    KeyframeMap copied;
    for (const auto& entry : other.mKeyframes) {
        copied.emplace(entry.first, std::make_shared<KeyframeData>(*entry.second));
    }
    mKeyframes.swap(copied);
    // Has to follow the swap: the flat array may still point at the old keys, which are released
    // when copied goes out of scope on return.
    keysChanged();
    return *this;
}

std::shared_ptr<BaseStream> KeyframeStream::copy() {
    return std::make_shared<KeyframeStream>(*this);
}

// The keys are asked as well, because a key edited through its own setters marks only itself.
bool KeyframeStream::stateChanged() const {
    if (mChanged != 0) return true;
    for (const auto& entry : mKeyframes) {
        if (entry.second->stateChanged()) return true;
    }
    return false;
}

void KeyframeStream::handleChanged() {
    mChanged = 0;
    for (auto& entry : mKeyframes) entry.second->handleChanged();
}

// Guards every value that enters the stream. The codes must match exactly and nothing is
// converted; on a mismatch the callers return false before changing anything.
bool KeyframeStream::checkValueType(const PropertyValue& value) const {
    if (value.type() == mValueType) return true;
    ZELogDebug("Keyframe value type does not match，match name:%s", mMatchName.c_str());
    return false;
}

bool KeyframeStream::setDefaultValue(const PropertyValue& value) {
    if (!checkValueType(value)) return false;
    mDefaultValue = value.copy();
    markChanged();
    return true;
}

bool KeyframeStream::setMinValue(const PropertyValue& value) {
    if (!checkValueType(value)) return false;
    mMinValue = value.copy();
    markChanged();
    return true;
}

bool KeyframeStream::setMaxValue(const PropertyValue& value) {
    if (!checkValueType(value)) return false;
    mMaxValue = value.copy();
    markChanged();
    return true;
}

bool KeyframeStream::addKeyframe(int64_t ms, const PropertyValue& value, int interpolatorType) {
    if (!checkValueType(value)) return false;
    // A key already at this time is edited in place, so it keeps its id and its spatial tangents.
    // Only a new key alters the set of keys, hence keysChanged in that branch alone.
    auto it = mKeyframes.find(ms);
    if (it == mKeyframes.end()) {
        mKeyframes.emplace(ms, std::make_shared<KeyframeData>(value, interpolatorType));
        keysChanged();
    } else {
        it->second->setValue(value);
        it->second->setInterpolator(interpolatorType);
    }
    markChanged();
    return true;
}

bool KeyframeStream::addKeyframe(int64_t ms, const PropertyValue& value,
                                 const Vec2T<float>& inTangent, const Vec2T<float>& outTangent) {
    if (!checkValueType(value)) return false;
    auto it = mKeyframes.find(ms);
    if (it == mKeyframes.end()) {
        mKeyframes.emplace(ms, std::make_shared<KeyframeData>(value, inTangent, outTangent));
        keysChanged();
    } else {
        it->second->setValue(value);
        it->second->setInterpolator(kInterpolatorBezier);
        it->second->setEaseTangents(inTangent, outTangent);
    }
    markChanged();
    return true;
}

bool KeyframeStream::addKeyframeForSpatial(int64_t ms, const PropertyValue& value,
                                           const Vec2T<float>& easeIn, const Vec2T<float>& easeOut,
                                           const Vec3T<float>& spatialIn,
                                           const Vec3T<float>& spatialOut) {
    if (!addKeyframe(ms, value, easeIn, easeOut)) return false;
    // The successful addKeyframe guarantees an entry at ms. Without the early return above,
    // operator[] could insert a null key here.
    KeyframeData& key = *mKeyframes[ms];
    key.setSpatialInTangent(spatialIn);
    key.setSpatialOutTangent(spatialOut);
    return true;
}

void KeyframeStream::removeKeyframe(int64_t ms) {
    // Removing a time that has no key isn't a change, so nothing is marked.
    if (mKeyframes.erase(ms) == 0) return;
    keysChanged();
    markChanged();
}

void KeyframeStream::clearKeyframes() {
    mKeyframes.clear();
    keysChanged();
    markChanged();
}

// Moves the key object itself, so its id, handles and tangents go with it. A key already at toMs
// is replaced. Moving a key onto its own time returns true without checking that the key exists.
bool KeyframeStream::setKeyFrameTime(int64_t fromMs, int64_t toMs) {
    if (fromMs == toMs) return true;
    auto it = mKeyframes.find(fromMs);
    if (it == mKeyframes.end()) return false;
    std::shared_ptr<KeyframeData> key = std::move(it->second);
    mKeyframes.erase(it);
    mKeyframes[toMs] = std::move(key);
    keysChanged();
    markChanged();
    return true;
}

bool KeyframeStream::setKeyframeValue(int64_t ms, const PropertyValue& value) {
    auto it = mKeyframes.find(ms);
    if (it == mKeyframes.end()) return false;
    // A value of another code would leave the segment unable to interpolate.
    if (!checkValueType(value)) return false;
    it->second->setValue(value);
    markChanged();
    return true;
}

bool KeyframeStream::setKeyframeInterpolator(int64_t ms, int interpolatorType) {
    auto it = mKeyframes.find(ms);
    if (it == mKeyframes.end()) return false;
    it->second->setInterpolator(interpolatorType);
    markChanged();
    return true;
}

bool KeyframeStream::setKeyframeInterpolator(int64_t ms, const Vec2T<float>& inTangent,
                                             const Vec2T<float>& outTangent) {
    auto it = mKeyframes.find(ms);
    if (it == mKeyframes.end()) return false;
    it->second->setInterpolator(kInterpolatorBezier);
    it->second->setEaseTangents(inTangent, outTangent);
    markChanged();
    return true;
}

bool KeyframeStream::setKeyframeSpatialTangent(int64_t ms, const Vec3T<float>& inTangent,
                                               const Vec3T<float>& outTangent) {
    auto it = mKeyframes.find(ms);
    if (it == mKeyframes.end()) return false;
    it->second->setSpatialInTangent(inTangent);
    it->second->setSpatialOutTangent(outTangent);
    markChanged();
    return true;
}

// Shifts all keys by the same amount, which preserves the differences between them: number keys 10
// and 30 with a value of 5 become 15 and 35. The default value isn't shifted.
bool KeyframeStream::setKeyframesDifference(const PropertyValue& value) {
    if (!checkValueType(value)) return false;
    // Codes without an additive payload (gradients, arbitrary data, markers) would lose their
    // data in the addition; there is nothing to offset, so their keys stay as they are.
    const int type = value.type();
    if (type != PropertyValue::kNoData && type != PropertyValue::kArbitrary &&
        type != PropertyValue::kMarker) {
        for (auto& entry : mKeyframes) {
            entry.second->setValue(*entry.second->value() + value);
        }
    }
    markChanged();
    return true;
}

namespace {
// The eased ratio at fraction of a segment that a Bezier key starts.
float bezierRatio(KeyframeData& start, const KeyframeData& end, float fraction) {
    // The curve runs from the start key's out handle to the end key's in handle and is cached in
    // the start key. An end key without handles contributes a default vector.
    const KeySpline& spline = start.getKeySpline(end.easeCureInTangent(), true);
    return static_cast<float>(spline.GetSplineValue(fraction));
}
}  // namespace

// Turns the linear fraction of a segment into the ratio used for mixing. The start key's kind
// decides, except for the linear-to-Bezier pair tested first; the switch would otherwise treat
// that pair as plain linear.
float KeyframeStream::segmentRatio(const Segment& segment, bool holdAsFraction) {
    const int startKind = segment.start->interpolatorType();
    const int endKind = segment.end->interpolatorType();
    if (startKind == kInterpolatorLinear && endKind == kInterpolatorBezier) {
        // A linear key followed by a Bezier key eases in with the end key's handle only.
        const KeySpline& spline = segment.end->getKeySpline(Vec2T<float>(), false);
        return static_cast<float>(spline.GetSplineValue(segment.fraction));
    }
    switch (startKind) {
        case kInterpolatorHold:
            // progress and valueAtSearch deal with hold segments before they get here.
            // interpolatorRatio asks for the plain fraction, so its caller can still tell how far
            // the hold has run.
            return holdAsFraction ? segment.fraction : 0.0f;
        case kInterpolatorLinear:
            return segment.fraction;
        case kInterpolatorBezier:
            return bezierRatio(*segment.start, *segment.end, segment.fraction);
        default: {
            // A kind without a curve (a newer template, a corrupt file) eases linearly.
            const ProgressInterpolator* easing = ProgressInterpolator::shared(startKind);
            return easing ? easing->interpolate(segment.fraction) : segment.fraction;
        }
    }
}

// Contiguous entries make the search cheaper than walking map nodes. The pointers don't own the
// keys, so the array is usable only while the map holds the same key objects.
const std::vector<KeyframeStream::FlatKey>& KeyframeStream::flatKeys() {
    if (mFlatValid) return mFlatKeys;
    mFlatKeys.clear();
    mFlatKeys.reserve(mKeyframes.size());
    for (const auto& entry : mKeyframes) mFlatKeys.push_back({entry.first, entry.second.get()});
    mFlatValid = true;
    // Zero switches off the shortcut in nextKeyIndex, since an index remembered from the previous
    // array means nothing in this one.
    mLastNext = 0;
    return mFlatKeys;
}

// Returns the index of the first key later than ms. For keys at 0, 1000 and 2000, a time of -1
// gives 0, 500 gives 1, 1000 gives 2 and 2500 gives 3, so a time exactly on a key belongs to the
// segment that key starts.
size_t KeyframeStream::nextKeyIndex(const std::vector<FlatKey>& keys, int64_t ms) {
    const size_t n = keys.size();
    // Steady playback stays in the segment of the previous call or moves to the one after it.
    const size_t last = mLastNext;
    // With keys at 0, 1000 and 2000 and last = 1, a time of 500 returns 1 at once and 1000 steps
    // to 2. The bounds exclude 0 and n, which have no key on one side, so those cases go to the
    // search below.
    if (last > 0 && last < n && keys[last - 1].ms <= ms) {
        if (ms < keys[last].ms) return last;
        if (last + 1 < n && ms < keys[last + 1].ms) {
            mLastNext = last + 1;
            return last + 1;
        }
    }
    // Jumps, backward seeks and times outside the keys end up here, at the cost of a binary
    // search.
    const auto it = std::upper_bound(keys.begin(), keys.end(), ms,
                                     [](int64_t t, const FlatKey& key) { return t < key.ms; });
    mLastNext = static_cast<size_t>(it - keys.begin());
    return mLastNext;
}

std::shared_ptr<PropertyValue> KeyframeStream::progress(int64_t ms) {
    const std::vector<FlatKey>& keys = flatKeys();
    if (keys.empty()) return mDefaultValue->copy();
    if (keys.size() == 1) return keys.front().key->value();

    const size_t next = nextKeyIndex(keys, ms);
    // Times outside the keys hold the nearest end value; nothing is extrapolated. Both checks must
    // come before the array accesses below, which need a key on each side.
    if (next == keys.size()) return keys.back().key->value()->copy();
    if (next == 0) return keys.front().key->value()->copy();
    const FlatKey& prev = keys[next - 1];

    // At this point prev.ms <= ms < keys[next].ms, so the segment has a length above zero.
    Segment segment{prev.key, keys[next].key, segmentFraction(prev.ms, keys[next].ms, ms)};
    // A hold segment returns before any mixing, so a custom interpolation function isn't called
    // for it.
    if (segment.start->interpolatorType() == kInterpolatorHold)
        return segment.start->value()->copy();
    const float ratio = segmentRatio(segment, false);
    return segment.start->lerpValue(*segment.end, ratio,
                                    mInterpolatorFunc ? &mInterpolatorFunc : nullptr);
}

// Mixes along the Bezier timing curve only. It looks at neither motion paths nor
// mInterpolatorFunc, so it fits segments that have neither. False means that a value is absent or
// can't be mixed in place.
bool KeyframeStream::mixBezier(KeyframeData& start, const KeyframeData& end, float fraction,
                               PropertyValue& out) {
    const PropertyValue* from = start.value().get();
    const PropertyValue* to = end.value().get();
    if (from == nullptr || to == nullptr) return false;
    return from->lerpInline(*to, bezierRatio(start, end, fraction), out);
}

// The helpers it calls (segment search, easing curve, value mix) are inlined into it.
[[gnu::flatten]] bool KeyframeStream::valueAtSearch(int64_t ms, PropertyValue& out) {
    const std::vector<FlatKey>& keys = flatKeys();
    // Collects the cases that need no mixing: no keys, one key, a time outside the keys, and a
    // hold segment. A raw pointer is enough because the stream or its key owns the value until the
    // single copy at the end.
    const PropertyValue* held = nullptr;
    if (keys.empty()) {
        held = mDefaultValue.get();
    } else if (keys.size() == 1) {
        held = keys.front().key->value().get();
    } else {
        const size_t next = nextKeyIndex(keys, ms);
        if (next == keys.size()) {
            held = keys.back().key->value().get();
        } else if (next == 0) {
            held = keys.front().key->value().get();
        } else {
            const FlatKey& prev = keys[next - 1];
            Segment segment{prev.key, keys[next].key, segmentFraction(prev.ms, keys[next].ms, ms)};
            const int startKind = segment.start->interpolatorType();
            if (startKind == kInterpolatorHold) {
                held = segment.start->value().get();
            } else {
                const float ratio = segmentRatio(segment, false);
                // A custom function replaces all built-in mixing, motion paths included, so the
                // in-place attempts are made only without one.
                if (!mInterpolatorFunc) {
                    const PropertyValue* from = segment.start->value().get();
                    const PropertyValue* to = segment.end->value().get();
                    // Without a motion path the values mix directly, in place.
                    if (!segment.start->hasSpatialPath() && !segment.end->hasSpatialPath()) {
                        if (from != nullptr && to != nullptr && from->lerpInline(*to, ratio, out))
                            return true;
                    } else if (segment.start->lerpInto(*segment.end, ratio, out)) {
                        return true;
                    }
                }
                // Reached with a custom function, or when the pair couldn't be mixed in place.
                // This route goes through a separate value object, which the in-place routes above
                // avoid.
                auto value = segment.start->lerpValue(
                    *segment.end, ratio, mInterpolatorFunc ? &mInterpolatorFunc : nullptr);
                // A custom function may return null; the caller then gets false, meaning that no
                // value was produced.
                if (!value) return false;
                out = *value;
                return true;
            }
        }
    }
    if (held == nullptr) return false;
    out = *held;
    return true;
}

// Gives the caller the two end values and the ratio instead of a mixed value. The pointers are the
// stream's own objects, not copies, so they are for reading only. Where there is nothing to mix,
// the ratio is 0 and from already is the result.
float KeyframeStream::interpolatorRatio(int64_t ms, std::shared_ptr<PropertyValue>& from,
                                        std::shared_ptr<PropertyValue>& to) {
    const std::vector<FlatKey>& keys = flatKeys();
    if (keys.empty()) {
        from = to = mDefaultValue;
        return 0.0f;
    }
    if (keys.size() == 1) {
        from = to = keys.front().key->value();
        return 0.0f;
    }
    const size_t next = nextKeyIndex(keys, ms);
    if (next == keys.size()) {
        from = to = keys.back().key->value();
        return 0.0f;
    }
    // Before the first key the first pair is reported with ratio 0, so the value is that of the
    // first key while to already names the one that follows.
    if (next == 0) {
        from = keys[0].key->value();
        to = keys[1].key->value();
        return 0.0f;
    }
    const FlatKey& prev = keys[next - 1];
    from = prev.key->value();
    to = keys[next].key->value();
    Segment segment{prev.key, keys[next].key, segmentFraction(prev.ms, keys[next].ms, ms)};
    return segmentRatio(segment, true);
}

// In all these overloads false covers two cases: no value could be read, which leaves the field as
// it was, or the value read counts as equal to the field. A caller can't tell them apart from the
// result.
bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      int& field, bool minusOne) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    // With minusOne a value of 3.7 is cut to 3 and stored as 2. The 64-bit type lets INT32_MIN
    // drop by one without overflow, and the clamp below brings it back into range.
    int64_t index = PropertyJson::truncateToInt32(value.number());
    if (minusOne) index -= 1;
    const int updated = static_cast<int>(index < INT32_MIN ? INT32_MIN : index);
    const bool changed = updated != field;
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      bool& field) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    // The test is made after narrowing to float, so a double too small for a float, such as 1e-50,
    // reads as false.
    const bool updated = static_cast<float>(value.number()) != 0.0f;
    const bool changed = updated != field;
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      float& field, bool percent) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    float updated = static_cast<float>(value.number());
    // A percentage of 50 is stored as 0.5.
    if (percent) updated /= 100.0f;
    const bool changed = differs(updated, field);
    // Stored even when the difference is within the tolerance, so the field follows the latest
    // value although the result is false.
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      double& field, bool percent) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    double updated = value.number();
    if (percent) updated /= 100.0;
    // Doubles are compared by ZeSecondsEqual and not by the float tolerance used in the
    // neighbouring overloads.
    const bool changed = !ZeSecondsEqual(updated, field, true);
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      Vec2T<float>& field) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    const Vec2T<float> updated = value.vec2();
    // A change in one component is enough; both are then stored together.
    const bool changed = differs(updated.x, field.x) || differs(updated.y, field.y);
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      Vec3T<float>& field) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    const Vec3T<float> updated = value.vec3();
    const bool changed =
        differs(updated.x, field.x) || differs(updated.y, field.y) || differs(updated.z, field.z);
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      ColorT<float>& field) {
    if (!stream) return false;
    PropertyValue value;
    if (!stream->valueAt(ms, value)) return false;
    const ColorT<float> updated = value.color();
    const bool changed = !updated.equal(field);
    field = updated;
    return changed;
}

bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      std::string& field) {
    if (!stream) return false;
    // Text is read through progress, which returns an object. That object must stay alive until
    // the assignment below, because text points into it.
    auto value = stream->progress(ms);
    if (!value) return false;
    const std::string* text = value->string();
    // A named string gives the reference below something to bind to, so neither branch copies the
    // text. A value without text is treated as empty.
    const std::string empty;
    const std::string& updated = text ? *text : empty;
    // Text is compared exactly, and the field is written only when it differs.
    if (updated == field) return false;
    field = updated;
    return true;
}

}  // namespace Tolvane::Core
