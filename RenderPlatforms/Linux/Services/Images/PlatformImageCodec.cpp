/*
 * Puts the platform's image functions behind the engine's codec interface. Each method passes its
 * arguments straight on and returns the result unchanged, so limits, logging and ownership of
 * returned pixels are settled in the functions it calls. A static initialiser registers one
 * instance at load time; nothing here refers to that constant by name, so the linker must keep
 * this object or the codec is not installed.
 */
#include "RenderPlatforms/Linux/Services/Images/PlatformImageCodec.h"

#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"

namespace Tolvane::Core {

namespace {

// Installs the codec for the engine when the library loads. Never destroyed: image calls may
// still come from worker threads while the process exits.
const bool kRegistered = (setImageCodec(new PlatformImageCodec()), true);

}  // namespace

int PlatformImageCodec::typeOfFile(const std::string& path) {
    return IOSGetImageTypeWithPath(path);
}

int PlatformImageCodec::typeOfData(const void* bytes, size_t length) {
    return IOSGetImageTypeWithMemory(bytes, length);
}

bool PlatformImageCodec::sizeOfFile(const std::string& path, int& width, int& height) {
    return IOSGetImageSizeWithPath(path, width, height);
}

bool PlatformImageCodec::sizeOfData(const void* bytes, size_t length, int& width, int& height) {
    return IOSGetImageSizeWithMemory(bytes, length, width, height);
}

uint8_t* PlatformImageCodec::decodeFile(const std::string& path, int& width, int& height) {
    return IOSGetImageDataWithPath(path, width, height);
}

uint8_t* PlatformImageCodec::decodeData(const void* bytes, size_t length, int& width, int& height) {
    return IOSGetImageDataWithMemory(bytes, length, width, height);
}

bool PlatformImageCodec::writePng(const uint8_t* pixels, int width, int height,
                                  const std::string& path, size_t bytesPerRow) {
    return IOSSaveImage(pixels, width, height, path, bytesPerRow);
}

}  // namespace Tolvane::Core
