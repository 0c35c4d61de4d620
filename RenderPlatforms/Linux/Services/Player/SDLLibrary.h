// SDL2, opened at run time by the first window, sound device or microphone that needs it: the
// library and the many it links (audio servers, X11, Wayland) are left out of the start of every
// other command. Every SDL call of the engine goes through the table (written sdl().SDL_Foo(...)).
//
// Threads: load() may be called from any thread; the first call opens the library, later calls
// return the first answer. The table never changes once loaded.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <string>

#include "RenderPlatforms/Linux/Services/Common/UnloadedFunction.h"

// X(name): every SDL function the engine calls.
#define TL_SDL_FUNCTIONS(X)      \
    X(SDL_CloseAudioDevice)      \
    X(SDL_CreateRenderer)        \
    X(SDL_CreateTexture)         \
    X(SDL_CreateWindow)          \
    X(SDL_DestroyRenderer)       \
    X(SDL_DestroyTexture)        \
    X(SDL_DestroyWindow)         \
    X(SDL_GetCurrentAudioDriver) \
    X(SDL_GetError)              \
    X(SDL_InitSubSystem)         \
    X(SDL_OpenAudioDevice)       \
    X(SDL_PauseAudioDevice)      \
    X(SDL_PollEvent)             \
    X(SDL_QuitSubSystem)         \
    X(SDL_RenderClear)           \
    X(SDL_RenderCopy)            \
    X(SDL_RenderPresent)         \
    X(SDL_UpdateTexture)

namespace Tolvane::Core {

struct SDLFunctions {
#define TL_SDL_MEMBER(name) decltype(&::name) name = &UnloadedFunction<decltype(&::name)>::call;
    TL_SDL_FUNCTIONS(TL_SDL_MEMBER)
#undef TL_SDL_MEMBER
};

class SDLLibrary {
public:
    // Opens SDL2 and finds every function of the table. False, with a log line on every call,
    // when the library or one of its functions is missing.
    static bool load();
    // The table: stand-ins that do nothing and fail until load() has succeeded.
    static const SDLFunctions& functions() { return *sTable.load(std::memory_order_acquire); }

    // Makes the first load() open another library (one that does not exist, to test a machine
    // without SDL2). No effect once load() has been called.
    static void setLibraryNameForTesting(std::string name);

private:
    static std::string open();  // the reason of a failure, empty on success

    static std::atomic<const SDLFunctions*> sTable;
};

inline const SDLFunctions& sdl() { return SDLLibrary::functions(); }

}  // namespace Tolvane::Core
