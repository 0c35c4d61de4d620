/*
 * Turns parameter descriptions into keyframe streams and reads those streams back into plain
 * fields at a given time. create() or copyFrom() must run first: they fill mStreams with one entry
 * per row, so the same row number indexes the streams, the log flags and the descriptions. Numbers
 * are read through readNumber(), vectors and colours through loadFinite(); both replace a value
 * the field cannot hold and report it through logHeld(). Checkbox and string rows go straight to
 * the stream's own conversion.
 */
#include "Render/Foundation/Properties/ParameterStreams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <utility>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// The number a row's field may take, or nothing for a number it cannot hold (NaN, or beyond the
// field's type). Range in the template's units.
bool heldNumber(const ParameterDescription& description, double& number, double low, double high) {
    if (std::isnan(number)) return false;
    // Clamping comes before the type test, so a range can rescue a huge number: 1e308 with a
    // maximum of 100 becomes 100 and is accepted, but without a maximum it fails a float's limits.
    // The clamped number stays in the argument even when the result is false.
    if (description.minValue) number = std::max(number, *description.minValue);
    if (description.maxValue) number = std::min(number, *description.maxValue);
    return number >= low && number <= high;
}

// Zero stands in for a default that is itself NaN or infinite, so readNumber() always has a finite
// number to fall back on.
double defaultNumber(const ParameterDescription& description) {
    const double value = description.defaultValue.number();
    return std::isfinite(value) ? value : 0.0;
}

