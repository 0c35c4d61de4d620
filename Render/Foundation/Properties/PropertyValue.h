// The typed value of every animatable parameter: stream defaults and bounds, keyframe values and
// the result of every evaluation. A type code (the numbering of After Effects' property stream
// types, plus 60 for strings) selects the payload. Paths (11) and text documents (12) are value
// kinds that their own floors plug in (PropertyPayload.h, PropertyValueKinds.h): the value holds
// their data behind a PropertyPayload and knows nothing of the classes. A value exclusively owns
// its kind's data or its string; copies never share them. The arbitrary kinds (gradients, colour
// curves, colour wheels, channel ranges) are subclasses that own their own data.
//
// Typed accessors read the payload of the kind they name and give a zero value (0, an empty
// vector, a transparent black colour, null) when the code holds another kind; no accessor
// converts between kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <rapidjson/fwd.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/PropertyJson.h"
#include "Render/Foundation/Properties/PropertyPayload.h"

namespace Tolvane::Core {

class PropertyValue {
public:
    enum Type : int32_t {
        kNoData = 0,     // also the gradient subclass
        kSpatial3D = 1,  // a position that may follow a motion path
        kVector3D = 2,
        kSpatial2D = 3,
        kVector2D = 4,
        kNumber = 5,  // also booleans (0, 1) and 1-based menu choices
        kColor = 6,
        kArbitrary = 7,  // colour curves, colour wheels, channel ranges
        kMarker = 8,
        kLayerId = 9,
        kMaskId = 10,
        kPath = 11,
        kTextDocument = 12,
        kString = 60,
    };

    PropertyValue() = default;
    explicit PropertyValue(bool b);
    // Types 9 and 10 keep the number truncated toward zero; any other type gives a number (5).
    PropertyValue(double v, int type);
    PropertyValue(int64_t v, int type);
    // Plain int literals: as the 64-bit form.
    PropertyValue(int v, int type) : PropertyValue(static_cast<int64_t>(v), type) {}
    PropertyValue(const Vec2T<float>& v, bool spatial);
    PropertyValue(const Vec3T<float>& v, bool spatial);
    explicit PropertyValue(const ColorT<float>& c);
    // A value of a registered kind: code PropertyValueKind<T>::kType holding a copy of data.
    template <class T, int32_t kKindType = PropertyValueKind<T>::kType>
    explicit PropertyValue(const T& data) : mType(kKindType) {
        mValue.payload = new PropertyPayloadOf<T>(data);
    }
    explicit PropertyValue(const std::string& text);
    // Keeps a literal from being taken as a boolean.
    explicit PropertyValue(const char* text);
    PropertyValue(const PropertyValue& other);
    PropertyValue& operator=(const PropertyValue& other);
    virtual ~PropertyValue();

    // A new value of a registered kind's code holding the kind's default data; empty, with a log
    // line, when no kind is registered under the code.
    static std::shared_ptr<PropertyValue> DefaultOfKind(int32_t type);
    // Codes other than those this class holds itself (0 to 10 and 60) carry the payload of a
    // registered kind.
    static bool isKindCode(int32_t type) {
        return (type < kNoData || type > kMaskId) && type != kString;
    }

    virtual std::shared_ptr<PropertyValue> copy() const;
    // The value at ratio t between this value and other, or empty when the codes differ or the
    // code does not interpolate.
    virtual std::shared_ptr<PropertyValue> lerpValue(const std::shared_ptr<PropertyValue>& other,
                                                     float t) const;
    // The same value as lerpValue written into out, for the codes whose payload is held inline
    // (1 to 6, 9 and 10): no allocation. False, with out unchanged, for other codes and when the
    // codes differ.
    bool lerpInline(const PropertyValue& other, float t, PropertyValue& out) const;
    // Overwrites the payload from JSON according to this value's own code; JSON of the wrong
    // shape leaves the value unchanged.
    virtual void fromJson(const JsonValue& value);
    // Writes the payload as one JSON value; codes 0, 7 and 8 write nothing.
    virtual void toJson(JsonWriter& writer) const;

