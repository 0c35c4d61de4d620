// The platform's image functions: format, size and pixels of image files and of encoded images
// held in memory, and PNG writing. They keep no state and may be called from any thread.
//
// Pixels come back as 8-bit B, G, R, A with straight alpha, rows packed from the top, in a
// malloc'd block that the caller releases with free. Files are read whole (at most
// kMaxImageFileBytes); every failure returns 0, false or null with a log line and leaves the
// sizes untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

// Platform image type (PlatformImageType) of the first 64 bytes of the file; 0 when missing.
constexpr size_t kImageTypeSniffBytes = 64;
int IOSGetImageTypeWithPath(const std::string& path);
int IOSGetImageTypeWithMemory(const void* bytes, size_t length);

// Size of the picture as shown: a JPEG that declares a quarter turn reports its sides swapped.
bool IOSGetImageSizeWithPath(const std::string& path, int& width, int& height);
bool IOSGetImageSizeWithData(const uint8_t* data, size_t length, int& width, int& height);
// Size of an in-memory image as stored, matching the pixels IOSGetImageDataWithMemory returns
// (those ignore the declared orientation).
bool IOSGetImageSizeWithMemory(const void* bytes, size_t length, int& width, int& height);

// Decodes a file, turned upright when the file declares an orientation. `decoding`, when given,
// is set once decoding starts.
uint8_t* IOSGetImageDataWithPath(const std::string& path, int& width, int& height,
                                 bool* decoding = nullptr);
// Decodes an encoded image as stored (no orientation handling). An animated WebP gives its first
// frame.
uint8_t* IOSGetImageDataWithData(const uint8_t* data, size_t length, int& width, int& height,
                                 bool* decoding = nullptr);
uint8_t* IOSGetImageDataWithMemory(const void* bytes, size_t length, int& width, int& height);

// Writes width x height pixels of R, G, B, A (straight alpha), rows bytesPerRow bytes apart, as a
// PNG file that appears atomically. Whether the file was written.
bool IOSSaveImage(const uint8_t* pixels, int width, int height, const std::string& path,
                  size_t bytesPerRow);

// Release callbacks for pixel blocks handed to a data provider: each frees `data`.
void ProReleaseData(void* info, const void* data, size_t size);
void FreeImageData(void* info, const void* data, size_t size);
void ProviderReleaseData(void* info, const void* data, size_t size);

}  // namespace Tolvane::Core
