/*
 * Keeps five point lists for colour curves and moves them to and from JSON. A list is identified
 * purely by its position in the "s" array, which is why the reader skips bad entries without
 * shifting later ones and the writer emits all five. Nothing is blended between two values:
 * interpolation holds the start value until t reaches 1. The class registers itself under its
 * match names during static initialisation.
 */
#include "Render/Foundation/Properties/ColorCurveProperty.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/ArbPropertyManager.h"

namespace Tolvane::Core {

ColorCurveProperty::ColorCurveProperty()
    : PropertyValue(kArbitrary, nullptr), mData(std::make_unique<ArbData>()) {}

ColorCurveProperty::ColorCurveProperty(const ArbData& data)
    : PropertyValue(kArbitrary, nullptr), mData(std::make_unique<ArbData>(data)) {}

// Copies the point vectors into a separate allocation, so the two values can be edited
// independently.
ColorCurveProperty::ColorCurveProperty(const ColorCurveProperty& other)
    : PropertyValue(other.type(), nullptr), mData(std::make_unique<ArbData>(*other.mData)) {}

ColorCurveProperty& ColorCurveProperty::operator=(const ColorCurveProperty& other) {
    if (this == &other) return *this;
    setType(other.type());
    *mData = *other.mData;
    return *this;
}

std::shared_ptr<PropertyValue> ColorCurveProperty::copy() const {
    return std::make_shared<ColorCurveProperty>(*this);
}

std::shared_ptr<PropertyValue> ColorCurveProperty::lerpValue(
    const std::shared_ptr<PropertyValue>& other, float t) const {
    // Hands back the same object rather than a copy. Below 1 other is not looked at, so its class
    // does not matter and it may be null.
    if (t >= 1.0f) return other;
    return copy();
}

void ColorCurveProperty::fromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    auto splines = value.FindMember("s");
    if (splines == value.MemberEnd() || !splines->value.IsArray()) return;
    const auto& list = splines->value;
    // Entries beyond the fifth are ignored; with fewer than five, the remaining splines keep their
    // present points.
    for (rapidjson::SizeType i = 0; i < list.Size() && i < kSplineCount; ++i) {
        const auto& entry = list[i];
        if (!entry.IsObject()) continue;
        auto points = entry.FindMember("p");
        if (points == entry.MemberEnd() || !points->value.IsArray()) continue;
        // Collected separately and moved in at the end, so the points read replace the default
        // pair instead of following it. An empty "p" therefore leaves the spline with no points.
        std::vector<Vec2T<double>> read;
        for (const auto& point : points->value.GetArray()) {
            double x = 0.0;
            double y = 0.0;
            // The array and size tests must come before the indexing, which RapidJSON permits only
            // on an array and within its size. A bad point is dropped alone: [[0, 1], [5], [1, 0]]
            // gives (0, 1) and (1, 0).
            if (!point.IsArray() || point.Size() < 2 || !PropertyJson::readNumber(point[0], x) ||
                !PropertyJson::readNumber(point[1], y)) {
                continue;
            }
            read.emplace_back(x, y);
        }
        mData->splines[i].points = std::move(read);
    }
}

void ColorCurveProperty::toJson(JsonWriter& writer) const {
    writer.StartObject();
    writer.Key("s");
    writer.StartArray();
    for (const auto& spline : mData->splines) {
        writer.StartObject();
        writer.Key("p");
        writer.StartArray();
        for (const auto& point : spline.points) {
            writer.StartArray();
            PropertyJson::writeDouble(writer, point.x);
            PropertyJson::writeDouble(writer, point.y);
            writer.EndArray();
        }
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

// Registers the colour-curves type under the match names of curves parameters.
static ArbPropertyRegistrar<ColorCurveProperty> sColorCurvePropertyRegistrar(
    {"ZE_Color_Curve-0003", "ZE_Color_Studio-0014"});

}  // namespace Tolvane::Core
