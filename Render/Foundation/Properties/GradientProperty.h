// The value of a gradient parameter (code 0): colour stops and opacity stops, keyed by position
// in ten-thousandths of the gradient length. JSON: {"c": [p, r, g, b, ...], "a": [p, alpha, ...]}
// with positions as fractions 0..1.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class GradientProperty : public PropertyValue {
public:
    // Positions run from 0 to kPositionScale.
    static constexpr uint32_t kPositionScale = 10000;

    struct GradientData {
        std::map<uint32_t, ColorT<float>> colorStops;  // r, g, b with a = 1
        std::map<uint32_t, float> alphaStops;          // opacity 0..1
    };

    GradientProperty();
    explicit GradientProperty(const GradientData& data);
    GradientProperty(const GradientProperty& other);
    GradientProperty& operator=(const GradientProperty& other);
    ~GradientProperty() override = default;

    std::shared_ptr<PropertyValue> copy() const override;
    // Stops are paired in position order; unpaired stops of the longer list move from or to the
    // end. Another class, or a gradient without colour stops, gives an empty gradient.
    std::shared_ptr<PropertyValue> lerpValue(const std::shared_ptr<PropertyValue>& other,
                                             float t) const override;
    void fromJson(const JsonValue& value) override;
    void toJson(JsonWriter& writer) const override;

    const GradientData& value() const { return *mData; }
    GradientData& value() { return *mData; }

private:
    std::unique_ptr<GradientData> mData;
};

}  // namespace Tolvane::Core
