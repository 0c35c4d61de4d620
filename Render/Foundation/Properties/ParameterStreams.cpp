#include "Render/Foundation/Properties/ParameterStreams.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Clamps a field to the description's range; scale and offset carry the range from the template's
// units into the field's (a percent range 0..100 bounds a factor 0..1, a menu range 1..n an index
// 0..n-1).
template <typename T>
void clampToRange(const ParameterDescription& description, double scale, double offset, T& field) {
    if (description.minValue)
        field = std::max(field, static_cast<T>(*description.minValue * scale + offset));
    if (description.maxValue)
        field = std::min(field, static_cast<T>(*description.maxValue * scale + offset));
}

}  // namespace

std::string ParameterKey::resolve(const std::string& groupMatchName) const {
    if (!matchName.empty()) return matchName;
    char digits[16];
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
        default:
            return PropertyValue::kNumber;
    }
}

void ParameterStreams::create(const std::vector<ParameterDescription>& descriptions,
                              NamedGroupStream& group) {
    mStreams.clear();
    mStreams.reserve(descriptions.size());
    for (const ParameterDescription& description : descriptions) {
        const std::string key = description.key.resolve(group.matchName());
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
        mStreams.push_back(std::move(stream));
    }
}

void ParameterStreams::copyFrom(const ParameterStreams& other, NamedGroupStream& group) {
    mStreams.clear();
    mStreams.reserve(other.mStreams.size());
    for (const std::shared_ptr<KeyframeStream>& stream : other.mStreams) {
        std::shared_ptr<KeyframeStream> copy =
            stream ? group.addKeyframeStreamByCopy(stream) : nullptr;
        // A stream copy leaves the flag off; a copied owner keeps its menus changing only at
        // their keyframes, as the original does.
        if (copy) copy->setHoldOnly(stream->holdOnly());
        mStreams.push_back(std::move(copy));
    }
}

const std::shared_ptr<KeyframeStream>& ParameterStreams::stream(size_t row) const {
    static const std::shared_ptr<KeyframeStream> none;
    return row < mStreams.size() ? mStreams[row] : none;
}

bool ParameterStreams::setConstant(size_t row, const PropertyValue& value) {
    const std::shared_ptr<KeyframeStream>& target = stream(row);
    if (!target || !target->checkValueType(value)) return false;
    target->clearKeyframes();
    return target->setDefaultValue(value);
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            float& field) const {
    const bool percent = description.kind == ParameterKind::kPercent;
    KeyframeStream::LoadValueForTime(stream(row), ms, field, percent);
    clampToRange(description, percent ? 0.01 : 1.0, 0.0, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription& description, int64_t ms,
                            int32_t& field) const {
    const bool menu = description.kind == ParameterKind::kMenu;
    KeyframeStream::LoadValueForTime(stream(row), ms, field, menu);
    clampToRange(description, 1.0, menu ? -1.0 : 0.0, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            bool& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            ColorT<float>& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            Vec2T<float>& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            Vec3T<float>& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

void ParameterStreams::load(size_t row, const ParameterDescription&, int64_t ms,
                            std::string& field) const {
    KeyframeStream::LoadValueForTime(stream(row), ms, field);
}

}  // namespace Tolvane::Core
