// A point of a flattened outline with the per-point data the stroke and fringe expanders compute:
// direction and distance to the next point, the extrusion vector and join flags.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

struct PLPathFlattenPoint {
    enum Flags : int32_t {
        kCorner = 1,
        kLeft = 2,
        kBevel = 4,
        kInnerBevel = 8,
    };
    double x = 0, y = 0;
    float dx = 0, dy = 0;    // unit direction to the next point
    float len = 0;           // distance to the next point
    float dmx = 0, dmy = 0;  // extrusion vector
    int32_t flags = 0;
};

}  // namespace Tolvane::Core
