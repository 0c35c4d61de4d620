// One vertex of the stencil vector canvas as uploaded (six floats, 24 bytes): position x, y, z
// (always 0) and u, v, w (w always 1). u runs across a stroke or fringe (0 on one side, 1 on the
// other, 0.5 on the centre line and on interior fill vertices); v is 1 inside and 0 at the outer
// edge of a butt cap's fringe.
#pragma once

namespace Tolvane::Core {

struct ShapeBufferVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0, w = 1;

    static void SetVertex(ShapeBufferVertex& vertex, float x, float y, float u, float v) {
        vertex.x = x;
        vertex.y = y;
        vertex.z = 0.0f;
        vertex.u = u;
        vertex.v = v;
        vertex.w = 1.0f;
    }
};

static_assert(sizeof(ShapeBufferVertex) == 24, "uploaded as six packed floats");

}  // namespace Tolvane::Core
