// Base of the engine's GL objects (shaders, media sources). Holds the classification of the
// current context's GL version into the small code that shaders choose their GLSL dialect by
// and effects test for OpenGL ES 3:
//   0 no current context; 1, 2 OpenGL ES 1.x, 2.x; 3, 4, 5 OpenGL ES 3.0, 3.1, 3.2 (and any other
//   "OpenGL ES" text); 20..35 desktop 1.0 .. 4.3; 36 any other desktop version.
#pragma once

namespace Tolvane::Core {

class GLBase {
public:
    virtual ~GLBase() = default;

    // Classifies the current context's version string; asks GL afresh on every call.
    static int GetOpenGLVersion();
    // The classification itself, for a given version string (null gives 0).
    static int VersionCodeFromString(const char* version);

    // Code ranges the engine tests.
    static bool IsOpenGLES3(int code) { return code >= 3 && code <= 5; }
};

}  // namespace Tolvane::Core
