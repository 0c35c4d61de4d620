// An integer interval as first index and count; vertex buffers use it as first vertex and number
// of vertices.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

struct Range {
    // The count of a range that covers everything (2147483647, not 2^31).
    static constexpr int32_t kAll = 0x7fffffff;

    int32_t start = 0;
    int32_t count = 0;

    constexpr Range() = default;
    // Everything ({0, kAll}) when all is true, else the empty range {0, 0}.
    constexpr explicit Range(bool all) : start(0), count(all ? kAll : 0) {}
    constexpr explicit Range(int32_t start_) : start(start_), count(0) {}
    constexpr Range(int32_t start_, int32_t count_) : start(start_), count(count_) {}

    bool operator==(const Range& o) const { return start == o.start && count == o.count; }
    bool operator!=(const Range& o) const { return !(*this == o); }
};

}  // namespace Tolvane::Core
