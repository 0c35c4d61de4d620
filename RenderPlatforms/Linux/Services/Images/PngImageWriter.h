// PNG writing with libpng's simplified interface. The file appears atomically: the PNG is
// written to a staging file beside the target (StagedFile) and renamed over it, so a reader never
// sees a half-written picture, a failed write leaves an existing file untouched and a device or
// named pipe at the target is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

class PngImageWriter {
public:
    // Writes width x height pixels of 8-bit R, G, B, A with straight alpha, rows bytesPerRow
    // bytes apart (at least width x 4). False, with a log line, on bad arguments or any write
    // failure.
    static bool writeFile(const uint8_t* rgba, int width, int height, size_t bytesPerRow,
                          const std::string& path);
};

}  // namespace Tolvane::Core
