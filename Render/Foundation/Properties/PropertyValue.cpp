/*
 * Keeps one value as a type code plus a union, where the code alone says which union member is
 * live. Strings and the data of registered kinds sit in that union as raw owning pointers, so
 * construction, copying, assignment and release have to keep code and pointer in step. JSON
 * reading and writing, interpolation and addition branch on the code, handle the inline numbers
 * themselves and pass a registered kind on to its PropertyPayload. Default data for such a kind
 * comes from PropertyValueKinds, which must have the kind registered by then.
 */
#include "Render/Foundation/Properties/PropertyValue.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValueKinds.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

bool isIntegerCode(int type) {
    return type == PropertyValue::kLayerId || type == PropertyValue::kMaskId;
}

// Component count of the float payloads; 0 for the other codes.
int floatCount(int type) {
    switch (type) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
            return 3;
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            return 2;
        case PropertyValue::kColor:
            return 4;
        default:
            return 0;
    }
}

// Two's-complement wrap instead of signed overflow.
int64_t wrappingAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

PropertyValue::PropertyValue(bool b) : mType(kNumber) { mValue.number = b ? 1.0 : 0.0; }

PropertyValue::PropertyValue(double v, int type) {
    if (isIntegerCode(type)) {
        mType = type;
        mValue.integer = PropertyJson::truncateToInt64(v);
    } else {
        mType = kNumber;
        mValue.number = v;
    }
}

PropertyValue::PropertyValue(int64_t v, int type) {
    if (isIntegerCode(type)) {
        mType = type;
        mValue.integer = v;
    } else {
        mType = kNumber;
        // A double has 53 significant bits, so integers beyond 2^53 in magnitude may be rounded
        // here; codes 9 and 10 avoid this by staying int64_t.
        mValue.number = static_cast<double>(v);
    }
}

PropertyValue::PropertyValue(const Vec2T<float>& v, bool spatial)
    : mType(spatial ? kSpatial2D : kVector2D) {
    mValue.floats[0] = v.x;
    mValue.floats[1] = v.y;
}

PropertyValue::PropertyValue(const Vec3T<float>& v, bool spatial)
    : mType(spatial ? kSpatial3D : kVector3D) {
    mValue.floats[0] = v.x;
    mValue.floats[1] = v.y;
    mValue.floats[2] = v.z;
}

PropertyValue::PropertyValue(const ColorT<float>& c) : mType(kColor) {
    mValue.floats[0] = c.r;
    mValue.floats[1] = c.g;
    mValue.floats[2] = c.b;
    mValue.floats[3] = c.a;
}

PropertyValue::PropertyValue(int32_t type, std::unique_ptr<PropertyPayload> payload) : mType(type) {
    // Ownership moves to the raw pointer in the union, and release() frees it only while mType is
    // a kind code, so the type passed in has to be one.
    mValue.payload = payload.release();
}

std::shared_ptr<PropertyValue> PropertyValue::DefaultOfKind(int32_t type) {
    std::unique_ptr<PropertyPayload> payload =
        isKindCode(type) ? PropertyValueKinds::Create(type) : nullptr;
    if (!payload) {
        ZELogError("PropertyValue: no value kind is registered for code %d", type);
        return nullptr;
    }
    // The constructor taking a payload is private, out of reach of std::make_shared, hence the
    // plain new.
    return std::shared_ptr<PropertyValue>(new PropertyValue(type, std::move(payload)));
}

PropertyValue::PropertyValue(const std::string& text) : mType(kString) {
    mValue.text = new std::string(text);
}

PropertyValue::PropertyValue(const char* text) : mType(kString) {
    mValue.text = new std::string(text ? text : "");
}

// mType is set before the body runs because copyPayloadFrom chooses what to copy by this value's
// own code, not by other's.
PropertyValue::PropertyValue(const PropertyValue& other) : mType(other.mType) {
    copyPayloadFrom(other);
}

PropertyValue& PropertyValue::operator=(const PropertyValue& other) {
    // Without this test, release() would delete the very string or payload that is about to be
    // copied.
    if (this == &other) return *this;
    // Must come before mType changes: release() picks the pointer type to delete from the old
    // code.
    release();
    mType = other.mType;
    copyPayloadFrom(other);
    return *this;
}

PropertyValue::~PropertyValue() { release(); }

void PropertyValue::release() {
    if (mType == kString) {
        delete mValue.text;
    } else if (isKindCode(mType)) {
        delete mValue.payload;
    }
    // Clears the pointer along with the numbers, so a second release() deletes null, which does
    // nothing. The code itself is left as it was, and the caller sets a new one if the value lives
    // on.
    mValue.integer = 0;
}

// Expects mType to be set already and the old payload to be released, since it overwrites the
// union without freeing anything. Heap data is cloned, so both values can later delete their own;
// a null payload stays null, while a null string becomes an empty one.
void PropertyValue::copyPayloadFrom(const PropertyValue& other) {
    if (isKindCode(mType)) {
        mValue.payload = other.mValue.payload ? other.mValue.payload->clone().release() : nullptr;
        return;
    }
    switch (mType) {
        case kString:
            mValue.text = new std::string(other.mValue.text ? *other.mValue.text : std::string());
            break;
        case kMarker:
            mValue.integer = 0;
            break;
        default:
            mValue = other.mValue;
            break;
    }
}

std::shared_ptr<PropertyValue> PropertyValue::copy() const {
    // Builds a plain PropertyValue whatever the dynamic type of this object, so a subclass with
    // data of its own has to override copy() to keep it.
    return std::make_shared<PropertyValue>(*this);
}

