// The parameters of an effect, a layer style or a layer, described once as a table of rows: key,
// display name, kind, default, valid range and the owner's plain field the row is read into.
// Everything else follows from the table:
//   - the streams: create() files one keyframe stream per row in the owner's group, with its
//     default and range, and keeps them in row order in a ParameterStreams;
//   - the copy: ParameterStreams::copyFrom() needs no table, so the owner's base class does it
//     once for every subclass;
//   - the per-frame read: load() evaluates every row's stream at a time into its field (menus
//     0-based, percents as factors, numbers clamped to the range).
//
// An owner names its rows with an enum in row order and returns its table from a static member
// function, whose member pointers may name private fields:
//
//     enum Parameter { kAmount, kTint };
//     const ParameterTable<TintEffect>& TintEffect::Parameters() {
//         using Row = ParameterTable<TintEffect>::Row;
//         static const ParameterTable<TintEffect> table({
//             Row::Percent(1, "Amount", &TintEffect::mAmount, 100.0, 0.0, 100.0),
//             Row::Color(2, "Map White To", &TintEffect::mTint, ColorT<float>(1, 1, 1, 1)),
//         });
//         return table;
//     }
//
// and calls Parameters().create(*mStreamGroup, mParameters) in its constructor and
// Parameters().load(mParameters, time.millSeconds(), *this) when it prepares a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/ParameterDescription.h"
#include "Render/Foundation/Properties/ParameterStreams.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

template <typename Owner>
class ParameterTable {
public:
    using Field =
        std::variant<float Owner::*, int32_t Owner::*, bool Owner::*, ColorT<float> Owner::*,
                     Vec2T<float> Owner::*, Vec3T<float> Owner::*, std::string Owner::*>;
    using Range = std::optional<double>;

    // One row; made by the factories below, which tie each kind to its field type.
    struct Row {
        ParameterDescription description;
        Field field;

        static Row Number(ParameterKey key, const char* name, float Owner::*field, double value,
                          Range min = {}, Range max = {}) {
            return Scalar(ParameterKind::kNumber, key, name, field, value, min, max);
        }
        // 0..100 in the template, a factor in the field; default and range in template units.
        static Row Percent(ParameterKey key, const char* name, float Owner::*field, double value,
                           Range min = {}, Range max = {}) {
            return Scalar(ParameterKind::kPercent, key, name, field, value, min, max);
        }
        static Row Integer(ParameterKey key, const char* name, int32_t Owner::*field, int value,
                           Range min = {}, Range max = {}) {
            return Scalar(ParameterKind::kInteger, key, name, field, value, min, max);
        }
        // The default is the template's 1-based choice, the field the 0-based index.
        static Row Menu(ParameterKey key, const char* name, int32_t Owner::*field, int choice,
                        int choices) {
            return Scalar(ParameterKind::kMenu, key, name, field, choice, 1.0, choices);
        }
        static Row Checkbox(ParameterKey key, const char* name, bool Owner::*field, bool value) {
            return {{key, name, ParameterKind::kCheckbox, PropertyValue(value), {}, {}}, field};
        }
        static Row Color(ParameterKey key, const char* name, ColorT<float> Owner::*field,
                         const ColorT<float>& value) {
            return {{key, name, ParameterKind::kColor, PropertyValue(value), {}, {}}, field};
        }
        static Row Point2D(ParameterKey key, const char* name, Vec2T<float> Owner::*field,
                           const Vec2T<float>& value) {
            return {{key, name, ParameterKind::kPoint2D, PropertyValue(value, true), {}, {}},
                    field};
        }
        static Row Point3D(ParameterKey key, const char* name, Vec3T<float> Owner::*field,
                           const Vec3T<float>& value) {
            return {{key, name, ParameterKind::kPoint3D, PropertyValue(value, true), {}, {}},
                    field};
        }
        static Row Vector3D(ParameterKey key, const char* name, Vec3T<float> Owner::*field,
                            const Vec3T<float>& value) {
            return {{key, name, ParameterKind::kVector3D, PropertyValue(value, false), {}, {}},
                    field};
        }
        // A layer id; no layer by default.
        static Row Layer(ParameterKey key, const char* name, std::string Owner::*field) {
            return {{key, name, ParameterKind::kLayer, PropertyValue(std::string()), {}, {}},
                    field};
        }
        // A row whose stream holds one number (code 5).
        static Row Scalar(ParameterKind kind, ParameterKey key, const char* name, Field field,
                          double value, Range min, Range max) {
            return {{key, name, kind, PropertyValue(value, PropertyValue::kNumber), min, max},
                    field};
        }
    };

    ParameterTable(std::initializer_list<Row> rows) {
        mDescriptions.reserve(rows.size());
        mFields.reserve(rows.size());
        for (const Row& row : rows) {
            mDescriptions.push_back(row.description);
            mFields.push_back(row.field);
        }
    }

    size_t size() const { return mDescriptions.size(); }
    const std::vector<ParameterDescription>& descriptions() const { return mDescriptions; }

    void create(NamedGroupStream& group, ParameterStreams& streams) const {
        streams.create(mDescriptions, group);
    }

    // Every row's stream at ms into the owner's field.
    void load(const ParameterStreams& streams, int64_t ms, Owner& owner) const {
        for (size_t row = 0; row < mFields.size(); ++row) {
            std::visit(
                [&](auto member) { streams.load(row, mDescriptions[row], ms, owner.*member); },
                mFields[row]);
        }
    }

private:
    std::vector<ParameterDescription> mDescriptions;
    std::vector<Field> mFields;
};

}  // namespace Tolvane::Core
