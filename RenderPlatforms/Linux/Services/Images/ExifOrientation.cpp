/*
 * Finds the orientation in an Exif block by walking the first directory of the TIFF data inside
 * it, and maps the number to the platform's orientation. TiffBytes does the reads after the
 * signature and byte-order mark, applying the block's byte order and refusing those past its end.
 */
#include "RenderPlatforms/Linux/Services/Images/ExifOrientation.h"

#include <cstring>

namespace Tolvane::Core {

namespace {

constexpr size_t kExifHeaderSize = 6;  // "Exif\0\0"
constexpr size_t kIfdEntrySize = 12;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t length, bool bigEndian)
        : mData(data), mLength(length), mBigEndian(bigEndian) {}

    bool u16(size_t at, uint16_t& value) const {
        // Comparing the offset first keeps the subtraction from wrapping for offsets beyond the
        // block.
        if (at > mLength || mLength - at < 2) return false;
        value = mBigEndian ? static_cast<uint16_t>(mData[at] << 8 | mData[at + 1])
                           : static_cast<uint16_t>(mData[at + 1] << 8 | mData[at]);
        return true;
    }
    bool u32(size_t at, uint32_t& value) const {
        // Each half is already in the right byte order, so only the order of the halves differs.
        // Little-endian 08 00 00 00 gives first = 8 and second = 0, hence 8.
        uint16_t first = 0, second = 0;
        if (!u16(at, first) || !u16(at + 2, second)) return false;
        value = mBigEndian ? (uint32_t{first} << 16 | second) : (uint32_t{second} << 16 | first);
        return true;
    }

private:
    const uint8_t* mData;
    size_t mLength;
    bool mBigEndian;
};

}  // namespace

int ExifOrientation::fromApp1(const uint8_t* payload, size_t length) {
    // Six bytes of signature and the 8-byte TIFF header are the least needed; the byte-order mark
    // below is read without a further check.
    if (!payload || length < kExifHeaderSize + 8 ||
        std::memcmp(payload, "Exif\0\0", kExifHeaderSize) != 0) {
        return kUpright;
    }
    const uint8_t* tiff = payload + kExifHeaderSize;
    const size_t tiffLength = length - kExifHeaderSize;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
        return kUpright;
    }
    TiffBytes bytes(tiff, tiffLength, bigEndian);
    uint16_t magic = 0, entries = 0;
    uint32_t ifd = 0;
    if (!bytes.u16(2, magic) || magic != 42 || !bytes.u32(4, ifd) || !bytes.u16(ifd, entries)) {
        return kUpright;
    }
    for (size_t i = 0; i < entries; ++i) {
        // Entries follow the 2-byte count. With the directory at 8, they start at 10, 22, 34 and
        // so on, counted from the byte-order mark.
        const size_t entry = size_t{ifd} + 2 + i * kIfdEntrySize;
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t count = 0;
        if (!bytes.u16(entry, tag) || !bytes.u16(entry + 2, type) || !bytes.u32(entry + 4, count) ||
            !bytes.u16(entry + 8, value)) {
            return kUpright;  // the directory runs past the block
        }
        if (tag != kOrientationTag) continue;
        // A SHORT sits in the first two bytes of the value field in both byte orders, so the
        // 16-bit read at entry + 8 is right for either.
        if (type != kTypeShort || count < 1 || value < 1 || value > 8) return kUpright;
        return value;
    }
    return kUpright;
}

ImageOrientation ExifOrientation::toPlatform(int exifOrientation) {
    switch (exifOrientation) {
        case 2:
            return kOrientationUpMirrored;
        case 3:
            return kOrientationDown;
        case 4:
            return kOrientationDownMirrored;
        case 5:
            return kOrientationLeftMirrored;
        case 6:
            return kOrientationRight;
        case 7:
            return kOrientationRightMirrored;
        case 8:
            return kOrientationLeft;
        default:
            return kOrientationUp;
    }
}

}  // namespace Tolvane::Core
