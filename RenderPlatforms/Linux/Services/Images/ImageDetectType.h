// Naming the format of an encoded image from its first bytes.
//
// TLImageDetectType recognises the classic signatures; IOSTypeForImgData adds the ISO base-media
// brands of HEIF/HEIC and maps the result to the platform image type that the image functions
// and the image loader work with.
#pragma once

#include <cstddef>

// PlatformImageType, the result of IOSTypeForImgData and the IOSGetImageType functions.
#include "Render/Sources/ImageCodec.h"

namespace Tolvane::Core {

// Result of TLImageDetectType (and, with the two HEIF values, the refined value behind
// IOSTypeForImgData).
enum SniffedImageFormat : int {
    kSniffedUnknown = 0,
    kSniffedJPEG = 1,
    kSniffedJPEG2000 = 2,
    kSniffedTIFF = 3,
    kSniffedBMP = 4,
    kSniffedICO = 5,  // ICO or CUR
    kSniffedICNS = 6,
    kSniffedGIF = 7,
    kSniffedPNG = 8,
    kSniffedWebP = 9,
    kSniffedHEIF = 10,
    kSniffedHEIC = 11,
};

// The sniffed format. Fewer than kMinSniffBytes bytes (or no bytes) are never recognised, even
// when they start with a valid signature.
constexpr size_t kMinSniffBytes = 16;
int TLImageDetectType(const void* bytes, size_t length);

// TLImageDetectType refined by the HEIF brands ("ftypheic", "ftypheix", "ftyphevc", "ftyphevx"
// give HEIC; "ftypmif1", "ftypmsf1" give HEIF), without the mapping to platform types.
int SniffImageFormat(const void* bytes, size_t length);

// The platform image type of SniffImageFormat's result.
int IOSTypeForImgData(const void* bytes, size_t length);
int PlatformImageTypeForSniffed(int sniffed);

// Short upper-case name of a sniffed format for log lines ("PNG", "TIFF", "unknown").
const char* SniffedImageFormatName(int sniffed);

}  // namespace Tolvane::Core
