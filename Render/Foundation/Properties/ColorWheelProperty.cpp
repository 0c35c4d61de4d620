/*
 * Holds colour-wheel settings as a flat run of floats in which even positions are angles in
 * radians and odd positions are plain amounts. JSON carries the same flat order, while
 * interpolation walks it in pairs and treats the two kinds differently: angles take the shorter
 * way round the circle, amounts blend linearly. Reading fills a prefix of the array and writing
 * always emits the whole of it.
 */
#include "Render/Foundation/Properties/ColorWheelProperty.h"

#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/ArbPropertyManager.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

float mix(float a, float b, float t) { return a == b ? a : (1.0f - t) * a + t * b; }

// An angle within kZeroAngle of zero counts as having no direction, so the other angle is used at
// every t and the wheel does not swing from or to zero.
float mixAngle(float a, float b, float t) {
    if (std::fabs(a) <= ColorWheelProperty::kZeroAngle) return b;
    if (std::fabs(b) <= ColorWheelProperty::kZeroAngle) return a;
    // From 3 to -3 the plain difference is 6, more than half a turn, so 3 becomes about -3.28 and
    // the midpoint is about -3.14 instead of 0. One turn is removed at most, and the result is not
    // wrapped back.
    if (std::fabs(a - b) > kPi) {
        // Across the wrap: lower the larger angle by a full turn to take the shorter arc.
        if (a > b) {
            a -= kTwoPi;
        } else {
            b -= kTwoPi;
        }
    }
    return mix(a, b, t);
}
}  // namespace

ColorWheelProperty::ColorWheelProperty()
    : PropertyValue(kArbitrary, nullptr), mData(std::make_unique<ColorWheelData>()) {}

ColorWheelProperty::ColorWheelProperty(const ColorWheelData& data)
    : PropertyValue(kArbitrary, nullptr), mData(std::make_unique<ColorWheelData>(data)) {}

ColorWheelProperty::ColorWheelProperty(const ColorWheelProperty& other)
    : PropertyValue(other.type(), nullptr), mData(std::make_unique<ColorWheelData>(*other.mData)) {}

ColorWheelProperty& ColorWheelProperty::operator=(const ColorWheelProperty& other) {
    if (this == &other) return *this;
    setType(other.type());
    *mData = *other.mData;
    return *this;
}

std::shared_ptr<PropertyValue> ColorWheelProperty::copy() const {
    return std::make_shared<ColorWheelProperty>(*this);
}

std::shared_ptr<PropertyValue> ColorWheelProperty::lerpValue(
    const std::shared_ptr<PropertyValue>& other, float t) const {
    // Always a new object, even at t = 1, so the caller never shares data with either end. On a
    // wrong class or null it is returned with default values.
    auto result = std::make_shared<ColorWheelProperty>();
    const auto* end = dynamic_cast<const ColorWheelProperty*>(other.get());
    if (!end) {
        ZELogError("ColorWheelProperty lerp failed because of wrong type");
        return result;
    }
    const auto& a = mData->values;
    const auto& b = end->mData->values;
    auto& out = result->mData->values;
    // Steps by pairs and touches i + 1, so the array length must stay even.
    for (size_t i = 0; i < a.size(); i += 2) {
        out[i] = mixAngle(a[i], b[i], t);
        out[i + 1] = mix(a[i + 1], b[i + 1], t);
    }
    return result;
}

void ColorWheelProperty::fromJson(const JsonValue& value) {
    // An empty array or another JSON type leaves the present values alone.
    if (!value.IsArray() || value.Empty()) return;
    for (rapidjson::SizeType i = 0; i < value.Size() && i < mData->values.size(); ++i) {
        double v = 0.0;
        // An unreadable element keeps its old value and its place, so later elements still land at
        // their own index.
        if (PropertyJson::readNumber(value[i], v)) mData->values[i] = static_cast<float>(v);
    }
}

void ColorWheelProperty::toJson(JsonWriter& writer) const {
    writer.StartArray();
    for (float v : mData->values) PropertyJson::writeDouble(writer, v);
    writer.EndArray();
}

// Registers the colour-wheel type under the match names of wheel parameters.
static ArbPropertyRegistrar<ColorWheelProperty> sColorWheelPropertyRegistrar(
    {"ZE_Color_Wheel-0001", "ZE_Color_Studio-0106"});

}  // namespace Tolvane::Core
