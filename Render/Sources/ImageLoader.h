// The engine's front for still images: format, size and pixels of image files and in-memory
// images, and PNG writing. Media sources, the decode cache, the texture functions and the text
// replacement call it; it forwards to the installed ImageCodec (no codec: every call fails).
//
// Stateless and safe to call from several threads at once (the tree's thread and the decode
// cache's workers). Pixels are 8-bit B, G, R, A with straight alpha, rows packed from the top, in
// a malloc'd block that the caller frees with free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Render/GPU/ColorFormat.h"

namespace Tolvane::Core {

// The engine's image types. kImageTypeNone means "not an image": the decode cache then treats
// the file as a video; GIFs go to the GIF frame source.
enum ImageType : int {
    kImageTypeNone = 0,
    kImageTypeJPEG = 1,
    kImageTypeJPEG2000 = 2,
    kImageTypeBMP = 3,
    kImageTypeGIF = 4,
    kImageTypePNG = 5,
    kImageTypeWebP = 6,
    kImageTypeHEIF = 7,
    kImageTypeOther = 8,
};

class ImageLoader {
public:
    // The process-wide instance, created on first use.
    static ImageLoader* instance();
    virtual ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Engine image type of a platform image type (types above 8 count as 8).
    static int imageTypeForPlatformType(int platformType);

    // Sniffs the file's first bytes.
    int getImageType(const std::string& path);

    // Size of the picture as shown; false for an empty path, data that is not an image or a size
    // that cannot be read (the sizes are then untouched).
    bool getImageInfo(const std::string& path, int& width, int& height);
    bool getImageInfo(const unsigned char* data, size_t length, int& width, int& height);

    // Decodes a file, upright. Reports format 2 and flipped false. With `matting` the person
    // mask of the segmentation pass replaces the alpha bytes. Null for an empty path or an
    // undecodable file (the sizes are then untouched).
    unsigned char* load(const std::string& path, int& width, int& height, ColorFormat& format,
                        bool& flipped, bool matting);

    // Decodes an in-memory image as stored (no orientation handling); format 2, flipped false.
    unsigned char* load(const unsigned char* data, int32_t length, int& width, int& height,
                        ColorFormat& format, bool& flipped);

    // Copies width x height x 4 bytes; the last argument is not used.
    void convertPixel(unsigned char* destination, const unsigned char* source, int width,
                      int height, int unused);

    // Writes R, G, B, A pixels (straight alpha) as a PNG file; whether the file was written.
    // The last argument is not used.
    bool saveToImage(const unsigned char* pixels, int width, int height, int bytesPerRow,
                     const std::string& path, bool unused);

protected:
    ImageLoader() = default;
};

}  // namespace Tolvane::Core
