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
    // without a stream or value leaves the field as it is. A value the field cannot hold (a number
    // that is NaN or, once clamped to the range, beyond the field's type, such as 1e308 for a
    // float; a vector or colour with a component that is not finite) gives the row's default
    // instead, with one log line per row; so no infinity or NaN reaches an owner's arithmetic.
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
    // The row's number at ms, clamped to the description's range and held to [low, high] (the
    // field's type): the default when the value is NaN or still outside. False when there is no
    // value.
    bool readNumber(size_t row, const ParameterDescription& description, int64_t ms, double low,
                    double high, double& out) const;
    template <typename T>
    void loadFinite(size_t row, const ParameterDescription& description, int64_t ms,
                    T& field) const;
    // The warning of a held value, once per row.
    void logHeld(size_t row, const ParameterDescription& description, const char* value,
                 const char* used) const;
    // The same for a number replaced by the default; the texts are formatted only when the row
    // has not been logged yet, since this runs on every read of a held value.
    void logHeld(size_t row, const ParameterDescription& description, double value,
                 double used) const;

    std::vector<std::shared_ptr<KeyframeStream>> mStreams;
    // Rows whose held value has been logged; the per-frame read is const to its owners.
    mutable std::vector<bool> mHeldLogged;
};

}  // namespace Tolvane::Core
