// The data of a value kind that a higher floor plugs into PropertyValue (mask and shape paths,
// text documents): the value owns one payload and hands copying, interpolation and JSON to it.
//
// A kind is a data class T (copyable, with fromJson(const JsonValue&) and
// toJson(JsonWriter&) const) plus a specialisation of PropertyValueKind<T>, declared next to T
// by the floor that owns it:
//
//     template <>
//     struct PropertyValueKind<PLPathData> {
//         static constexpr int32_t kType = PropertyValue::kPath;
//         static PLPathData lerp(const PLPathData& a, const PLPathData& b, float t);
//     };
//
// and one registration (PropertyValueKinds::Register<T>) so that a value of the code can be made
// from the code alone (a stream's default, an offset).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <rapidjson/fwd.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyJson.h"

namespace Tolvane::Core {

// Specialised for each data class that plugs in; the primary template is never defined, so a
// class without a specialisation is not a value kind.
template <class T>
struct PropertyValueKind;

class PropertyPayload {
public:
    virtual ~PropertyPayload() = default;

    virtual std::unique_ptr<PropertyPayload> clone() const = 0;
    // The payload at ratio t between this one and other; empty when other holds another class.
    virtual std::unique_ptr<PropertyPayload> lerp(const PropertyPayload& other, float t) const = 0;
    // Overwrites the data from JSON; the data class decides what JSON of the wrong shape does.
    virtual void fromJson(const JsonValue& value) = 0;
    virtual void toJson(JsonWriter& writer) const = 0;
};

// The payload of data class T.
template <class T>
class PropertyPayloadOf final : public PropertyPayload {
public:
    explicit PropertyPayloadOf(const T& data) : mData(data) {}
    explicit PropertyPayloadOf(T&& data) : mData(std::move(data)) {}

    std::unique_ptr<PropertyPayload> clone() const override {
        return std::make_unique<PropertyPayloadOf>(mData);
    }
    std::unique_ptr<PropertyPayload> lerp(const PropertyPayload& other, float t) const override {
        const auto* end = dynamic_cast<const PropertyPayloadOf*>(&other);
        if (end == nullptr) return nullptr;
        return std::make_unique<PropertyPayloadOf>(
            PropertyValueKind<T>::lerp(mData, end->mData, t));
    }
    void fromJson(const JsonValue& value) override { mData.fromJson(value); }
    void toJson(JsonWriter& writer) const override { mData.toJson(writer); }

    const T& data() const { return mData; }
    T& data() { return mData; }

private:
    T mData;
};

}  // namespace Tolvane::Core
