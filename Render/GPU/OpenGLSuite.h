// The table of OpenGL ES entry points. One member per entry point, named and typed as the GL
// function it holds, generated from the list in GLEntryPoints.h; the table is filled once, when
// the process-wide Driver creates it, and only read afterwards, so any thread with a current
// context calls through it without a lock.
#pragma once

#include "Render/GPU/GLEntryPoints.h"
#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

enum class GLEntryKind { Required, Optional };

class OpenGLSuite {
public:
    // Zeroes every entry, then loads: from the system when the path is null or empty; otherwise
    // from that library, falling back to the system when the first entry is still missing.
    explicit OpenGLSuite(const char* libraryPath);
    virtual ~OpenGLSuite();

    OpenGLSuite(const OpenGLSuite&) = delete;
    OpenGLSuite& operator=(const OpenGLSuite&) = delete;

    // A separately shipped GL library is never used on this platform: nothing is loaded.
    void loadFunctionsFromDll(const char* libraryPath);
    // Fills every entry with the function of the same name from the OpenGL ES library the
    // process is linked against, asking the GL context platform for the ones the library does
    // not export.
    void loadFunctionsFromSystem();

    // True when every required (OpenGL ES 2.0) entry was found by the last load.
    bool isComplete() const { return mMissingRequired == 0; }
    int missingRequiredCount() const { return mMissingRequired; }
    int missingOptionalCount() const { return mMissingOptional; }

    void* mLibraryHandle = nullptr;

#define TL_GL_DECLARE_ENTRY(kind, name) decltype(&::name) name = nullptr;
    TL_GL_ENTRY_POINTS(TL_GL_DECLARE_ENTRY)
#undef TL_GL_DECLARE_ENTRY

private:
    void clearEntries();

    int mMissingRequired = 0;
    int mMissingOptional = 0;
};

}  // namespace Tolvane::Core
