// The platform's still-image codec behind ImageLoader: format, size and pixels of image files
// and of encoded images held in memory, and PNG writing. The engine owns this interface; the
// platform's image service implements it and installs its codec when the library loads.
//
// Pixels come back as 8-bit B, G, R, A with straight alpha, rows packed from the top, in a
// malloc'd block that the caller releases with free. Every failure returns 0, false or null with
// a log line and leaves the sizes untouched. An installed codec keeps no per-call state and may
// be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

// The codec's image types; ImageLoader maps them to the engine's ImageType.
enum PlatformImageType : int {
    kPlatformImageNone = 0,
    kPlatformImageJPEG = 1,
    kPlatformImageJPEG2000 = 2,
    kPlatformImageGIF = 3,
    kPlatformImageBMP = 4,
    kPlatformImagePNG = 5,
    kPlatformImageWebP = 6,
    kPlatformImageHEIF = 7,
    kPlatformImageOther = 8,  // TIFF, ICO, ICNS, HEIC
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // PlatformImageType of the file's or the data's first bytes; kPlatformImageNone when missing.
    virtual int typeOfFile(const std::string& path) = 0;
    virtual int typeOfData(const void* bytes, size_t length) = 0;

    // Size of the picture as shown (a file that declares a quarter turn reports its sides
    // swapped); in-memory images report their size as stored, matching decodeData.
    virtual bool sizeOfFile(const std::string& path, int& width, int& height) = 0;
    virtual bool sizeOfData(const void* bytes, size_t length, int& width, int& height) = 0;

    // A file decoded and turned upright; an in-memory image decoded as stored.
    virtual uint8_t* decodeFile(const std::string& path, int& width, int& height) = 0;
    virtual uint8_t* decodeData(const void* bytes, size_t length, int& width, int& height) = 0;

    // Writes width x height pixels of R, G, B, A (straight alpha), rows bytesPerRow bytes apart,
    // as a PNG file. Whether the file was written.
    virtual bool writePng(const uint8_t* pixels, int width, int height, const std::string& path,
                          size_t bytesPerRow) = 0;
};

// Installs the process-wide codec (not owned; it must outlive every call; null uninstalls it).
// Returns the codec installed before.
ImageCodec* setImageCodec(ImageCodec* codec);
// The installed codec, or null after logging (once) that image files cannot be read.
ImageCodec* installedImageCodec();

}  // namespace Tolvane::Core
