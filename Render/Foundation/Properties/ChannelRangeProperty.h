// The value of a hue/saturation channel-range parameter (code 7): six hue ranges (reds, yellows,
// greens, cyans, blues, magentas), each start, in, out and end on a hue scale where a full turn
// is 6 and red is centred on 0. JSON: {"r": R, "y": R, "g": R, "c": R, "b": R, "m": R} with each
// R {"s": n, "i": n, "o": n, "e": n}.
#pragma once

#include <array>
#include <memory>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class ChannelRangeProperty : public PropertyValue {
public:
    struct ChannelRangeData {
        float s = 0.0f;  // start
        float i = 0.0f;  // in
        float o = 0.0f;  // out
        float e = 0.0f;  // end
    };
    struct ArbData {
        std::array<ChannelRangeData, 6> ranges{{
            {-0.75f, -0.25f, 0.25f, 0.75f},    // reds
            {0.25f, 0.75f, 1.25f, 1.75f},      // yellows
            {1.25f, 1.75f, 2.25f, 2.75f},      // greens
            {2.25f, 2.75f, -2.75f, -2.25f},    // cyans
            {-2.75f, -2.25f, -1.75f, -1.25f},  // blues
            {-1.75f, -1.25f, -0.75f, -0.25f},  // magentas
        }};
    };

    ChannelRangeProperty();
    explicit ChannelRangeProperty(const ArbData& data);
    ChannelRangeProperty(const ChannelRangeProperty& other);
    ChannelRangeProperty& operator=(const ChannelRangeProperty& other);
    ~ChannelRangeProperty() override = default;

    std::shared_ptr<PropertyValue> copy() const override;
    // t >= 1 gives other itself; below, every float interpolated (equal ones kept exactly).
    // Below 1, a value of another class gives a copy of this value.
    std::shared_ptr<PropertyValue> lerpValue(const std::shared_ptr<PropertyValue>& other,
                                             float t) const override;
    void fromJson(const JsonValue& value) override;
    void toJson(JsonWriter& writer) const override;

    const ArbData& value() const { return *mData; }
    ArbData& value() { return *mData; }

private:
    std::unique_ptr<ArbData> mData;
};

}  // namespace Tolvane::Core
