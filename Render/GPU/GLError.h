// Turning GL errors into results and log lines.
#pragma once

#include "Render/GPU/GLHeaders.h"

// Reads one pending GL error and logs "<label>--><error name>" at info level (a diagnostic).
void TLGetGlError(const char* label);

namespace Tolvane::Core {

// The name of a GL error code ("GL_INVALID_ENUM"...), "Unknown GL Error" for other values.
const char* GLErrorName(GLenum error);

// Drains every pending GL error of the current context; each is logged as a warning naming the
// operation. True when there was none.
bool GLCheckError(const char* operation);

}  // namespace Tolvane::Core
