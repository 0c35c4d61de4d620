/*
 * Stores, blends and serialises six hue ranges of four floats each. The position in the array ties
 * everything together: the key table, the reader, the writer and the interpolation all use the
 * same index, so reordering one without the others would mix up the colours. Values start from the
 * defaults and reading overwrites only what the JSON supplies. A static registrar at the end makes
 * the class constructible by match name.
 */
#include "Render/Foundation/Properties/ChannelRangeProperty.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/ArbPropertyManager.h"

namespace Tolvane::Core {

namespace {
// The JSON keys of the six ranges, in data and writing order.
constexpr const char* kRangeKeys[6] = {"r", "y", "g", "c", "b", "m"};

// The shortcut for equal ends avoids rounding, since (1 - t) * a + t * a need not give back
// exactly a. From 0.25 to 0.75 at t = 0.5 the result is 0.5.
float mix(float a, float b, float t) { return a == b ? a : (1.0f - t) * a + t * b; }

// A missing or unreadable component leaves out untouched, so the caller's current value survives.
void readComponent(const JsonValue& range, const char* key, float& out) {
    auto member = range.FindMember(key);
    double v = 0.0;
    if (member != range.MemberEnd() && PropertyJson::readNumber(member->value, v)) {
        out = static_cast<float>(v);
    }
}
}  // namespace

ChannelRangeProperty::ChannelRangeProperty()
    : PropertyValue(kArbitrary, nullptr), mData(std::make_unique<ArbData>()) {}

ChannelRangeProperty::ChannelRangeProperty(const ArbData& data)
    : PropertyValue(kArbitrary, nullptr), mData(std::make_unique<ArbData>(data)) {}

// Allocates its own data, so editing the copy through value() cannot reach the source.
ChannelRangeProperty::ChannelRangeProperty(const ChannelRangeProperty& other)
    : PropertyValue(other.type(), nullptr), mData(std::make_unique<ArbData>(*other.mData)) {}

ChannelRangeProperty& ChannelRangeProperty::operator=(const ChannelRangeProperty& other) {
    if (this == &other) return *this;
    // The data is then assigned into the existing allocation, so references obtained earlier from
    // value() stay valid.
    setType(other.type());
    *mData = *other.mData;
    return *this;
}

std::shared_ptr<PropertyValue> ChannelRangeProperty::copy() const {
    return std::make_shared<ChannelRangeProperty>(*this);
}

std::shared_ptr<PropertyValue> ChannelRangeProperty::lerpValue(
    const std::shared_ptr<PropertyValue>& other, float t) const {
    // The result shares the object with other, so changing one changes both; a null other comes
    // back as null.
    if (t >= 1.0f) return other;
    const auto* end = dynamic_cast<const ChannelRangeProperty*>(other.get());
    // A null other also lands here, because dynamic_cast of a null pointer gives null.
    if (!end) return copy();
    auto result = std::make_shared<ChannelRangeProperty>(*this);
    for (size_t k = 0; k < mData->ranges.size(); ++k) {
        const ChannelRangeData& a = mData->ranges[k];
        const ChannelRangeData& b = end->mData->ranges[k];
        result->mData->ranges[k] = ChannelRangeData{mix(a.s, b.s, t), mix(a.i, b.i, t),
                                                    mix(a.o, b.o, t), mix(a.e, b.e, t)};
    }
    return result;
}

void ChannelRangeProperty::fromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    for (size_t k = 0; k < mData->ranges.size(); ++k) {
        auto member = value.FindMember(kRangeKeys[k]);
        // Skips just this range; a file holding only "g" changes the greens and leaves the other
        // five as they were.
        if (member == value.MemberEnd() || !member->value.IsObject()) continue;
        ChannelRangeData& range = mData->ranges[k];
        readComponent(member->value, "s", range.s);
        readComponent(member->value, "e", range.e);
        readComponent(member->value, "i", range.i);
        readComponent(member->value, "o", range.o);
    }
}

void ChannelRangeProperty::toJson(JsonWriter& writer) const {
    writer.StartObject();
    for (size_t k = 0; k < mData->ranges.size(); ++k) {
        const ChannelRangeData& range = mData->ranges[k];
        // Every range is written, including those at their defaults, so reading the result does
        // not depend on what the target held before.
        writer.Key(kRangeKeys[k]);
        writer.StartObject();
        writer.Key("s");
        PropertyJson::writeDouble(writer, range.s);
        writer.Key("i");
        PropertyJson::writeDouble(writer, range.i);
        writer.Key("o");
        PropertyJson::writeDouble(writer, range.o);
        writer.Key("e");
        PropertyJson::writeDouble(writer, range.e);
        writer.EndObject();
    }
    writer.EndObject();
}

// Registers the channel-range type under the match name of hue/saturation ranges.
static ArbPropertyRegistrar<ChannelRangeProperty> sChannelRangePropertyRegistrar(
    {"ZE_Hue_Saturation_New-0002"});

}  // namespace Tolvane::Core
