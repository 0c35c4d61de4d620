// The retry's frame-by-frame re-encoding: the used range of the input video, read in order from
// its start, drawn through the output transform into frames of the output size and written as a
// new H.264 video (M4V, no sound) whose time 0 is the range's start and whose length is the
// range's. Bit rate: width x height x 15 x 0.25.
//
// A reader that fails part way ends the re-encoding with failure rather than waiting for frames
// that never come.
#pragma once

#include <atomic>
#include <string>

#include "RenderPlatforms/Linux/Services/Compositor/CompositorSettings.h"

namespace Tolvane::Core {

class ReencodeWriter {
public:
    // False, with a log line, when the input cannot be read, decoding fails, the writer fails or
    // cancel becomes true; nothing is left at outputPath then.
    static bool write(const CompositorSettings& settings, const std::string& outputPath,
                      const std::atomic<bool>* cancel = nullptr);
};

}  // namespace Tolvane::Core
