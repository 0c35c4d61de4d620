// One animatable parameter: a value type code, a default used without keyframes, optional bounds
// and a time-ordered set of keyframes keyed by signed 64-bit milliseconds. Owners evaluate it
// every frame at the layer's local time in milliseconds through the LoadValueForTime family,
// which stores the value in the owner's plain field and says whether it changed.
//
// Every operation that stores a value is code-matched: a value whose code differs from the
// stream's is refused with a debug log line and a false result, and the stream is unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/BaseStream.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class KeyframeStream : public BaseStream {
public:
    using InterpolatorFunc = KeyframeInterpolatorFunc;
    using KeyframeMap = std::map<int64_t, std::shared_ptr<KeyframeData>>;

    KeyframeStream(std::string matchName, std::string name, int valueType);
    // Deep: values and keyframes are copied. The hold-only flag and the interpolation function
    // are not; owners that need them set them again.
    KeyframeStream(const KeyframeStream& other);
    // Keeps this stream's hold-only flag and interpolation function.
    KeyframeStream& operator=(const KeyframeStream& other);
    ~KeyframeStream() override = default;

    std::shared_ptr<BaseStream> copy() override;
    using ChangeMarker::stateChanged;
    bool stateChanged() const override;
    void handleChanged() override;

    int valueType() const { return mValueType; }
    bool checkValueType(const PropertyValue& value) const;

    bool setDefaultValue(const PropertyValue& value);
    bool setMinValue(const PropertyValue& value);
    bool setMaxValue(const PropertyValue& value);
    // The stored values themselves, not copies: path builders edit the default in place.
    const std::shared_ptr<PropertyValue>& defaultValue() const { return mDefaultValue; }
    const std::shared_ptr<PropertyValue>& minValue() const { return mMinValue; }
    const std::shared_ptr<PropertyValue>& maxValue() const { return mMaxValue; }

    bool addKeyframe(int64_t ms, const PropertyValue& value, int interpolatorType);
    // A Bezier key (kind 32) with these temporal handles.
    bool addKeyframe(int64_t ms, const PropertyValue& value, const Vec2T<float>& inTangent,
                     const Vec2T<float>& outTangent);
    bool addKeyframeForSpatial(int64_t ms, const PropertyValue& value, const Vec2T<float>& easeIn,
                               const Vec2T<float>& easeOut, const Vec3T<float>& spatialIn,
                               const Vec3T<float>& spatialOut);
    void removeKeyframe(int64_t ms);
    void clearKeyframes();
    // A copy of the map; the keys themselves are shared.
    KeyframeMap keyframes() const { return mKeyframes; }
    int keyframeSize() const { return static_cast<int>(mKeyframes.size()); }
    bool hasKeyframe(int64_t ms) const { return mKeyframes.count(ms) != 0; }
    // More than one key: a single key is a constant.
    bool hasAnimation() const { return mKeyframes.size() > 1; }

    // Moves the key at fromMs, replacing any key at toMs.
    bool setKeyFrameTime(int64_t fromMs, int64_t toMs);
    bool setKeyframeValue(int64_t ms, const PropertyValue& value);
    bool setKeyframeInterpolator(int64_t ms, int interpolatorType);
    bool setKeyframeInterpolator(int64_t ms, const Vec2T<float>& inTangent,
                                 const Vec2T<float>& outTangent);
    bool setKeyframeSpatialTangent(int64_t ms, const Vec3T<float>& inTangent,
                                   const Vec3T<float>& outTangent);
    // Offsets every key's value by value.
    bool setKeyframesDifference(const PropertyValue& value);

    void setHoldOnly(bool holdOnly) { mHoldOnly = holdOnly; }
    bool holdOnly() const { return mHoldOnly; }
    void setInterpolatorFunc(InterpolatorFunc func) { mInterpolatorFunc = std::move(func); }

    // The value at a time: a copy of the default without keys, the key's own value with one key,
    // the first or last key's value outside the keys, else the interpolated value. Empty when the
    // segment yields no value.
    std::shared_ptr<PropertyValue> progress(int64_t ms);
    // The value progress gives, written into out (sliced to its plain data: the arbitrary
    // subclasses keep only their code). Values held inline (numbers, vectors, colours, ids) are
    // evaluated without allocating. False, with out unchanged, when there is no value.
    bool valueAt(int64_t ms, PropertyValue& out);
    // The eased ratio at a time and the two values it lies between (shared, not copied); hold
    // segments give the plain fraction.
    float interpolatorRatio(int64_t ms, std::shared_ptr<PropertyValue>& from,
                            std::shared_ptr<PropertyValue>& to);

    // Evaluate stream at ms into field; true when the field changed. An empty stream pointer or
    // an evaluation without value leaves the field unchanged and reports no change.
    // minusOne turns After Effects' 1-based menu index into a 0-based one.
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 int& field, bool minusOne);
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 bool& field);
    // percent turns a 0..100 value into a factor.
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 float& field, bool percent);
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 double& field, bool percent);
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 Vec2T<float>& field);
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 Vec3T<float>& field);
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 ColorT<float>& field);
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 std::string& field);
    // A registered kind (a path, a document), compared with ==; an evaluation of another code
    // gives the kind's default data.
    template <class T, int32_t kKindType = PropertyValueKind<T>::kType>
    static bool LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                 T& field);

