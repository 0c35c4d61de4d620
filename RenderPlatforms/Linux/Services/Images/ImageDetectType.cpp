/*
 * Compares leading bytes with known signatures in stages: four-byte words, then two-byte marks,
 * then the JPEG and JP2 tests, with the HEIF brands laid over the result. The SniffedImageFormat
 * value that comes out is the index into both the platform type table and the name table, so enum
 * and tables must stay in the same order. The functions only read the bytes given and keep no
 * changing state.
 */
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"

#include <cstdint>
#include <cstring>

namespace Tolvane::Core {

namespace {

// Does no length check. The furthest read ends at byte 12, which the callers' minimum lengths
// cover.
bool startsWith(const uint8_t* bytes, const char* signature, size_t offset = 0) {
    return std::memcmp(bytes + offset, signature, std::strlen(signature)) == 0;
}

// Four-byte signatures first; 0 when the first word decides nothing (a "RIFF" that is not WebP
// and a PNG start without its second word fall through to the JPEG tests, see below).
int detectByFirstWord(const uint8_t* b, bool& matchedWord) {
    // True means that a four-byte start was recognised, even if the rest did not fit. A RIFF file
    // that is not WebP thus returns unknown with matchedWord set, and the two-byte tests are
    // skipped.
    matchedWord = true;
    if (b[0] == 0x00 && b[1] == 0x00 && (b[2] == 0x01 || b[2] == 0x02) && b[3] == 0x00) {
        return kSniffedICO;
    }
    if ((b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00) ||
        (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A)) {
        return kSniffedTIFF;
    }
    if (startsWith(b, "GIF8")) return kSniffedGIF;
    if (startsWith(b, "RIFF")) return startsWith(b, "WEBP", 8) ? kSniffedWebP : kSniffedUnknown;
    if (b[0] == 0x89 && startsWith(b, "PNG", 1)) {
        const bool second = b[4] == 0x0D && b[5] == 0x0A && b[6] == 0x1A && b[7] == 0x0A;
        return second ? kSniffedPNG : kSniffedUnknown;
    }
    if (startsWith(b, "icns")) return kSniffedICNS;
    matchedWord = false;
    return kSniffedUnknown;
}

int detectByFirstTwoBytes(const uint8_t* b) {
    static const char* const kBitmapSignatures[] = {"BA", "BM", "CI", "CP", "IC", "PI"};
    for (const char* signature : kBitmapSignatures) {
        if (startsWith(b, signature)) return kSniffedBMP;
    }
    if (b[0] == 0xFF && b[1] == 0x4F) return kSniffedJPEG2000;  // codestream
    return kSniffedUnknown;
}

}  // namespace

int TLImageDetectType(const void* bytes, size_t length) {
    if (!bytes || length < kMinSniffBytes) return kSniffedUnknown;
    const auto* b = static_cast<const uint8_t*>(bytes);
    bool matchedWord = false;
    int format = detectByFirstWord(b, matchedWord);
    if (format == kSniffedUnknown && !matchedWord) format = detectByFirstTwoBytes(b);
    if (format != kSniffedUnknown) return format;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return kSniffedJPEG;
    // The signature box of a JP2 file begins with its length, so the type is looked for at offset
    // 4.
    if (startsWith(b, "jP  ", 4) && b[8] == 0x0D) return kSniffedJPEG2000;  // JP2 file format
    return kSniffedUnknown;
}

int SniffImageFormat(const void* bytes, size_t length) {
    int format = TLImageDetectType(bytes, length);
    // A brand ends at byte 12, so inputs of 12 to 15 bytes can still be named here although
    // TLImageDetectType gives unknown for them. The brands are tested whatever it found: a file
    // type box of 256 bytes starts with 00 00 01 00, just like an icon, and the brand overrules
    // that.
    if (!bytes || length <= 11) return format;
    const auto* b = static_cast<const uint8_t*>(bytes);
    static const char* const kHeicBrands[] = {"ftypheic", "ftypheix", "ftyphevc", "ftyphevx"};
    static const char* const kHeifBrands[] = {"ftypmif1", "ftypmsf1"};
    for (const char* brand : kHeicBrands) {
        if (startsWith(b, brand, 4)) return kSniffedHEIC;
    }
    for (const char* brand : kHeifBrands) {
        if (startsWith(b, brand, 4)) return kSniffedHEIF;
    }
    return format;
}

int PlatformImageTypeForSniffed(int sniffed) {
    // Indexed by SniffedImageFormat. TIFF, ICO, ICNS and HEIC have no entry of their own and share
    // kPlatformImageOther.
    static const int kPlatformTypes[] = {
        kPlatformImageNone, kPlatformImageJPEG,  kPlatformImageJPEG2000, kPlatformImageOther,
        kPlatformImageBMP,  kPlatformImageOther, kPlatformImageOther,    kPlatformImageGIF,
        kPlatformImagePNG,  kPlatformImageWebP,  kPlatformImageHEIF,     kPlatformImageOther,
    };
    // Anything outside the enum maps to none, not past the table. A value added after kSniffedHEIC
    // needs a new bound here and in SniffedImageFormatName as well as new table entries.
    if (sniffed < 0 || sniffed > kSniffedHEIC) return kPlatformImageNone;
    return kPlatformTypes[sniffed];
}

int IOSTypeForImgData(const void* bytes, size_t length) {
    return PlatformImageTypeForSniffed(SniffImageFormat(bytes, length));
}

const char* SniffedImageFormatName(int sniffed) {
    static const char* const kNames[] = {"unknown", "JPEG", "JPEG 2000", "TIFF", "BMP",  "ICO",
                                         "ICNS",    "GIF",  "PNG",       "WebP", "HEIF", "HEIC"};
    if (sniffed < 0 || sniffed > kSniffedHEIC) return kNames[0];
    return kNames[sniffed];
}

}  // namespace Tolvane::Core
