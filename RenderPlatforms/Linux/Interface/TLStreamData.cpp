/*
 * Carries keyframe data between the engine's typed property values and TLValue, the loosely typed
 * form this interface hands out as nil, number, text or array. The constructor copies a whole
 * stream: its value type, its default and its non-null keys, with the values passed through the
 * first conversion. The way back needs the property type as a separate argument, because a TLValue
 * does not say which property it came from.
 */
#include "tolvane/TLStreamData.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

using Tolvane::Core::ColorT;
using Tolvane::Core::PropertyValue;
using Tolvane::Core::Vec2T;
using Tolvane::Core::Vec3T;

// Spatial and plain vectors of the same size give the same flat array, so the difference between
// them survives only in the type number kept beside the value. A null pointer, a null string or an
// unlisted type becomes nil.
TLValue TLStreamData::convertPropertyValueToOC(const std::shared_ptr<PropertyValue>& value) {
    if (!value) return TLValue::nil();
    switch (value->type()) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D: {
            const Vec3T<float> v = value->vec3();
            return TLValue::fromArray({v.x, v.y, v.z});
        }
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D: {
            const Vec2T<float> v = value->vec2();
            return TLValue::fromArray({v.x, v.y});
        }
        case PropertyValue::kNumber:
            return TLValue::fromNumber(value->number());
        case PropertyValue::kColor: {
            const ColorT<float> c = value->color();
            return TLValue::fromArray({c.r, c.g, c.b, c.a});
        }
        case PropertyValue::kString:
            return value->string() != nullptr ? TLValue::fromString(*value->string())
                                              : TLValue::nil();
        default:
            return TLValue::nil();
    }
}

// The element count must match the type exactly: a two-element array given for kVector3D yields an
// empty PropertyValue, not a padded vector.
PropertyValue TLStreamData::convertOCToPropertyValue(const TLValue& value, unsigned type) {
    // Anything but an array counts as an array of no elements.
    const size_t count = value.kind == TLValue::Kind::Array ? value.array.size() : 0;
    // Reads without a bounds check, so a case has to test count before it calls this.
    auto at = [&value](size_t i) { return static_cast<float>(value.array[i]); };
    switch (type) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
            if (count != 3) return PropertyValue();
            // The second argument restores the spatial or plain distinction that the array form
            // has lost.
            return PropertyValue(Vec3T<float>(at(0), at(1), at(2)),
                                 type == PropertyValue::kSpatial3D);
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            if (count != 2) return PropertyValue();
            return PropertyValue(Vec2T<float>(at(0), at(1)), type == PropertyValue::kSpatial2D);
        case PropertyValue::kNumber:
            // A nil value reads as 0; arrays and texts have no number to give.
            if (value.kind == TLValue::Kind::Number) return PropertyValue(value.number, 5);
            if (value.kind == TLValue::Kind::Nil) return PropertyValue(0.0, 5);
            return PropertyValue();
        case PropertyValue::kColor:
            if (count != 4) return PropertyValue();
            return PropertyValue(ColorT<float>(at(0), at(1), at(2), at(3)));
        case PropertyValue::kString:
            if (value.kind != TLValue::Kind::String) return PropertyValue();
            return PropertyValue(value.text);
        default:
            return PropertyValue();
    }
}

TLStreamData::TLStreamData(const Tolvane::Core::KeyframeStream& stream)
    : mType(static_cast<unsigned>(stream.valueType())),
      mDefaultValue(convertPropertyValueToOC(stream.defaultValue())) {
    for (const auto& [ms, key] : stream.keyframes()) {
        // A null key leaves no entry at its time.
        if (!key) continue;
        TLKeyframeData data;
        data.value = convertPropertyValueToOC(key->value());
        data.option = static_cast<unsigned>(key->interpolatorType());
        // Tangents are read for Bezier keys alone; with other interpolators the fields keep the
        // defaults of TLKeyframeData.
        if (data.option == static_cast<unsigned>(Tolvane::Core::kInterpolatorBezier)) {
            const Vec2T<float> in = key->easeCureInTangent();
            const Vec2T<float> out = key->easeCureOutTangent();
            data.inTangent = TLPoint{in.x, in.y};
            data.outTangent = TLPoint{out.x, out.y};
        }
        mKeyframes.emplace(ms, data);
    }
}
