// The value of a colour-curves parameter (code 7): five splines of (x, y) points, each (0, 1),
// (1, 0) by default; the curves effect gives them their meaning. Interpolates as a step.
// JSON: {"s": [{"p": [[x, y], ...]}, ... five entries]}.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class ColorCurveProperty : public PropertyValue {
public:
    static constexpr size_t kSplineCount = 5;

    struct SplineData {
        std::vector<Vec2T<double>> points{{0.0, 1.0}, {1.0, 0.0}};
    };
    struct ArbData {
        std::array<SplineData, kSplineCount> splines;
    };

    ColorCurveProperty();
    explicit ColorCurveProperty(const ArbData& data);
    ColorCurveProperty(const ColorCurveProperty& other);
    ColorCurveProperty& operator=(const ColorCurveProperty& other);
    ~ColorCurveProperty() override = default;

    std::shared_ptr<PropertyValue> copy() const override;
    // t >= 1 gives other itself; below, a copy of this value.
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
