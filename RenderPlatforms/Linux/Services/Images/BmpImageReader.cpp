/*
 * Turns an uncompressed Windows bitmap into a 32-bit image with B, G, R, A bytes, top row first.
 * parseLayout reads the sizes and format into a BmpLayout, parseColours adds the colour table or
 * the channel masks to it, and readRow uses the result to convert one stored row. The order
 * matters: parseColours relies on the header size that parseLayout has checked against the data.
 * readHeader stops after the first step, so it also reports the size of bitmaps whose compression
 * or depth decode refuses.
 */
#include "RenderPlatforms/Linux/Services/Images/BmpImageReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte colour entries
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kAlphaMaskHeaderSize = 56;  // V3 and later carry an alpha mask
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitfields = 3;
constexpr uint32_t kCompressionAlphaBitfields = 6;
constexpr uint32_t kMaxPaletteEntries = 256;

// Values are put together byte by byte, so neither the alignment of the data nor the byte order of
// the host matters.
uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// One colour channel inside a 16- or 32-bit pixel. A mask of 0 means that the bitmap has no such
// channel, and read then returns the caller's substitute.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!mask) return;
        shift = __builtin_ctz(mask);
        // The shift is made in 64 bits because a mask with all 32 bits set would shift a 32-bit
        // value out of its range.
        max = (uint64_t{1} << __builtin_popcount(mask)) - 1;
    }
    uint8_t read(uint32_t value, uint8_t absent) const {
        if (!mask) return absent;
        // Scales the channel's own range to 0..255. With mask 0x7C00 the shift is 10 and max is
        // 31, so a stored 31 gives 255 and a stored 16 gives 16 * 255 / 31 = 131.
        return static_cast<uint8_t>(((value & mask) >> shift) * 255 / max);
    }
};

struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;  // rows stored bottom first unless topDown
    bool topDown = false;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = kCompressionNone;
    uint32_t pixelOffset = 0;
    uint32_t headerSize = 0;
    Channel red, green, blue, alpha;
    // Points into the caller's data, so the layout must not outlive it. Being non-null is also
    // what makes readRow treat pixels as palette indexes.
    const uint8_t* palette = nullptr;
    uint32_t paletteEntries = 0;
    uint32_t paletteEntrySize = 4;
};

bool parseLayout(const uint8_t* data, size_t length, BmpLayout& layout) {
    if (!data || length < kFileHeaderSize + kCoreHeaderSize || data[0] != 'B' || data[1] != 'M') {
        ZELogWarn("bitmap is not a Windows \"BM\" bitmap or is truncated");
        return false;
    }
    layout.pixelOffset = le32(data + 10);
    layout.headerSize = le32(data + 14);
    const uint8_t* h = data + kFileHeaderSize;
    // The short header has no compression or palette count, so those fields keep their defaults
    // and parseColours assumes a full table of 3-byte entries.
    if (layout.headerSize == kCoreHeaderSize) {
        layout.width = le16(h + 4);
        layout.height = le16(h + 6);
        layout.bitsPerPixel = le16(h + 10);
        layout.paletteEntrySize = 3;
    } else if (layout.headerSize >= kInfoHeaderSize &&
               kFileHeaderSize + layout.headerSize <= length) {
        layout.width = static_cast<int32_t>(le32(h + 4));
        layout.height = static_cast<int32_t>(le32(h + 8));
        layout.bitsPerPixel = le16(h + 14);
        layout.compression = le32(h + 16);
        layout.paletteEntries = le32(h + 32);
    } else {
        ZELogWarn("bitmap header of %u bytes not understood", layout.headerSize);
        return false;
    }
    // A negative height marks rows stored top first. The field is 64 bits wide, so even the
    // smallest 32-bit value, -2147483648, can be negated.
    if (layout.height < 0) {
        layout.topDown = true;
        layout.height = -layout.height;
    }
    return true;
}

