/*
 * Checks that TIFF, JPEG 2000, ICO, CUR and ICNS pictures decode to the exact pixels expected, and
 * that malformed icon files are refused. Small writers assemble icon containers byte by byte, so a
 * test can choose each directory field, mask bit and payload; the other formats come from the
 * shared sample builders. The decode helpers call the platform functions and pass the buffer and
 * sizes to adopt, whose result is compared with a picture. The refusal test starts from a valid
 * icon and mostly breaks one field at a time at a known offset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "support/CodecScratch.h"
#include "support/ImageSamples.h"
#include "support/ImageTestSupport.h"

namespace {

using namespace Tolvane::Core;
using namespace ImageTest;
using namespace ImageSamples;

// These constants come before kLetters on purpose: objects in one file are initialised in order of
// definition, and kLetters copies them.
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255};
const Rgba kClear{0, 0, 0, 0};

// The asymmetric 3 x 2 picture: red, green, blue over white, black, yellow.
const Picture kLetters = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};

// Writes the low byte first and drops bits above the sixteenth, so 0x0102 becomes 02 01.
void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
// The low half goes first, which keeps the whole value little-endian: 0x00010203 becomes 03 02 01
// 00.
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// ICNS lengths are stored high byte first, unlike the fields of ICO files.
void put32be(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xFF);
}

Decoded decodeMemory(const std::string& bytes) {
    int w = kUntouched, h = kUntouched;
    // The decode has its own statement so that w and h are already filled in when adopt receives
    // them; the order in which arguments of one call are evaluated is not fixed.
    uint8_t* pixels = IOSGetImageDataWithMemory(bytes.data(), bytes.size(), w, h);
    return adopt(pixels, w, h);
}

// The file route needs its own helper because it can give a different picture from the memory
// route, as the TIFF orientation test shows.
Decoded decodePath(const std::string& path) {
    int w = kUntouched, h = kUntouched;
    uint8_t* pixels = IOSGetImageDataWithPath(path, w, h);
    return adopt(pixels, w, h);
}

// An icon bitmap payload: header with the doubled height, colours bottom row first (24 bits, or
// 32 bits carrying each pixel's alpha), then the AND mask where `transparent` marks set bits.
std::string iconBitmap(const Picture& picture, int width, int height, int bits,
                       const std::vector<bool>& transparent = {}) {
    std::string out;
    // The header begins with its own size, 40 bytes.
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    // The stored height counts the colour rows and the mask rows together, so a picture of 2 rows
    // is stored as 4.
    put32(out, static_cast<uint32_t>(height * 2));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bits));
    put32(out, 0);
    // The fields so far take 20 bytes; five zero words bring the header to the 40 it declares.
    for (int i = 0; i < 5; ++i) put32(out, 0);
    // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits, and (72 +
    // 31) / 32 * 4 gives 12 bytes for 9 bytes of colour.
    const size_t colourStride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const Rgba& p = picture[static_cast<size_t>(y) * width + x];
            row += static_cast<char>(p.b);
            row += static_cast<char>(p.g);
            row += static_cast<char>(p.r);
            if (bits == 32) row += static_cast<char>(p.a);
        }
        row.resize(colourStride, '\0');
        out += row;
    }
    // The mask has one bit per pixel and the same padding, so a row 3 pixels wide still takes 4
    // bytes.
    const size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // A list shorter than the picture leaves the remaining pixels unmarked, so the default
            // empty list gives a mask of zeros. The leftmost pixel is the highest bit: x = 1 sets
            // 0x40.
            if (i < transparent.size() && transparent[i])
                row[x / 8] |= static_cast<char>(0x80 >> x % 8);
        }
        out += row;
    }
    return out;
}

// Width, height and bits are what the directory entry declares. They are not checked against the
// payload, so a test can make the two disagree.
struct IconEntry {
    int width, height, bits;
    std::string payload;
};

// An ICO (type 1) or CUR (type 2) directory followed by the payloads in order.
std::string icon(const std::vector<IconEntry>& entries, int type = 1) {
    std::string out;
    put16(out, 0);
    put16(out, static_cast<uint32_t>(type));
    put16(out, static_cast<uint32_t>(entries.size()));
    // Payloads start after the 6-byte header and 16 bytes per entry: with two entries the first
    // lies at 38. Each entry then moves the offset on by its payload size, so the payloads must be
    // appended in the same order.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        // One byte holds each side, so 256 would be written as 0.
        out += static_cast<char>(e.width & 0xFF);
        out += static_cast<char>(e.height & 0xFF);
        out += '\0';
        out += '\0';
        // In an icon these two fields are the planes and the bit depth; in a cursor the same bytes
        // hold the hot spot.
        put16(out, 1);
        put16(out, static_cast<uint32_t>(e.bits));
        put32(out, static_cast<uint32_t>(e.payload.size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(e.payload.size());
    }
    for (const IconEntry& e : entries) out += e.payload;
    return out;
}

// Both the element lengths and the total include their own 8-byte header, so a payload of 40 bytes
// is stored with length 48. Each type must be exactly four characters, or the elements after it
// shift.
std::string icns(const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string body;
    for (const auto& [type, payload] : elements) {
        body += type;
        put32be(body, static_cast<uint32_t>(payload.size() + 8));
        body += payload;
    }
    std::string out = "icns";
    put32be(out, static_cast<uint32_t>(body.size() + 8));
    return out + body;
}

Picture filled(int count, Rgba colour) { return Picture(static_cast<size_t>(count), colour); }

TEST(ImageFormats, TiffDecodesToItsPixels) {
    const std::string rgb = tiff(kLetters, 3, 2, false);
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(TLImageDetectType(rgb.data(), rgb.size()), kSniffedTIFF);
    expectPicture(decodeMemory(rgb), kLetters, 3, 2, 0, "RGB TIFF");
    int w = 0, h = 0;
    ASSERT_TRUE(IOSGetImageSizeWithMemory(rgb.data(), rgb.size(), w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    // Alpha 0 and 255 only, so premultiplying and undoing it is exact.
    const Picture withAlpha = {{255, 0, 0, 255}, {9, 9, 9, 0}, {0, 0, 255, 255}, {0, 255, 0, 255}};
    expectPicture(decodeMemory(tiff(withAlpha, 2, 2, true)),
                  {{255, 0, 0, 255}, kClear, {0, 0, 255, 255}, {0, 255, 0, 255}}, 2, 2, 0,
                  "RGBA TIFF");

    // The orientation tag turns a file upright as Exif does for JPEG (a quarter turn clockwise:
    // the left column becomes the top row); memory images stay as stored.
    TolvaneTest::CodecScratch scratch;
    const std::string turned = tiff(kLetters, 3, 2, false, 6);
    scratch.write("turned.tif", turned);
    // The left column, red over white, becomes the top row read from the bottom up: white, red.
    // The sides swap with it, from 3 x 2 to 2 x 3.
    expectPicture(decodePath(scratch.path("turned.tif")),
                  {kWhite, kRed, kBlack, kGreen, kYellow, kBlue}, 2, 3, 0, "TIFF orientation 6");
    expectPicture(decodeMemory(turned), kLetters, 3, 2, 0, "TIFF orientation 6 from memory");
}

TEST(ImageFormats, Jpeg2000FilesAndCodestreamsDecodeLosslessly) {
    // The same picture is tested inside the JP2 container and as a bare codestream, and both must
    // give the same type, size and pixels.
    for (bool codestream : {false, true}) {
        const std::string label = codestream ? "codestream" : "JP2";
        const std::string rgb = jpeg2000(kLetters, 3, 2, false, codestream);
        ASSERT_FALSE(rgb.empty()) << label;
        EXPECT_EQ(TLImageDetectType(rgb.data(), rgb.size()), kSniffedJPEG2000) << label;
        expectPicture(decodeMemory(rgb), kLetters, 3, 2, 0, label + " RGB");
        int w = 0, h = 0;
        ASSERT_TRUE(IOSGetImageSizeWithMemory(rgb.data(), rgb.size(), w, h)) << label;
        EXPECT_EQ(w, 3) << label;
        EXPECT_EQ(h, 2) << label;
    }
    // The pixel with alpha 0 is expected to lose its colour, while the half-transparent red keeps
    // both its colour and its alpha of 128.
    const Picture withAlpha = {{255, 0, 0, 128}, {1, 2, 3, 255}, {9, 9, 9, 0}, {0, 0, 0, 255}};
    expectPicture(decodeMemory(jpeg2000(withAlpha, 2, 2, true, false)),
                  {{255, 0, 0, 128}, {1, 2, 3, 255}, kClear, kBlack}, 2, 2, 0, "JP2 RGBA");
}

TEST(ImageFormats, IconsDecodeTheirLargestEntry) {
    const std::string pngLetters = palettePng(kLetters, 3, 2);
    const Picture alphaPicture = {{255, 0, 0, 128}, {1, 2, 3, 255}, {9, 9, 9, 0},
                                  {0, 0, 255, 255}, {7, 7, 7, 255}, {0, 255, 0, 64}};
    // The larger picture comes first in some cases and second in others, so picking by position
    // would fail. In the 24-bit case, mask bits 1 and 5 clear the green and yellow pixels. In the
    // 32-bit case where every alpha is 0, the mask decides instead: the marked pixel is clear and
    // the other becomes opaque.
    const struct {
        const char* name;
        std::string bytes;
        Picture expected;
        int width, height;
    } cases[] = {
        {"PNG entry larger than a bitmap one",
         icon({{1, 1, 24, iconBitmap({kBlue}, 1, 1, 24)}, {3, 2, 32, pngLetters}}), kLetters, 3, 2},
        {"24-bit bitmap entry with its AND mask",
         icon({{3, 2, 24, iconBitmap(kLetters, 3, 2, 24, {false, true, false, false, false, true})},
               {1, 1, 32, palettePng({kRed}, 1, 1)}}),
         {kRed, kClear, kBlue, kWhite, kBlack, kClear},
         3,
         2},
        {"32-bit bitmap entry with alpha",
         icon({{3, 2, 32, iconBitmap(alphaPicture, 3, 2, 32)}}),
         {{255, 0, 0, 128},
          {1, 2, 3, 255},
          kClear,
          {0, 0, 255, 255},
          {7, 7, 7, 255},
          {0, 255, 0, 64}},
         3,
         2},
        {"32-bit bitmap entry without alpha uses the mask",
         icon({{2, 1, 32, iconBitmap(filled(2, {5, 6, 7, 0}), 2, 1, 32, {true, false})}}),
         {kClear, {5, 6, 7, 255}},
         2,
         1},
        {"cursor", icon({{2, 2, 0, iconBitmap(filled(4, kGreen), 2, 2, 24)}}, 2), filled(4, kGreen),
         2, 2},
        {"ICNS: largest of PNG and JPEG 2000 elements",
         icns({{"TOC ", std::string(8, '\0')},
               {"ic07", palettePng(filled(4, kRed), 2, 2)},
               {"ic08", jpeg2000(kLetters, 3, 2, false, false)},
               {"is32", std::string(40, '\x11')}}),
         kLetters, 3, 2},
        {"ICNS: PNG element larger than a JPEG 2000 one",
         icns({{"ic07", jpeg2000({kBlue}, 1, 1, false, false)}, {"ic08", pngLetters}}), kLetters, 3,
         2},
    };
    for (const auto& c : cases) {
        expectPicture(decodeMemory(c.bytes), c.expected, c.width, c.height, 0, c.name);
        // The size query must agree with the decoder on which entry is chosen.
        int w = 0, h = 0;
        ASSERT_TRUE(IOSGetImageSizeWithMemory(c.bytes.data(), c.bytes.size(), w, h)) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
}

TEST(ImageFormats, MalformedIconDirectoriesAreRefused) {
    const std::string bitmap = iconBitmap(kLetters, 3, 2, 24);
    // With one entry the payload starts at 6 + 16 = 22. Within the file, the entry's size field is
    // at 6 + 8 and its offset field at 6 + 12; the patches below rely on this layout.
    const std::string good = icon({{3, 2, 24, bitmap}});
    // Returns a changed copy, so good stays valid for the next case.
    auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        std::string le;
        put32(le, value);
        bytes.replace(at, 4, le);
        return bytes;
    };
    std::string tooManyEntries = good;
    // Byte 4 is the low byte of the entry count. Nine entries need 6 + 9 * 16 = 150 bytes, and
    // this file has 94.
    tooManyEntries[4] = 9;
    std::string oddHeight = good;
    // Changes the stored height from 4 to 3, which cannot be split evenly into colour and mask
    // rows.
    oddHeight[22 + 8] = 3;
    std::string longTable = icon({{1, 1, 8, iconBitmap({kRed}, 1, 1, 24)}});
    longTable[22 + 14] = 8;                                // 8 bits per pixel
    // The colour count sits 32 bytes into the bitmap header; 8 bits can index at most 256 colours.
    longTable.replace(22 + 32, 4, "\x00\x02\x00\x00", 4);  // 512 colours
    const std::string png = palettePng(kLetters, 3, 2);
    // The size 0xFFFFFFF0 added to offset 22 wraps to 6 in 32 bits, so a sum taken at that width
    // would look valid. Truncated payloads are passed through icon, which records their shortened
    // size, so the directory stays consistent and the payload itself has to be rejected.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"entry offset past the end", patched(6 + 12, static_cast<uint32_t>(good.size() + 1))},
        {"entry size past the end", patched(6 + 8, static_cast<uint32_t>(bitmap.size() + 1))},
        {"entry size wrapping around", patched(6 + 8, 0xFFFFFFF0u)},
        {"entry of size 0", patched(6 + 8, 0)},
        {"entry inside the directory", patched(6 + 12, 6)},
        {"more entries than the file holds", tooManyEntries},
        {"no entries", std::string("\0\0\x01\0\0\0", 6) + std::string(20, '\0')},
        {"bitmap of odd stored height", oddHeight},
        {"bitmap colour table too long", longTable},
        {"bitmap header truncated", icon({{3, 2, 24, bitmap.substr(0, 30)}})},
        {"bitmap colours truncated", icon({{3, 2, 24, bitmap.substr(0, 50)}})},
        {"PNG payload truncated", icon({{3, 2, 32, png.substr(0, png.size() / 2)}})},
        {"ICNS element past the end",
         [&] {
             std::string bytes = icns({{"ic07", png}});
             // After the 8-byte file header come four type bytes and a big-endian length, whose
             // low byte is therefore at 8 + 7.
             bytes[8 + 7] = static_cast<char>(bytes[8 + 7] + 1);
             return bytes;
         }()},
        {"ICNS total past the end", icns({{"ic07", png}}).substr(0, 30)},
        {"ICNS element shorter than its header",
         [&] {
             std::string bytes = icns({{"ic07", png}});
             // A length of 4 is less than the 8 bytes of type and length it must cover; stepping
             // by it would land inside the same element.
             bytes.replace(12, 4, std::string("\0\0\0\x04", 4));
             return bytes;
         }()},
        {"ICNS without PNG or JPEG 2000", icns({{"is32", std::string(64, '\x22')}})},
    };
    TolvaneTest::CodecScratch scratch;
    for (const auto& c : cases) {
        // Fresh values for each case keep one case's write from being blamed on the next.
        int w = kUntouched, h = kUntouched;
        EXPECT_EQ(IOSGetImageDataWithMemory(c.bytes.data(), c.bytes.size(), w, h), nullptr)
            << c.name;
        EXPECT_EQ(w, kUntouched) << c.name;
        EXPECT_EQ(h, kUntouched) << c.name;
        scratch.write("bad.ico", c.bytes);
        EXPECT_EQ(decodePath(scratch.path("bad.ico")).ok, false) << c.name;
    }
}

}  // namespace
