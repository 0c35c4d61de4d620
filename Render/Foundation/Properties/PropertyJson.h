// The JSON helpers shared by the value types that read and write themselves (property values,
// arbitrary property types, paths, text documents). Reading never trusts a member's type: every
// helper tests it first, and numbers are narrowed with saturation so that no conversion is
// undefined. Writing uses the engine's compact writer (JsonWriter) into a string buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

// Every value type writes itself to a JsonWriter (Render/Common/JsonAllocator.h).

class PropertyJson {
public:
    // Any JSON number (integer or real) as a double; false for every other kind.
    static bool readNumber(const JsonValue& value, double& out);
    // The first count elements of an array that holds at least count numbers, narrowed to float;
    // false (out untouched) for anything else, including a non-number among those elements.
    static bool readFloats(const JsonValue& value, float* out, size_t count);
    // A JSON number truncated toward zero, saturated at the type's limits.
    static bool readInt64(const JsonValue& value, int64_t& out);

    // Truncation toward zero with saturation; NaN gives 0.
    static int64_t truncateToInt64(double v);
    static int32_t truncateToInt32(double v);
    // Negative values give 0.
    static uint32_t truncateToUInt32(double v);

    // Writes a JSON real; a non-finite number, which JSON cannot hold, is written as null so that
    // the output stays well-formed (readers then leave their value unchanged).
    static void writeDouble(JsonWriter& writer, double v);
};

}  // namespace Tolvane::Core
