// Stand-ins for the functions of a library opened at run time: a table of its function pointers
// starts filled with them, so that a call made while the library is not (or cannot be) loaded
// does nothing and returns a failure value instead of jumping through a null pointer. The release
// calls of an object whose opening failed (free, close, destroy on null handles) stay harmless.
//
// The value returned: nothing for void, null for pointers, -1 for signed integers (a negative
// error code in the C libraries loaded this way), 0 for unsigned integers (SDL's "no device"),
// a value-initialised result otherwise.
#pragma once

#include <type_traits>

namespace Tolvane::Core {

template <typename Function>
struct UnloadedFunction;

template <typename Result, typename... Arguments>
struct UnloadedFunction<Result (*)(Arguments...)> {
    static Result call(Arguments...) {
        if constexpr (std::is_void_v<Result>) {
            return;
        } else if constexpr (std::is_integral_v<Result> && std::is_signed_v<Result>) {
            return static_cast<Result>(-1);
        } else {
            return Result{};
        }
    }
};

}  // namespace Tolvane::Core
