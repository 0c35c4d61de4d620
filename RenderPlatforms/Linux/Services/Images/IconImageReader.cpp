/*
 * Selects one directory entry and then takes one of two routes: a PNG payload goes to its reader
 * unchanged, while a bitmap payload is rebuilt in memory as a bitmap file, decoded, and then given
 * its transparency. The selection yields a view into the caller's bytes, which must outlive the
 * call. Offsets in the parsed bitmap header count from the start of that payload, so they need the
 * file header's size added when used in the rebuilt file. Both public methods share the selection
 * and the header parsing and so agree on the entry and its size.
 */
#include "RenderPlatforms/Linux/Services/Images/IconImageReader.h"

#include <cstring>
#include <vector>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/BmpImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"

namespace Tolvane::Core {

namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitfields = 3;
const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
// Stores the value low byte first, the counterpart of le32, whatever the byte order of the
// machine.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Payload {
    const uint8_t* data = nullptr;
    size_t length = 0;
    bool png = false;
};

// The largest entry of a well-formed directory; false (with a log line) otherwise.
bool largestEntry(const uint8_t* data, size_t length, Payload& payload) {
    // A directory starts with a zero word, then 1 for icons or 2 for cursors, then the entry
    // count.
    if (!data || length < kDirectorySize || le16(data) != 0 ||
        (le16(data + 2) != 1 && le16(data + 2) != 2)) {
        ZELogWarn("icon directory is missing or truncated");
        return false;
    }
    const size_t count = le16(data + 4);
    // The count is at most 65535, so the product cannot overflow. Two entries need 6 + 2 * 16 = 38
    // bytes.
    if (count == 0 || kDirectorySize + count * kEntrySize > length) {
        ZELogWarn("icon directory of %zu entries does not fit the file", count);
        return false;
    }
    uint64_t bestArea = 0;
    uint32_t bestBits = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kDirectorySize + i * kEntrySize;
        const uint64_t size = le32(entry + 8);
        const uint64_t offset = le32(entry + 12);
        // Each entry is checked, not just the chosen one, so a single bad entry refuses the whole
        // file. Payloads may not overlap the directory, and testing offset > length first keeps
        // length - offset from wrapping.
        if (size == 0 || offset < kDirectorySize + count * kEntrySize || offset > length ||
            size > length - offset) {
            ZELogWarn("icon entry %zu lies outside the file", i);
            return false;
        }
        // The directory stores each side in one byte, where 0 stands for 256.
        const uint64_t width = entry[0] ? entry[0] : 256;
        const uint64_t height = entry[1] ? entry[1] : 256;
        const uint32_t bits = le16(entry + 6);  // the hotspot's y for cursors: only a tie-break
        // An area is at least 1, so the first entry is taken whatever its depth and payload is set
        // when the loop ends. Of two 32 x 32 entries with 8 and 32 bits the second wins; on a full
        // tie the earlier one stays.
        if (width * height > bestArea || (width * height == bestArea && bits > bestBits)) {
            bestArea = width * height;
            bestBits = bits;
            payload.data = data + offset;
            payload.length = static_cast<size_t>(size);
        }
    }
    payload.png = payload.length >= sizeof kPngSignature &&
                  std::memcmp(payload.data, kPngSignature, sizeof kPngSignature) == 0;
    return true;
}

// An icon bitmap: a header as in a bitmap file, the picture with a doubled height (the colours,
// then the 1-bit AND mask), rows bottom first.
struct IconBitmap {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // the picture's own height: half the stored one
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    size_t pixelOffset = 0;  // of the colours, from the payload's start
};

// Reads the fields that locate the colours and checks that header and colour table fit in the
// payload. It does not check that the pixel rows do.
bool parseBitmap(const Payload& payload, IconBitmap& bitmap) {
    const uint8_t* p = payload.data;
    if (payload.length < kInfoHeaderSize || le32(p) < kInfoHeaderSize || le32(p) > payload.length) {
        ZELogWarn("icon bitmap header is missing or truncated");
        return false;
    }
    bitmap.headerSize = le32(p);
    bitmap.width = static_cast<int32_t>(le32(p + 4));
    const int64_t storedHeight = static_cast<int32_t>(le32(p + 8));
    bitmap.bitsPerPixel = le16(p + 14);
    bitmap.compression = le32(p + 16);
    const uint32_t used = le32(p + 32);
    // The stored height covers picture and mask together, so it has to be positive and even: 64
    // means a picture 32 rows high.
    if (storedHeight <= 0 || storedHeight % 2 != 0 || bitmap.width <= 0) {
        ZELogWarn("icon bitmap of %lld x %lld pixels is not an icon",
                  static_cast<long long>(bitmap.width), static_cast<long long>(storedHeight));
        return false;
    }
    bitmap.height = storedHeight / 2;
    size_t tableSize = 0;
    if (bitmap.bitsPerPixel <= 8 && bitmap.bitsPerPixel > 0) {
        // A count of 0 means a full table of 4-byte entries. With 8 bits and a count of 0 the
        // table takes 256 * 4 = 1024 bytes, and after a 40-byte header the colours start at 1064.
        const uint32_t most = 1u << bitmap.bitsPerPixel;
        if (used > most) {
            ZELogWarn("icon bitmap colour table of %u entries is too long", used);
            return false;
        }
        tableSize = size_t{used ? used : most} * 4;
    } else if (bitmap.compression == kCompressionBitfields &&
               bitmap.headerSize == kInfoHeaderSize) {
        // With the 40-byte header the three 32-bit colour masks follow it. Longer headers hold the
        // masks inside themselves, so nothing is added for them.
        tableSize = 12;
    }
    bitmap.pixelOffset = bitmap.headerSize + tableSize;
    if (bitmap.pixelOffset > payload.length) {
        ZELogWarn("icon bitmap colour table is truncated");
        return false;
    }
    return true;
}