bool finite(const Vec2T<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(const Vec3T<float>& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const ColorT<float>& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

}  // namespace

std::string ParameterKey::resolve(const std::string& groupMatchName) const {
    if (!matchName.empty()) return matchName;
    char digits[16];
    // The width pads but does not cut: 3 gives "-0003" and 12345 gives "-12345". The buffer has
    // room for the hyphen, the longest 32-bit int with its sign, and the terminator.
    std::snprintf(digits, sizeof(digits), "-%04d", number);
    return groupMatchName + digits;
}

int ParameterDescription::valueType() const {
    switch (kind) {
        case ParameterKind::kColor:
            return PropertyValue::kColor;
        case ParameterKind::kPoint2D:
            return PropertyValue::kSpatial2D;
        case ParameterKind::kPoint3D:
            return PropertyValue::kSpatial3D;
        case ParameterKind::kVector3D:
            return PropertyValue::kVector3D;
        case ParameterKind::kLayer:
            return PropertyValue::kString;
        // Percent, integer, menu and checkbox rows share the plain number type. Their streams keep
        // the template's units, and load() converts on each read.
        default:
            return PropertyValue::kNumber;
    }
}

void ParameterStreams::create(const std::vector<ParameterDescription>& descriptions,
                              NamedGroupStream& group) {
    mStreams.clear();
    mStreams.reserve(descriptions.size());
    mHeldLogged.assign(descriptions.size(), false);
    for (const ParameterDescription& description : descriptions) {
        const std::string key = description.key.resolve(group.matchName());
        // A key that already holds a keyframe stream returns that stream, so the default and range
        // below are then set on the existing one.
        std::shared_ptr<KeyframeStream> stream =
            group.addKeyframeStream(key, description.name, description.valueType());
        if (!stream) {
            ZELogError("Parameter %s: the key holds a group, not a keyframe stream", key.c_str());
        } else {
            stream->setDefaultValue(description.defaultValue);
            if (description.minValue)
                stream->setMinValue(PropertyValue(*description.minValue, PropertyValue::kNumber));
            if (description.maxValue)
                stream->setMaxValue(PropertyValue(*description.maxValue, PropertyValue::kNumber));
        }
        // An empty pointer is stored as well; skipping it would shift every later row onto the
        // wrong stream.
        mStreams.push_back(std::move(stream));
    }
}

void ParameterStreams::copyFrom(const ParameterStreams& other, NamedGroupStream& group) {
    mStreams.clear();
    mStreams.reserve(other.mStreams.size());
    mHeldLogged.assign(other.mStreams.size(), false);
    for (const std::shared_ptr<KeyframeStream>& stream : other.mStreams) {
        // If the group already has a member under this match name, that member comes back instead
        // of a copy, so the keys must still be free for the rows to get the other owner's
        // keyframes. Rows without a stream stay empty to keep the order.
        std::shared_ptr<KeyframeStream> copy =
            stream ? group.addKeyframeStreamByCopy(stream) : nullptr;
        // A stream copy leaves the flag off; a copied owner keeps its menus changing only at
        // their keyframes, as the original does.
        if (copy) copy->setHoldOnly(stream->holdOnly());
        mStreams.push_back(std::move(copy));
    }
}

const std::shared_ptr<KeyframeStream>& ParameterStreams::stream(size_t row) const {
    // The function returns a reference, so the empty answer for a row outside the table needs an
    // object that outlives the call.
    static const std::shared_ptr<KeyframeStream> none;
    return row < mStreams.size() ? mStreams[row] : none;
}

bool ParameterStreams::setConstant(size_t row, const PropertyValue& value) {
    const std::shared_ptr<KeyframeStream>& target = stream(row);
    // The type is tested before the keyframes are removed, so a value of the wrong type leaves the
    // animation as it was.
    if (!target || !target->checkValueType(value)) return false;
    target->clearKeyframes();
    return target->setDefaultValue(value);
}

void ParameterStreams::logHeld(size_t row, const ParameterDescription& description,
                               const char* value, const char* used) const {
    if (row >= mHeldLogged.size() || mHeldLogged[row]) return;
    mHeldLogged[row] = true;
    const std::shared_ptr<KeyframeStream>& held = stream(row);
    ZELogWarn("Parameter %s (%s): the value %s cannot be drawn; %s is used instead",
              held ? held->matchName().c_str() : "?", description.name.c_str(), value, used);
}

void ParameterStreams::logHeld(size_t row, const ParameterDescription& description, double value,
                               double used) const {
    // Only tests the flag. The text overload called below sets it, and would return without
    // logging if it were already set here.
    if (row >= mHeldLogged.size() || mHeldLogged[row]) return;
    char givenText[32];
    char usedText[32];
    std::snprintf(givenText, sizeof givenText, "%g", value);
    std::snprintf(usedText, sizeof usedText, "the default %g", used);
    logHeld(row, description, givenText, usedText);
}

bool ParameterStreams::readNumber(size_t row, const ParameterDescription& description, int64_t ms,
                                  double low, double high, double& out) const {
    const std::shared_ptr<KeyframeStream>& source = stream(row);
    PropertyValue value;
    // Returning before out is written lets the callers leave their field unchanged.
    if (!source || !source->valueAt(ms, value)) return false;
    double number = value.number();
    if (heldNumber(description, number, low, high)) {
        out = number;
        return true;
    }
    // The default passes through the row's range too, and is forced into the field type's limits
    // only if it still does not fit: a default of 1e308 without a range gives a float row the
    // largest float.
    out = defaultNumber(description);
    if (!heldNumber(description, out, low, high)) out = std::clamp(out, low, high);
    // Reads the value again because number may have been clamped by now, and the log should show
    // what the stream gave.
    logHeld(row, description, value.number(), out);
    return true;
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            float& field) const {
    const double limit = static_cast<double>(std::numeric_limits<float>::max());
    double number = 0.0;
    if (!readNumber(row, description, ms, -limit, limit, number)) return;
    // The range is in percent, so the division has to follow the clamp: 150 with a maximum of 100
    // becomes 100, then 1.0.
    if (description.kind == ParameterKind::kPercent) number /= 100.0;
    field = static_cast<float>(number);
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            int32_t& field) const {
    const bool menu = description.kind == ParameterKind::kMenu;
    // A menu's field is one less than the template's choice.
    const double low = static_cast<double>(std::numeric_limits<int32_t>::min()) + (menu ? 1 : 0);
    const double high = static_cast<double>(std::numeric_limits<int32_t>::max());
    double number = 0.0;
    if (!readNumber(row, description, ms, low, high, number)) return;
    // The raised lower limit keeps the subtraction from overflowing at the smallest int32_t. A
    // menu value of 2.9 is truncated to choice 2 and stored as index 1; an integer row stores 2.
    field = static_cast<int32_t>(std::trunc(number)) - (menu ? 1 : 0);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            bool& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

template <typename T>
void ParameterStreams::loadFinite(size_t row, const ParameterDescription& description, int64_t ms,
                                  T& field) const {
    // Starts from the current field, so a row without a value writes the same content back.
    // Reading into a local also keeps a partly non-finite value out of the field.
    T value = field;
    KeyframeStream::LoadValueForTime(stream(row), ms, value);
    if (finite(value)) {
        field = value;
        return;
    }
    const PropertyValue& fallback = description.defaultValue;
    T held{};
    if constexpr (std::is_same_v<T, ColorT<float>>) {
        held = fallback.color();
    } else if constexpr (std::is_same_v<T, Vec3T<float>>) {
        held = fallback.vec3();
    } else {
        held = fallback.vec2();
    }
    // One bad component discards the whole value, not just that component. T{} is the last resort
    // when the default is not finite either.
    field = finite(held) ? held : T{};
    logHeld(row, description, "with a component that is not a finite number", "the default");
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            ColorT<float>& field) const {
    loadFinite(row, description, ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            Vec2T<float>& field) const {
    loadFinite(row, description, ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            Vec3T<float>& field) const {
    loadFinite(row, description, ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            std::string& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

}  // namespace Tolvane::Core
