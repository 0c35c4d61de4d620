// How a template layer keeps its head and tail when its duration changes: the first headDuration
// and the last tailDuration local seconds keep their timing, and the middle part fills whatever
// length is left by stretching, looping or playing once and holding. The template importer fills
// it; a layer keeps its own copy.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

struct LayerTimeExtendData {
    enum Mode : int32_t {
        kModeFit = 0,       // stretch the middle over the new length
        kModeLoop = 1,      // repeat the middle
        kModePlayOnce = 2,  // play the middle once, then hold its last frame
        kModeNone = 3,      // no extension: local time is left as it is
    };

    // The source runs on the composition clock from the start time, ignoring the layer's
    // local mapping.
    bool separation = false;
    int32_t mode = kModeNone;
    double headDuration = 0.0;
    double tailDuration = 0.0;
};

}  // namespace Tolvane::Core