private:
    // The segment [start, end) that holds ms, when ms lies strictly inside the keys' span.
    struct Segment {
        KeyframeData* start;
        KeyframeData* end;
        float fraction;
    };
    // The eased ratio of a segment; hold gives 0 or the plain fraction (holdAsFraction).
    float segmentRatio(const Segment& segment, bool holdAsFraction);

    // The keys in time order in a flat array, rebuilt after the set of keys changed; evaluation
    // finds its segment there (the segment of the previous call first, else a binary search).
    struct FlatKey {
        int64_t ms;
        KeyframeData* key;
    };
    const std::vector<FlatKey>& flatKeys();
    // The fraction of [s, e] elapsed at ms, narrowed to float. The differences are taken
    // unsigned, which cannot overflow for ordered times.
    static float segmentFraction(int64_t s, int64_t e, int64_t ms);
    // valueAt for every case but the common ones it handles itself.
    bool valueAtSearch(int64_t ms, PropertyValue& out);
    // The values of a Bezier segment without motion path mixed at the eased fraction into out;
    // false, with out unchanged, for values that do not mix in place.
    static bool mixBezier(KeyframeData& start, const KeyframeData& end, float fraction,
                          PropertyValue& out);
    // The index of the first key later than ms in flatKeys (its size when none is).
    size_t nextKeyIndex(const std::vector<FlatKey>& keys, int64_t ms);
    void keysChanged() { mFlatValid = false; }

    int mValueType;
    std::shared_ptr<PropertyValue> mDefaultValue;
    std::shared_ptr<PropertyValue> mMinValue;
    std::shared_ptr<PropertyValue> mMaxValue;
    KeyframeMap mKeyframes;
    bool mHoldOnly = false;
    InterpolatorFunc mInterpolatorFunc;
    std::vector<FlatKey> mFlatKeys;
    bool mFlatValid = false;
    size_t mLastNext = 0;
};

inline float KeyframeStream::segmentFraction(int64_t s, int64_t e, int64_t ms) {
    const uint64_t elapsed = static_cast<uint64_t>(ms) - static_cast<uint64_t>(s);
    const uint64_t span = static_cast<uint64_t>(e) - static_cast<uint64_t>(s);
    // Spans that fit the signed range (all real ones) take the cheaper signed conversion; the
    // values are the same.
    if (span <= static_cast<uint64_t>(INT64_MAX)) {
        return static_cast<float>(static_cast<double>(static_cast<int64_t>(elapsed)) /
                                  static_cast<double>(static_cast<int64_t>(span)));
    }
    return static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(span));
}

// Runs for every animated parameter on every frame. Steady playback inside a segment between
// plain values (no motion path, no replaced interpolation) is mixed here: a linear one inlined
// into the caller (a handful of call sites), a Bezier one through a small function of its own;
// everything else goes through the segment search.
[[gnu::always_inline]] inline bool KeyframeStream::valueAt(int64_t ms, PropertyValue& out) {
    const size_t next = mLastNext;
    if (mFlatValid && next > 0 && next < mFlatKeys.size() && !mInterpolatorFunc) {
        const FlatKey& a = mFlatKeys[next - 1];
        const FlatKey& b = mFlatKeys[next];
        KeyframeData& start = *a.key;
        const KeyframeData& end = *b.key;
        if (a.ms <= ms && ms < b.ms && !start.hasSpatialPath() && !end.hasSpatialPath()) {
            const int startKind = start.interpolatorType();
            if (startKind == kInterpolatorLinear && end.interpolatorType() != kInterpolatorBezier) {
                const PropertyValue* from = start.value().get();
                const PropertyValue* to = end.value().get();
                if (from != nullptr && to != nullptr &&
                    from->lerpInline(*to, segmentFraction(a.ms, b.ms, ms), out)) {
                    return true;
                }
            } else if (startKind == kInterpolatorBezier &&
                       mixBezier(start, end, segmentFraction(a.ms, b.ms, ms), out)) {
                return true;
            }
        }
    }
    return valueAtSearch(ms, out);
}

template <class T, int32_t kKindType>
bool KeyframeStream::LoadValueForTime(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                                      T& field) {
    if (!stream) return false;
    auto value = stream->progress(ms);
    if (!value) return false;
    const T* updated = value->template payload<T>();
    if (updated == nullptr) {
        T empty;
        if (empty == field) return false;
        field = std::move(empty);
        return true;
    }
    if (*updated == field) return false;
    field = *updated;
    return true;
}

}  // namespace Tolvane::Core
