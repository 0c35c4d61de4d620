#include "RenderPlatforms/Linux/Services/Player/SDLLibrary.h"

#include <dlfcn.h>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

constexpr SDLFunctions kUnloaded{};
// The library by its SONAME: the one SDL2's development package links against.
std::string gLibraryName = "libSDL2-2.0.so.0";

}  // namespace

std::atomic<const SDLFunctions*> SDLLibrary::sTable{&kUnloaded};

bool SDLLibrary::load() {
    static const std::string failure = open();
    if (!failure.empty()) ZELogError("%s", failure.c_str());
    return failure.empty();
}

void SDLLibrary::setLibraryNameForTesting(std::string name) { gLibraryName = std::move(name); }

std::string SDLLibrary::open() {
    // The library stays loaded: SDL's threads and the devices it opened run in it.
    void* library = dlopen(gLibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        return "SDL2 cannot be loaded: " + std::string(reason != nullptr ? reason : gLibraryName);
    }
    static SDLFunctions table;
#define TL_SDL_RESOLVE(name)                                                    \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name)); \
    if (table.name == nullptr) return gLibraryName + " has no " #name;
    TL_SDL_FUNCTIONS(TL_SDL_RESOLVE)
#undef TL_SDL_RESOLVE
    sTable.store(&table, std::memory_order_release);
    return {};
}

}  // namespace Tolvane::Core
