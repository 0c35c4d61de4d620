/*
 * Keeps the process's single platform pointer in a slot: install writes it, installed reads it,
 * and nothing here deletes the platform.
 */
#include "Render/GPU/GLContextPlatform.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<GLContextPlatform*> gInstalledPlatform{"GL context platform"};
}  // namespace

GLContextPlatform* GLContextPlatform::installed() { return gInstalledPlatform.installed(); }

void GLContextPlatform::install(GLContextPlatform* platform) {
    gInstalledPlatform.install(platform);
}

}  // namespace Tolvane::Core