// Colour table and channel masks, checked against the data.
bool parseColours(const uint8_t* data, size_t length, BmpLayout& layout) {
    const uint32_t bpp = layout.bitsPerPixel;
    const bool masked = layout.compression == kCompressionBitfields ||
                        layout.compression == kCompressionAlphaBitfields;
    if (!(layout.compression == kCompressionNone || (masked && (bpp == 16 || bpp == 32)))) {
        ZELogWarn("bitmap compression %u is not supported", layout.compression);
        return false;
    }
    const size_t tableOffset = kFileHeaderSize + layout.headerSize;
    if (bpp == 1 || bpp == 4 || bpp == 8) {
        const uint32_t most = 1u << bpp;
        // A count of 0 stands for the full table, and a larger count than the depth can address is
        // cut to it: 4 bits per pixel give at most 16 entries.
        if (layout.paletteEntries == 0 || layout.paletteEntries > most)
            layout.paletteEntries = most;
        if (tableOffset + size_t{layout.paletteEntries} * layout.paletteEntrySize > length) {
            ZELogWarn("bitmap colour table is truncated");
            return false;
        }
        layout.palette = data + tableOffset;
        return true;
    }
    if (bpp == 24) return true;
    if (bpp != 16 && bpp != 32) {
        ZELogWarn("bitmap of %u bits per pixel is not supported", bpp);
        return false;
    }
    if (!masked) {  // the defaults: 5-5-5 and 8-8-8 with the fourth byte unused
        layout.red = Channel(bpp == 16 ? 0x7C00 : 0xFF0000);
        layout.green = Channel(bpp == 16 ? 0x03E0 : 0x00FF00);
        layout.blue = Channel(bpp == 16 ? 0x001F : 0x0000FF);
        return true;
    }
    const bool alphaMask = layout.headerSize >= kAlphaMaskHeaderSize ||
                           layout.compression == kCompressionAlphaBitfields;
    // The masks directly follow the 40-byte part of the header, inside the longer headers.
    const size_t maskOffset = kFileHeaderSize + kInfoHeaderSize;
    // Three masks take 12 bytes and the alpha mask 4 more. With a 40-byte header they lie after
    // it, so the header check in parseLayout has not covered them.
    if (maskOffset + (alphaMask ? 16 : 12) > length) return false;
    const uint8_t* masks = data + maskOffset;
    layout.red = Channel(le32(masks));
    layout.green = Channel(le32(masks + 4));
    layout.blue = Channel(le32(masks + 8));
    if (alphaMask) layout.alpha = Channel(le32(masks + 12));
    return true;
}

void readRow(const BmpLayout& layout, const uint8_t* in, uint8_t* out, int width) {
    const uint32_t bpp = layout.bitsPerPixel;
    for (int x = 0; x < width; ++x, out += 4) {
        if (layout.palette) {
            const size_t bit = static_cast<size_t>(x) * bpp;
            // Pixels are packed from the high bits down. At 4 bits per pixel, x = 2 starts at bit
            // 8 and takes the upper half of byte 1 (shift 4), and x = 3 takes its lower half
            // (shift 0).
            uint32_t index = (in[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
            // The table may be shorter than the depth allows; an index beyond it would read
            // outside the checked table.
            if (index >= layout.paletteEntries) index = 0;
            const uint8_t* entry = layout.palette + size_t{index} * layout.paletteEntrySize;
            // Entries already hold B, G, R in output order. The fourth byte of a 4-byte entry is
            // not used as alpha.
            std::memcpy(out, entry, 3);
            out[3] = 255;
        } else if (bpp == 24) {
            std::memcpy(out, in + static_cast<size_t>(x) * 3, 3);
            out[3] = 255;
        } else {
            const uint8_t* p = in + static_cast<size_t>(x) * (bpp / 8);
            const uint32_t value = bpp == 16 ? le16(p) : le32(p);
            out[0] = layout.blue.read(value, 0);
            out[1] = layout.green.read(value, 0);
            out[2] = layout.red.read(value, 0);
            out[3] = layout.alpha.read(value, 255);
        }
    }
}

}  // namespace

bool BmpImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    BmpLayout layout;
    if (!parseLayout(data, length, layout)) return false;
    header.width = static_cast<int>(std::min<int64_t>(layout.width, INT32_MAX));
    header.height = static_cast<int>(std::min<int64_t>(layout.height, INT32_MAX));
    header.orientation = kOrientationUp;
    return true;
}

std::unique_ptr<PlatformImage> BmpImageReader::decode(const uint8_t* data, size_t length) {
    BmpLayout layout;
    if (!parseLayout(data, length, layout) ||
        !ImageSizeAllowed(layout.width, layout.height, "BMP") ||
        !parseColours(data, length, layout)) {
        return nullptr;
    }
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 = 4 words, so 16 bytes for 15 used.
    const size_t stride = (static_cast<size_t>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
    // The offset is compared first so that the subtraction cannot wrap, and dividing by the stride
    // avoids a product of stride and height that could overflow.
    if (layout.pixelOffset > length ||
        (length - layout.pixelOffset) / stride < static_cast<size_t>(layout.height)) {
        ZELogWarn("bitmap pixel data is truncated");
        return nullptr;
    }
    auto image = std::make_unique<PlatformImage>();
    image->width = static_cast<int>(layout.width);
    image->height = static_cast<int>(layout.height);
    image->alphaInfo = layout.alpha.mask ? ImageAlphaInfo::First : ImageAlphaInfo::NoneSkipFirst;
    image->pixels = AllocatePixels(image->width, image->height, false);
    if (!image->pixels) return nullptr;
    for (int y = 0; y < image->height; ++y) {
        // In a bottom-first bitmap of 10 rows, output row 0 comes from stored row 9.
        const int stored = layout.topDown ? y : image->height - 1 - y;
        readRow(layout, data + layout.pixelOffset + static_cast<size_t>(stored) * stride,
                image->pixels.get() + static_cast<size_t>(y) * image->bytesPerRow(), image->width);
    }
    return image;
}

}  // namespace Tolvane::Core
