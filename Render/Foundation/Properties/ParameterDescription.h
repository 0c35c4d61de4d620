// One row of a parameter table without its field: where the stream is filed, what it shows,
// how its value is read and what it starts at. See ParameterTable.h for how rows are written.
#pragma once

#include <optional>
#include <string>

#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

// How a parameter's stream is evaluated into its field.
enum class ParameterKind {
    kNumber,    // float, as the template gives it
    kPercent,   // float: 0..100 in the template, a factor 0..1 in the field
    kInteger,   // int32_t, truncated
    kMenu,      // int32_t: After Effects' 1-based popup choice, 0-based in the field
    kCheckbox,  // bool: any value but 0 is on
    kColor,     // ColorT<float>
    kPoint2D,   // Vec2T<float>, a spatial 2D point (code 3)
    kPoint3D,   // Vec3T<float>, a spatial 3D point (code 1)
    kVector3D,  // Vec3T<float>, three numbers that are not a place (code 2)
    kLayer,     // std::string: a layer id (code 60)
};

// Where a parameter's stream is filed: an explicit match name ("ADBE Light Intensity"), or a
// number, which files it under the owner group's match name, a hyphen and the number in four
// digits (3 in the group "ZE_Glow": "ZE_Glow-0003").
struct ParameterKey {
    ParameterKey(int number) : number(number) {}
    ParameterKey(const char* matchName) : matchName(matchName) {}

    std::string resolve(const std::string& groupMatchName) const;

    std::string matchName;
    int number = 0;
};

struct ParameterDescription {
    ParameterKey key;
    std::string name;
    ParameterKind kind = ParameterKind::kNumber;
    PropertyValue defaultValue;
    // The valid range of a number, in the template's units (before percent or menu conversion);
    // the per-frame read clamps to it.
    std::optional<double> minValue;
    std::optional<double> maxValue;

    // The PropertyValue code of the stream.
    int valueType() const;
};

}  // namespace Tolvane::Core
