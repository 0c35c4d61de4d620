// A closed range of values, used for the minimum and maximum level of a channel.
#pragma once

namespace Tolvane {
namespace Audio {

template <typename ValueType>
struct Range {
    ValueType start{};
    ValueType end{};
};

}  // namespace Audio
}  // namespace Tolvane
