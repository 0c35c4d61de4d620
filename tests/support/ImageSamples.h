// Small encoded pictures for the image tests, written here with the libraries' own encoders
// (libjpeg, libpng, libwebp, giflib, libheif) or byte by byte (BMP, animated WebP containers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ImageSamples {

struct Rgba {
    uint8_t r, g, b, a;
};
using Picture = std::vector<Rgba>;  // rows from the top

// Quality-100 JPEG without chroma subsampling; an Exif APP1 segment with the orientation tag
// when exifOrientation is not 0 (little- or big-endian TIFF block).
std::string jpeg(const Picture& picture, int width, int height, int exifOrientation,
                 bool bigEndianExif = false);

// Greyscale JPEG and CMYK JPEG (libjpeg writes the Adobe marker; `components` holds the bytes
// as stored, 4 per pixel, in Adobe's inverted convention where 255 means no ink).
std::string jpegGrey(const std::vector<uint8_t>& grey, int width, int height);
std::string jpegCmyk(const std::vector<uint8_t>& components, int width, int height);

// The APP1 payload ("Exif\0\0" + TIFF block with one orientation entry).
std::string exifPayload(int orientation, bool bigEndian);

// Palette PNG with a tRNS chunk, written with libpng's classic interface: every distinct colour
// of the picture becomes one palette entry with its alpha.
std::string palettePng(const Picture& picture, int width, int height);

// Lossless WebP (libwebp).
std::string webpLossless(const Picture& picture, int width, int height);

// Animated WebP container (VP8X + ANIM + one ANMF per frame, each holding a lossless frame).
struct WebPFrame {
    int x, y, width, height;  // offsets even
    Picture picture;
};
std::string animatedWebP(int canvasWidth, int canvasHeight, const std::vector<WebPFrame>& frames);

// GIF with a global colour table and one frame (giflib). Indices are row-major from the top.
struct GifFrame {
    int left, top, width, height;
    std::vector<uint8_t> indices;
    bool interlaced;
};
std::string gif(int screenWidth, int screenHeight, const std::vector<Rgba>& colours,
                const GifFrame& frame, int transparentIndex);

// HEIC (HEVC) at the given quality with libheif; empty when no HEVC encoder exists.
std::string heic(const Picture& picture, int width, int height);

// Uncompressed Windows bitmap: 24 bits (rows bottom first, padded) or 32 bits with BI_BITFIELDS
// masks B8 G8 R8 A8 and a V3 header (rows top first).
std::string bmp24(const Picture& picture, int width, int height);
std::string bmp32WithAlpha(const Picture& picture, int width, int height);

// PNG signature, an IHDR chunk of the given size and empty IDAT and IEND chunks, CRCs correct.
std::string pngHeaderOnly(uint32_t width, uint32_t height);

// Uncompressed RGB TIFF (RGBA with unassociated alpha when `alpha`), written with libtiff; the
// orientation tag is written when not 1.
std::string tiff(const Picture& picture, int width, int height, bool alpha, int orientation = 1);

// Lossless JPEG 2000 written with OpenJPEG: a JP2 file, or a bare codestream when `codestream`;
// RGB, or RGBA when `alpha`.
std::string jpeg2000(const Picture& picture, int width, int height, bool alpha, bool codestream);

}  // namespace ImageSamples
