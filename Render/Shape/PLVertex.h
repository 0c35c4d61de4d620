// Vertex and draw-command records of shape and mask meshes, laid out as uploaded to GL.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

// A fill vertex: position in layer pixels.
struct PLVertex {
    float x = 0, y = 0;
};

// A fringe vertex: position and (u, v), u across the band (0 and 1 at its edges, 0.5 on the
// outline at round joins), v 1 inside.
struct PLVertexAnti {
    float x = 0, y = 0;
    float u = 0, v = 0;
};

// A run of indices drawn as GL_TRIANGLES.
struct PLDrawCommand {
    uint32_t first = 0;
    uint32_t count = 0;
};

}  // namespace Tolvane::Core
