// A closed range of values, used for the minimum and maximum level of a channel.
#pragma once

namespace Tolvane::Audio {

template <typename ValueType>
struct Range {
    ValueType start{};
    ValueType end{};
};

}  // namespace Tolvane::Audio