Vec2T<float> PropertyValue::vec2() const {
    if (!isVector2()) return Vec2T<float>();
    return Vec2T<float>(mValue.floats[0], mValue.floats[1]);
}

Vec3T<float> PropertyValue::vec3() const {
    if (!isVector3()) return Vec3T<float>();
    return Vec3T<float>(mValue.floats[0], mValue.floats[1], mValue.floats[2]);
}

ColorT<float> PropertyValue::color() const {
    if (mType != kColor) return ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    return ColorT<float>(mValue.floats[0], mValue.floats[1], mValue.floats[2], mValue.floats[3]);
}

std::shared_ptr<PropertyValue> PropertyValue::lerpValue(const std::shared_ptr<PropertyValue>& other,
                                                        float t) const {
    if (!other || other->mType != mType) return nullptr;
    auto result = std::make_shared<PropertyValue>();
    // Numbers, vectors, colours and ids are finished here. For example, 10 and 20 at t = 0.25 give
    // 0.75 * 10 + 0.25 * 20 = 12.5.
    if (lerpInline(*other, t, *result)) return result;
    // Text cannot be blended, so it holds this value's string until t reaches 1 and then switches
    // to other's.
    if (mType == kString) return t < 1.0f ? copy() : other->PropertyValue::copy();
    // A registered kind interpolates its own data (a path point by point, a document as a step).
    if (!isKindCode(mType) || !mValue.payload || !other->mValue.payload) return nullptr;
    std::unique_ptr<PropertyPayload> mid = mValue.payload->lerp(*other->mValue.payload, t);
    if (!mid) return nullptr;
    return std::shared_ptr<PropertyValue>(new PropertyValue(mType, std::move(mid)));
}

void PropertyValue::fromJson(const JsonValue& value) {
    switch (mType) {
        case kSpatial3D:
        case kVector3D:
        case kSpatial2D:
        case kVector2D:
        case kColor: {
            // Components are read into a local array first, so an array that fails to read leaves
            // the current vector or colour whole, not half overwritten.
            float read[4];
            const int count = floatCount(mType);
            if (!PropertyJson::readFloats(value, read, static_cast<size_t>(count))) return;
            for (int i = 0; i < count; ++i) mValue.floats[i] = read[i];
            return;
        }
        case kNumber:
            PropertyJson::readNumber(value, mValue.number);
            return;
        case kLayerId:
        case kMaskId:
            PropertyJson::readInt64(value, mValue.integer);
            return;
        case kString:
            if (value.IsString()) mValue.text->assign(value.GetString());
            return;
        default:
            if (isKindCode(mType) && mValue.payload) mValue.payload->fromJson(value);
            return;
    }
}

// A registered kind without a payload also writes nothing, as do codes 0, 7 and 8. A caller that
// has already written an object key must allow for that, or the key is left without a value.
void PropertyValue::toJson(JsonWriter& writer) const {
    switch (mType) {
        case kSpatial3D:
        case kVector3D:
        case kSpatial2D:
        case kVector2D:
        case kColor:
            writer.StartArray();
            for (int i = 0; i < floatCount(mType); ++i) {
                PropertyJson::writeDouble(writer, static_cast<double>(mValue.floats[i]));
            }
            writer.EndArray();
            return;
        case kNumber:
            PropertyJson::writeDouble(writer, mValue.number);
            return;
        case kLayerId:
        case kMaskId:
            writer.Int64(mValue.integer);
            return;
        case kString:
            // The length is passed explicitly, so text containing a zero byte is written in full.
            writer.String(mValue.text->c_str(),
                          static_cast<rapidjson::SizeType>(mValue.text->size()));
            return;
        default:
            if (isKindCode(mType) && mValue.payload) mValue.payload->toJson(writer);
            return;
    }
}

PropertyValue PropertyValue::operator+(const PropertyValue& other) const {
    PropertyValue result;
    switch (other.mType) {
        case kSpatial3D:
        case kVector3D:
        case kSpatial2D:
        case kVector2D:
        case kColor: {
            result.mType = other.mType;
            // Spatial and plain vectors of the same size add up; any other mix counts this value
            // as zero. So (1, 2, 3) of code 1 plus (10, 0, 0) of code 2 gives (11, 2, 3) of code
            // 2, while a 2D vector plus that same operand gives just (10, 0, 0).
            const bool sameKind = floatCount(mType) == floatCount(other.mType) &&
                                  (mType == kColor) == (other.mType == kColor);
            for (int i = 0; i < floatCount(other.mType); ++i) {
                const float a = sameKind ? mValue.floats[i] : 0.0f;
                result.mValue.floats[i] = a + other.mValue.floats[i];
            }
            return result;
        }
        case kNumber:
            return PropertyValue(number() + other.mValue.number, static_cast<int>(kNumber));
        case kLayerId:
        case kMaskId:
            // integer() reads both id codes and gives 0 for the rest, so layer id 3 plus mask id 4
            // is mask id 7.
            return PropertyValue(wrappingAdd(integer(), other.mValue.integer), other.mType);
        case kString:
            return PropertyValue((string() ? *string() : std::string()) + *other.mValue.text);
        default:
            result.mType = other.mType;
            if (isKindCode(other.mType)) {
                // Nothing is added to a registered kind.
                const bool own = mType == other.mType && mValue.payload != nullptr;
                // The clone or the new default belongs to result, whose code was set above so that
                // its destructor frees it. With no kind registered under the code the payload
                // stays null.
                result.mValue.payload = own ? mValue.payload->clone().release()
                                            : PropertyValueKinds::Create(other.mType).release();
            }
            return result;
    }
}

}  // namespace Tolvane::Core
