// The value of a lift/gamma/gain parameter (code 7): three hue wheels of (angle in radians,
// amount), stored as six floats with angles at 0, 2, 4. Angles interpolate along the shorter arc.
// JSON: an array of the six numbers.
#pragma once

#include <array>
#include <memory>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class ColorWheelProperty : public PropertyValue {
public:
    struct ColorWheelData {
        std::array<float, 6> values{};  // angle, amount, angle, amount, angle, amount
    };

    // Angles this close to 0 count as "no hue": the other wheel's angle is taken as it is.
    static constexpr float kZeroAngle = 1e-6f;

    ColorWheelProperty();
    explicit ColorWheelProperty(const ColorWheelData& data);
    ColorWheelProperty(const ColorWheelProperty& other);
    ColorWheelProperty& operator=(const ColorWheelProperty& other);
    ~ColorWheelProperty() override = default;

    std::shared_ptr<PropertyValue> copy() const override;
    // Another class gives all zeros.
    std::shared_ptr<PropertyValue> lerpValue(const std::shared_ptr<PropertyValue>& other,
                                             float t) const override;
    void fromJson(const JsonValue& value) override;
    void toJson(JsonWriter& writer) const override;

    const ColorWheelData& value() const { return *mData; }
    ColorWheelData& value() { return *mData; }

private:
    std::unique_ptr<ColorWheelData> mData;
};

}  // namespace Tolvane::Core