// Transparency of an icon bitmap: 32-bit entries with any alpha byte set carry their own;
// otherwise a set bit of the AND mask makes the pixel transparent. A missing mask leaves the
// picture opaque.
void applyTransparency(const Payload& payload, const IconBitmap& bitmap, PlatformImage& image) {
    const size_t width = static_cast<size_t>(bitmap.width);
    const size_t height = static_cast<size_t>(bitmap.height);
    // Rows are padded to a multiple of 4 bytes: 17 pixels of 24 bits are 408 bits, which gives 13
    // words or 52 bytes.
    const size_t colourStride = (width * bitmap.bitsPerPixel + 31) / 32 * 4;
    const uint8_t* colours = payload.data + bitmap.pixelOffset;
    const size_t colourBytes = payload.length - bitmap.pixelOffset;
    uint8_t* pixels = image.pixels.get();
    if (bitmap.bitsPerPixel == 32 && bitmap.compression == kCompressionNone) {
        // Alpha bytes that are all 0 are taken as unused. Honouring them would make the whole
        // picture invisible, so the mask decides in that case.
        bool anyAlpha = false;
        for (size_t y = 0; y < height && !anyAlpha; ++y) {
            const uint8_t* row = colours + (height - 1 - y) * colourStride;
            for (size_t x = 0; x < width && !anyAlpha; ++x) anyAlpha = row[x * 4 + 3] != 0;
        }
        if (anyAlpha) {
            for (size_t y = 0; y < height; ++y) {
                // The stored rows run bottom first and the output top first, so output row 0 reads
                // stored row height - 1.
                const uint8_t* row = colours + (height - 1 - y) * colourStride;
                uint8_t* out = pixels + y * image.bytesPerRow();
                for (size_t x = 0; x < width; ++x) out[x * 4 + 3] = row[x * 4 + 3];
            }
            image.alphaInfo = ImageAlphaInfo::First;
            return;
        }
    }
    // The mask has one bit per pixel and the same 4-byte padding: a width of 48 takes 8 bytes a
    // row, not 6.
    const size_t maskStride = (width + 31) / 32 * 4;
    const size_t colourSize = colourStride * height;
    if (colourBytes - colourSize < maskStride * height) return;  // no mask: opaque
    const uint8_t* mask = colours + colourSize;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = mask + (height - 1 - y) * maskStride;
        uint8_t* out = pixels + y * image.bytesPerRow();
        for (size_t x = 0; x < width; ++x) {
            // The highest bit is the leftmost pixel, so x = 10 tests bit 5 of byte 1. Colour is
            // cleared along with alpha.
            if (row[x / 8] >> (7 - x % 8) & 1) std::memset(out + x * 4, 0, 4);
        }
    }
    image.alphaInfo = ImageAlphaInfo::First;
}

// Checks the size against the limits before it copies anything, then lets BmpImageReader do the
// colour decoding on a private copy.
std::unique_ptr<PlatformImage> decodeBitmap(const Payload& payload) {
    IconBitmap bitmap;
    if (!parseBitmap(payload, bitmap) || !ImageSizeAllowed(bitmap.width, bitmap.height, "ICO"))
        return nullptr;
    // Made into a bitmap file: a file header, then the payload with its height halved.
    std::vector<uint8_t> file(kFileHeaderSize + payload.length);
    file[0] = 'B';
    file[1] = 'M';
    put32(file.data() + 2, static_cast<uint32_t>(file.size()));
    // The file header's pixel offset counts from the start of the file: colours at 1064 in the
    // payload lie at 1078 here.
    put32(file.data() + 10, static_cast<uint32_t>(kFileHeaderSize + bitmap.pixelOffset));
    std::memcpy(file.data() + kFileHeaderSize, payload.data, payload.length);
    // Without this the reader would take the mask for further picture rows. The height stays
    // positive, which keeps the rows bottom first.
    put32(file.data() + kFileHeaderSize + 8, static_cast<uint32_t>(bitmap.height));
    std::unique_ptr<PlatformImage> image = BmpImageReader::decode(file.data(), file.size());
    // The original payload is passed, not the rebuilt file, because bitmap.pixelOffset is relative
    // to the payload.
    if (image) applyTransparency(payload, bitmap, *image);
    return image;
}

}  // namespace

bool IconImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    Payload payload;
    if (!largestEntry(data, length, payload)) return false;
    if (payload.png) return PngImageReader::readHeader(payload.data, payload.length, header);
    IconBitmap bitmap;
    // The size comes from the bitmap's own header and not from the directory, whose one-byte sides
    // cannot express more than 256.
    if (!parseBitmap(payload, bitmap)) return false;
    header.width = static_cast<int>(bitmap.width);
    header.height = static_cast<int>(bitmap.height);
    header.orientation = kOrientationUp;
    return true;
}

std::unique_ptr<PlatformImage> IconImageReader::decode(const uint8_t* data, size_t length) {
    Payload payload;
    if (!largestEntry(data, length, payload)) return nullptr;
    if (payload.png) return PngImageReader::decode(payload.data, payload.length);
    return decodeBitmap(payload);
}

}  // namespace Tolvane::Core
