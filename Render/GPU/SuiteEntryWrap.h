// Wrapping an entry of the GL function table with a function of our own that calls the loaded one.
#pragma once

namespace Tolvane::Core {

// Puts `wrapper` in an entry of the table, keeping the loaded function in `loaded` for the
// wrapper to call. An entry the driver does not have stays empty, and one that already holds the
// wrapper is left as it is: installing twice must not make the wrapper call itself.
template <typename F>
void WrapSuiteEntry(F& entry, F& loaded, F wrapper) {
    if (entry == nullptr || entry == wrapper) return;
    loaded = entry;
    entry = wrapper;
}

}  // namespace Tolvane::Core
