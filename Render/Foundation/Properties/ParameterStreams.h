// The keyframe streams a parameter table made for one owner, in row order, and the steps that
// need no field: making them, copying them and the per-field reads the table's per-frame read
// calls. Not copyable: a copy of an owner copies the streams themselves into its own group
// (copyFrom), never shares them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ParameterDescription.h"

namespace Tolvane::Core {

class KeyframeStream;
class NamedGroupStream;

class ParameterStreams {
public:
    ParameterStreams() = default;
    ParameterStreams(const ParameterStreams&) = delete;
    ParameterStreams& operator=(const ParameterStreams&) = delete;

    // One stream per description, filed in the group under its key with its default and range. A
    // key taken by a member that is not a keyframe stream gives no stream for that row (its field
    // then keeps its value), with a log line.
    void create(const std::vector<ParameterDescription>& descriptions, NamedGroupStream& group);
    // Deep copies of the other owner's streams (keyframes and hold-only flags included), filed in
    // the group.
    void copyFrom(const ParameterStreams& other, NamedGroupStream& group);

    size_t size() const { return mStreams.size(); }
    // The stream of a row; empty for a row without one or outside the table.
    const std::shared_ptr<KeyframeStream>& stream(size_t row) const;
    // Removes the row's keyframes and makes the value its default: the value then holds at
    // every time. False for a value of the wrong code or a row without a stream.
    bool setConstant(size_t row, const PropertyValue& value);

    // The row's stream at ms into its field, converted and clamped as the description says; a row
    // without a stream or value leaves the field as it is.
    void load(size_t row, const ParameterDescription& description, int64_t ms, float& field) const;
    void load(size_t row, const ParameterDescription& description, int64_t ms,
              int32_t& field) const;
    void load(size_t row, const ParameterDescription& description, int64_t ms, bool& field) const;
    void load(size_t row, const ParameterDescription& description, int64_t ms,
              ColorT<float>& field) const;
    void load(size_t row, const ParameterDescription& description, int64_t ms,
              Vec2T<float>& field) const;
    void load(size_t row, const ParameterDescription& description, int64_t ms,
              Vec3T<float>& field) const;
    void load(size_t row, const ParameterDescription& description, int64_t ms,
              std::string& field) const;

private:
    std::vector<std::shared_ptr<KeyframeStream>> mStreams;
};

}  // namespace Tolvane::Core
