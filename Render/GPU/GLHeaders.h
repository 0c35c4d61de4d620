// The OpenGL ES declarations every file of the GPU layer uses: types, constants and the entry
// point prototypes from which the driver table takes its member types. Engine code calls GL only
// through the table (Driver::GL()), never through these global names.
#pragma once

#include <GLES3/gl3.h>

// GL_EXT_texture_format_BGRA8888: the layout in which the platform's decoders hand out pixels.
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
