#include "Render/GPU/OpenGLSuite.h"

#include <dlfcn.h>

#include "Render/GPU/CompilerRoom.h"
#include "Render/GPU/GLContextPlatform.h"
#include "Render/GPU/GLUsageCheck.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// The process links libGLESv2, so its exports are found in the global scope; entry points a
// driver only hands out through its context platform (extensions promoted to core) come from
// the platform's entry-point lookup.
void* lookUpEntryPoint(const char* name) {
    if (void* address = dlsym(RTLD_DEFAULT, name)) return address;
    GLContextPlatform* platform = GLContextPlatform::installed();
    return platform != nullptr ? platform->procAddress(name) : nullptr;
}

}  // namespace

OpenGLSuite::OpenGLSuite(const char* libraryPath) {
    clearEntries();
    if (libraryPath == nullptr || libraryPath[0] == '\0') {
        loadFunctionsFromSystem();
        return;
    }
    loadFunctionsFromDll(libraryPath);
    if (glActiveTexture == nullptr) loadFunctionsFromSystem();
}

OpenGLSuite::~OpenGLSuite() = default;

void OpenGLSuite::clearEntries() {
#define TL_GL_CLEAR_ENTRY(kind, name) name = nullptr;
    TL_GL_ENTRY_POINTS(TL_GL_CLEAR_ENTRY)
#undef TL_GL_CLEAR_ENTRY
}

void OpenGLSuite::loadFunctionsFromDll(const char*) {}

void OpenGLSuite::loadFunctionsFromSystem() {
    mLibraryHandle = nullptr;
    mMissingRequired = 0;
    mMissingOptional = 0;
#define TL_GL_LOAD_ENTRY(kind, name)                                              \
    name = reinterpret_cast<decltype(name)>(lookUpEntryPoint(#name));             \
    if (name == nullptr) {                                                        \
        if (GLEntryKind::kind == GLEntryKind::Required) {                         \
            ++mMissingRequired;                                                   \
            ZELogError("OpenGLSuite: required entry point %s is missing", #name); \
        } else {                                                                  \
            ++mMissingOptional;                                                   \
        }                                                                         \
    }
    TL_GL_ENTRY_POINTS(TL_GL_LOAD_ENTRY)
#undef TL_GL_LOAD_ENTRY
    if (mMissingOptional > 0) {
        ZELogInfo("OpenGLSuite: %d OpenGL ES 3 entry points are not available", mMissingOptional);
    }
    GLUsageCheck::Install(*this);
    // Over the checks, so that a draw without room is not checked either.
    CompilerRoom::Install(*this);
}

}  // namespace Tolvane::Core
