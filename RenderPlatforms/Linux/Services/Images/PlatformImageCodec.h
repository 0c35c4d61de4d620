// The engine's ImageCodec on the platform's image functions (libjpeg-turbo, libpng, libwebp,
// giflib, libheif and our BMP reader). Stateless: one instance serves every thread. Installed
// for the engine when the library loads.
#pragma once

#include "Render/Sources/ImageCodec.h"

namespace Tolvane::Core {

class PlatformImageCodec : public ImageCodec {
public:
    int typeOfFile(const std::string& path) override;
    int typeOfData(const void* bytes, size_t length) override;
    bool sizeOfFile(const std::string& path, int& width, int& height) override;
    bool sizeOfData(const void* bytes, size_t length, int& width, int& height) override;
    uint8_t* decodeFile(const std::string& path, int& width, int& height) override;
    uint8_t* decodeData(const void* bytes, size_t length, int& width, int& height) override;
    bool writePng(const uint8_t* pixels, int width, int height, const std::string& path,
                  size_t bytesPerRow) override;
};

}  // namespace Tolvane::Core
