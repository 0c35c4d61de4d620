// Writes a CPU text image to a PNG file. The platform installs the writer (on Linux the libpng
// one in RenderPlatforms/Linux/Services/Fonts, through a static registrar); without one,
// TextBuilder::drawToFile fails with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

using TextImageFileWriteFn = bool (*)(const uint8_t* rgba, int width, int height,
                                      const std::string& path, size_t rowBytes);

class TextImageFileWriter {
public:
    // Installs the writer and returns the one it replaces; null uninstalls.
    static TextImageFileWriteFn Install(TextImageFileWriteFn writer);
    // The installed writer; null with an error line when none is installed.
    static TextImageFileWriteFn Require();
};

}  // namespace Tolvane::Core
