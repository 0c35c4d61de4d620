#include "Render/GPU/GLContextPlatform.h"

#include <atomic>

namespace Tolvane::Core {

namespace {
// Constant-initialised, so it is valid before any static initialiser installs a platform.
std::atomic<GLContextPlatform*> gInstalledPlatform{nullptr};
}  // namespace

GLContextPlatform* GLContextPlatform::installed() {
    return gInstalledPlatform.load(std::memory_order_acquire);
}

void GLContextPlatform::install(GLContextPlatform* platform) {
    gInstalledPlatform.store(platform, std::memory_order_release);
}

}  // namespace Tolvane::Core
