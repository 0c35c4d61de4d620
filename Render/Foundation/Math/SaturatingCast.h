// Conversion of a floating value that came from outside (a template's parameter, a command-line
// number, a size computed from them) to an integer type. A static_cast of a value outside the
// target's range is undefined behaviour (2^31 as an int may come out as anything, or trap under
// a sanitizer); this one saturates instead: NaN gives 0, +-infinity and values beyond the range
// give the nearest bound, everything else is truncated toward zero as static_cast does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Tolvane::Core {

template <typename Int>
Int SaturatingCast(double value) {
    static_assert(std::is_integral_v<Int> && sizeof(Int) <= 8,
                  "an integer type of 64 bits at most");
    if (std::isnan(value)) return 0;
    // The bounds as doubles: the lowest is a power of two (or 0) and exact; the highest of a
    // 64-bit type rounds up to 2^64 or 2^63, which is already out of range, so `>=` is right.
    constexpr double kLowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<Int>::max());
    if (value >= kHighest) return std::numeric_limits<Int>::max();
    if (value <= kLowest) return std::numeric_limits<Int>::lowest();
    return static_cast<Int>(value);
}

}  // namespace Tolvane::Core
