// Installs the PNG writer of the image services as the text image writer.
#include "Render/Text/TextImageFileWriter.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"

namespace Tolvane::Core {

namespace {

bool writeTextImage(const uint8_t* rgba, int width, int height, const std::string& path,
                    size_t rowBytes) {
    return PngImageWriter::writeFile(rgba, width, height, rowBytes, path);
}

struct PngTextImageWriterRegistrar {
    PngTextImageWriterRegistrar() { TextImageFileWriter::Install(&writeTextImage); }
} gPngTextImageWriterRegistrar;

}  // namespace

}  // namespace Tolvane::Core
