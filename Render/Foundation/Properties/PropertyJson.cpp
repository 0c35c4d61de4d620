/*
 * Reads numbers from parsed JSON and writes doubles back. Each reader tests the kind of a value
 * first, because rapidjson's getters assert on a mismatch. Narrowing to integers goes through
 * SaturatingCast.
 */
#include "Render/Foundation/Properties/PropertyJson.h"

#include <cmath>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/SaturatingCast.h"

namespace Tolvane::Core {

bool PropertyJson::readNumber(const JsonValue& value, double& out) {
    if (!value.IsNumber()) return false;
    out = value.GetDouble();
    return true;
}

bool PropertyJson::readFloats(const JsonValue& value, float* out, size_t count) {
    if (!value.IsArray() || value.Size() < count) return false;
    // A separate pass tests the elements before the first is stored, so [1, "x"] with a count of 2
    // fails without changing out.
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!value[i].IsNumber()) return false;
    }
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        out[i] = static_cast<float>(value[i].GetDouble());
    }
    return true;
}

bool PropertyJson::readInt64(const JsonValue& value, int64_t& out) {
    if (!value.IsNumber()) return false;
    // Whole numbers skip the double path, since a double is exact only up to 2^53 and larger ones
    // could lose their low digits.
    if (value.IsInt64()) {
        out = value.GetInt64();
    } else if (value.IsUint64()) {
        out = std::numeric_limits<int64_t>::max();  // a whole number above the signed range
    } else {
        out = truncateToInt64(value.GetDouble());
    }
    return true;
}

int64_t PropertyJson::truncateToInt64(double v) { return SaturatingCast<int64_t>(v); }

int32_t PropertyJson::truncateToInt32(double v) { return SaturatingCast<int32_t>(v); }

uint32_t PropertyJson::truncateToUInt32(double v) { return SaturatingCast<uint32_t>(v); }

void PropertyJson::writeDouble(JsonWriter& writer, double v) {
    if (std::isfinite(v)) {
        writer.Double(v);
    } else {
        writer.Null();
    }
}

}  // namespace Tolvane::Core
