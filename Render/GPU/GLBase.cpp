/*
 * Turns the version text that GL reports into one small integer, so that callers compare codes and
 * never parse strings. The parsing takes its string as an argument, so it also works without a
 * context.
 */
#include "Render/GPU/GLBase.h"

#include <cstring>

#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

int GLBase::GetOpenGLVersion() {
    const GLubyte* text = Driver::GL()->glGetString(GL_VERSION);
    return VersionCodeFromString(reinterpret_cast<const char*>(text));
}

int GLBase::VersionCodeFromString(const char* version) {
    if (version == nullptr) return 0;
    // This test comes first because the desktop table looks only at the start of the text: "OpenGL
    // ES 3.0" would match no prefix there and end up as 36.
    if (std::strstr(version, "OpenGL ES") != nullptr) {
        // Substring tests in this order: a vendor text after the number does not matter.
        if (std::strstr(version, "OpenGL ES 3.2")) return 5;
        if (std::strstr(version, "OpenGL ES 3.1")) return 4;
        if (std::strstr(version, "OpenGL ES 3.0")) return 3;
        if (std::strstr(version, "OpenGL ES 2.")) return 2;
        if (std::strstr(version, "OpenGL ES 1.")) return 1;
        return 5;
    }
    // Desktop GL: the text starts with "major.minor".
    struct DesktopVersion {
        const char* prefix;
        int code;
    };
    static const DesktopVersion kDesktop[] = {
        {"1.0", 20}, {"1.1", 21}, {"1.2", 22}, {"1.3", 23}, {"1.4", 24}, {"1.5", 25},
        {"2.0", 26}, {"2.1", 27}, {"3.0", 28}, {"3.1", 29}, {"3.2", 30}, {"3.3", 31},
        {"4.0", 32}, {"4.1", 33}, {"4.2", 34}, {"4.3", 35},
    };
    for (const DesktopVersion& entry : kDesktop) {
        // Three characters decide, so "3.3.0 Mesa" gives 31, while "4.6.0" matches no row and
        // gives 36.
        if (std::strncmp(version, entry.prefix, 3) == 0) return entry.code;
    }
    return 36;
}

}  // namespace Tolvane::Core