    // Offsets a keyframe value: the result takes other's code; registered kinds (paths,
    // documents) are copied from this value (the kind's default when this value is of another
    // code), strings concatenated, codes 0, 7 and 8 carry nothing.
    PropertyValue operator+(const PropertyValue& other) const;

    int32_t type() const { return mType; }

    double number() const { return mType == kNumber ? mValue.number : 0.0; }
    int64_t integer() const { return isInteger() ? mValue.integer : 0; }
    Vec2T<float> vec2() const;
    Vec3T<float> vec3() const;
    ColorT<float> color() const;
    // The data of registered kind T (a path, a document), or null when the value holds another
    // code.
    template <class T>
    const T* payload() const {
        if (mType != PropertyValueKind<T>::kType || !isKindCode(mType)) return nullptr;
        const auto* held = dynamic_cast<const PropertyPayloadOf<T>*>(mValue.payload);
        return held ? &held->data() : nullptr;
    }
    template <class T>
    T* payload() {
        return const_cast<T*>(static_cast<const PropertyValue*>(this)->payload<T>());
    }
    const std::string* string() const { return mType == kString ? mValue.text : nullptr; }
    std::string* string() { return mType == kString ? mValue.text : nullptr; }

    bool isVector2() const { return mType == kSpatial2D || mType == kVector2D; }
    bool isVector3() const { return mType == kSpatial3D || mType == kVector3D; }
    bool isInteger() const { return mType == kLayerId || mType == kMaskId; }

protected:
    // A value of the given code with a zero payload, for subclasses.
    explicit PropertyValue(int32_t type, std::nullptr_t) : mType(type) {}
    void setType(int32_t type) { mType = type; }

private:
    union Payload {
        int64_t integer;
        double number;
        float floats[4];           // x, y, z or r, g, b, a
        PropertyPayload* payload;  // registered kinds; may be null
        std::string* text;
    };

    // A value of a registered kind's code with this payload.
    PropertyValue(int32_t type, std::unique_ptr<PropertyPayload> payload);

    void release();
    // release, called only when the value owns heap data (a string or a kind's payload).
    void releaseOwned() {
        if (mType == kString || isKindCode(mType)) release();
    }
    void copyPayloadFrom(const PropertyValue& other);

    int32_t mType = kNoData;
    Payload mValue{};
};

// Runs on every frame of every animated parameter: defined here, and always inlined, so that the
// value's code is tested in the caller's loop.
[[gnu::always_inline]] inline bool PropertyValue::lerpInline(const PropertyValue& other, float t,
                                                             PropertyValue& out) const {
    if (other.mType != mType) return false;
    switch (mType) {
        case kSpatial3D:
        case kVector3D:
        case kSpatial2D:
        case kVector2D: {
            Payload mixed = mValue;
            const float mt = 1.0f - t;
            const int count = isVector3() ? 3 : 2;
            for (int i = 0; i < count; ++i) {
                const float a = mValue.floats[i];
                const float b = other.mValue.floats[i];
                // Equal components stay exact whatever t is (no rounding drift on a fixed axis).
                mixed.floats[i] = a == b ? a : a * mt + b * t;
            }
            out.releaseOwned();
            out.mType = mType;
            out.mValue = mixed;
            return true;
        }
        case kNumber: {
            const double td = t;
            const double mixed = (1.0 - td) * mValue.number + other.mValue.number * td;
            out.releaseOwned();
            out.mType = kNumber;
            out.mValue.number = mixed;
            return true;
        }
        case kColor: {
            // Colours never extrapolate: a back or elastic curve must not push a channel past
            // either key.
            const float tc = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const float mt = 1.0f - tc;
            Payload mixed = mValue;
            for (int i = 0; i < 4; ++i) {
                mixed.floats[i] = mValue.floats[i] * mt + other.mValue.floats[i] * tc;
            }
            out.releaseOwned();
            out.mType = kColor;
            out.mValue = mixed;
            return true;
        }
        case kLayerId:
        case kMaskId: {
            const int64_t chosen = t < 1.0f ? mValue.integer : other.mValue.integer;
            out.releaseOwned();
            out.mType = mType;
            out.mValue.integer = chosen;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Tolvane::Core
