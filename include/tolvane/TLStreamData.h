// TLStreamData: a snapshot of one keyframe stream (value type, default value, keyframes by time in
// milliseconds) for the application, and the two conversions between engine property values and
// TLValue that every editing call uses. A snapshot does not follow later edits of its stream.
//
// Conversions by type code: 1 and 2 (3D vectors) and 3 and 4 (2D vectors) are arrays of 3 or 2
// numbers, 5 a number, 6 a colour as an array r, g, b, a, 60 a text. Towards the engine only the
// given code counts: an array of the wrong length, a value of another kind or any other code
// gives the empty value (code 0), which a stream refuses. A nil value for code 5 gives 0.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class KeyframeStream;
class PropertyValue;
}  // namespace Tolvane::Core

// One keyframe of a snapshot.
struct TLKeyframeData {
    TLValue value;
    // The temporal ease handles; (0, 0) unless option is 32 (Bezier).
    TLPoint inTangent;
    TLPoint outTangent;
    // 0 hold, 1 linear, 2 to 31 the easing curves, 32 Bezier.
    unsigned option = 0;
};

class TLStreamData {
public:
    // Nil for a null value and for the codes that do not cross (0, 7 to 12).
    static TLValue convertPropertyValueToOC(
        const std::shared_ptr<Tolvane::Core::PropertyValue>& value);
    static Tolvane::Core::PropertyValue convertOCToPropertyValue(const TLValue& value,
                                                                 unsigned type);

    TLStreamData() = default;
    explicit TLStreamData(const Tolvane::Core::KeyframeStream& stream);

    unsigned type() const { return mType; }
    const TLValue& defaultValue() const { return mDefaultValue; }
    const std::map<int64_t, TLKeyframeData>& keyframes() const { return mKeyframes; }

private:
    unsigned mType = 0;
    TLValue mDefaultValue;
    std::map<int64_t, TLKeyframeData> mKeyframes;
};
