/*
 * Decodes small JPEG, PNG, WebP, GIF, BMP and HEIC images built in memory and compares them pixel
 * by pixel with pictures written out by hand. Expected pictures are in RGBA order while the
 * decoders return BGRA blocks; adopt wraps such a block with its size as a Decoded, which
 * expectPicture compares. The number before expectPicture's label is the difference allowed: 0
 * where the result must be exact, more for lossy coding or rounding. Decoding by path turns a JPEG
 * upright by its Exif orientation, decoding from memory does not, and the size functions must
 * agree with the decoder of their own kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "RenderPlatforms/Linux/Services/Images/ExifOrientation.h"
#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "RenderPlatforms/Linux/Services/Images/ImageIOSRead.h"
#include "support/CodecScratch.h"
#include "support/ImageSamples.h"
#include "support/ImageTestSupport.h"

namespace {

using namespace Tolvane::Core;
using namespace ImageTest;
using namespace ImageSamples;

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255};
// What a fully transparent pixel is expected to decode to, whatever colour was stored under it.
const Rgba kClear{0, 0, 0, 0};

// The asymmetric 3 x 2 picture, stored as
//   a b c
//   d e f
const std::map<char, Rgba> kLetters = {{'a', kRed},   {'b', kGreen}, {'c', kBlue},
                                       {'d', kWhite}, {'e', kBlack}, {'f', kYellow}};

// Turns letters, read row by row, into pixels. A letter that kLetters lacks makes at() throw, so a
// typing error in a case cannot pass as a colour.
Picture lettersPicture(const std::string& letters) {
    Picture picture;
    for (char letter : letters) picture.push_back(kLetters.at(letter));
    return picture;
}

// Width and height start from kUntouched rather than 0, so a size the decoder never wrote can be
// told from one it did.
Decoded decodePath(const std::string& path) {
    int w = kUntouched, h = kUntouched;
    uint8_t* pixels = IOSGetImageDataWithPath(path, w, h);
    return adopt(pixels, w, h);
}

Decoded decodeMemory(const std::string& bytes) {
    int w = kUntouched, h = kUntouched;
    uint8_t* pixels = IOSGetImageDataWithMemory(bytes.data(), bytes.size(), w, h);
    return adopt(pixels, w, h);
}

struct OrientationCase {
    int exif;
    bool bigEndian;
    int width, height;    // upright size
    const char* upright;  // letters row by row
};

// Each case stores the same 3 x 2 picture and changes only the Exif tag. For orientation 6 the
// rows abc, def turn clockwise: the left column read from the bottom, d a, becomes the top row,
// then e b and f c, giving "daebfc" at 2 x 3.
TEST(ImageDecode, JpegFileIsTurnedUprightByItsExifOrientation) {
    const OrientationCase cases[] = {
        {0, false, 3, 2, "abcdef"},                              // no Exif segment
        {1, false, 3, 2, "abcdef"}, {3, false, 3, 2, "fedcba"},  // half turn
        {6, false, 2, 3, "daebfc"},  // quarter turn clockwise: the left column becomes the top row
        {6, true, 2, 3, "daebfc"},  {8, false, 2, 3, "cfbead"},  // quarter turn counter-clockwise
    };
    TolvaneTest::CodecScratch scratch;
    const Picture stored = lettersPicture("abcdef");
    for (const OrientationCase& c : cases) {
        const std::string label =
            "orientation " + std::to_string(c.exif) + (c.bigEndian ? " MM" : "");
        const std::string bytes = jpeg(stored, 3, 2, c.exif, c.bigEndian);
        // The path functions read from disk, so the same bytes go through a file; each case
        // overwrites the one before.
        scratch.write("o.jpg", bytes);
        expectPicture(decodePath(scratch.path("o.jpg")), lettersPicture(c.upright), c.width,
                      c.height, 16, label + " from file");
        // Memory images decode as stored, and report the stored size to match.
        expectPicture(decodeMemory(bytes), stored, 3, 2, 16, label + " from memory");
        int w = 0, h = 0;
        // The size must be the one the matching decoder reports: for orientation 6 that is 2 x 3
        // by path but 3 x 2 from memory. A caller that laid out a buffer from the other one would
        // mix up rows and columns.
        ASSERT_TRUE(IOSGetImageSizeWithPath(scratch.path("o.jpg"), w, h)) << label;
        EXPECT_EQ(w, c.width) << label;
        EXPECT_EQ(h, c.height) << label;
        ASSERT_TRUE(IOSGetImageSizeWithMemory(bytes.data(), bytes.size(), w, h)) << label;
        EXPECT_EQ(w, 3) << label;
        EXPECT_EQ(h, 2) << label;
    }
}

// Covers all eight orientations, including the mirrored ones the JPEG cases leave out. The four
// left and right ones swap width and height: left mirrored, for instance, reads the columns of
// abc, def from the top, a d, b e, c f, which gives "adbecf".
TEST(ImageDecode, EveryOrientationOfTheFixIsUndoneByHand) {
    // Stored 3 x 2 "abcdef"; the upright picture for each platform orientation.
    const struct {
        ImageOrientation orientation;
        int width, height;
        const char* upright;
    } cases[] = {
        {kOrientationUp, 3, 2, "abcdef"},
        {kOrientationUpMirrored, 3, 2, "cbafed"},
        {kOrientationDown, 3, 2, "fedcba"},
        {kOrientationDownMirrored, 3, 2, "defabc"},
        {kOrientationLeftMirrored, 2, 3, "adbecf"},
        {kOrientationRight, 2, 3, "daebfc"},
        {kOrientationRightMirrored, 2, 3, "fcebda"},
        {kOrientationLeft, 2, 3, "cfbead"},
    };
    for (const auto& c : cases) {
        PlatformImage image;
        image.width = 3;
        image.height = 2;
        image.orientation = c.orientation;
        image.pixels = AllocatePixels(3, 2, false);
        const Picture stored = lettersPicture("abcdef");
        for (size_t i = 0; i < stored.size(); ++i) {
            uint8_t* p = image.pixels.get() + i * 4;
            // The block is in B, G, R, A order, so red and blue change places on the way in. Alpha
            // can be a constant because each letter's colour is opaque.
            p[0] = stored[i].b, p[1] = stored[i].g, p[2] = stored[i].r, p[3] = 255;
        }
        auto upright = ImageIOSRead::fixOrientation(image);
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->orientation, kOrientationUp);
        // Released, not just read, because the image's own pointer would otherwise still own the
        // block that is handed to adopt.
        uint8_t* block = upright->pixels.release();
        expectPicture(adopt(block, upright->width, upright->height), lettersPicture(c.upright),
                      c.width, c.height, 0, "orientation " + std::to_string(c.orientation));
    }
}

// A malformed or out-of-range tag must give 1, upright, and never a read beyond the payload. The
// broken payloads are made from the good little-endian one, mostly by changing a single byte, so
// that each case reaches a different check.
TEST(ImageDecode, ExifOrientationReadsOnlyWellFormedTags) {
    // Replaces one byte and keeps the length, so the other offsets stay valid. The position must
    // lie inside the string.
    auto withByte = [](const std::string& s, size_t at, char value) {
        return s.substr(0, at) + value + s.substr(at + 1);
    };
    const std::string little = exifPayload(6, false), big = exifPayload(8, true);
    // Offsets count from the start of the payload: six bytes of "Exif" and two zeros, byte order
    // at 6, the magic 42 at 8, the IFD offset at 10, the entry count at 14, then the entry with
    // its tag at 16, type at 18 and value at 24. The walk case claims 0x40 entries and also
    // changes the tag, so the search finds no match and has to stop at the end of the data. A cut
    // at 22 ends before the value.
    const struct {
        const char* name;
        std::string payload;
        int expected;
    } cases[] = {
        {"little-endian", little, 6},
        {"big-endian", big, 8},
        {"value 9", exifPayload(9, false), 1},
        {"value 0", exifPayload(0, false), 1},
        {"not Exif", withByte(little, 0, 'X'), 1},
        {"bad byte order", withByte(little, 6, 'X'), 1},
        {"bad magic", withByte(little, 8, 43), 1},
        {"type LONG", withByte(little, 18, 4), 1},
        {"IFD past the end", withByte(little, 10, 0x70), 1},
        {"walk runs past the end", withByte(withByte(little, 14, 0x40), 16, 0x13), 1},
        {"cut in the entry", little.substr(0, 22), 1},
        {"header only", little.substr(0, 6), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExifOrientation::fromApp1(reinterpret_cast<const uint8_t*>(c.payload.data()),
                                            c.payload.size()),
                  c.expected)
            << c.name;
    }
}

TEST(ImageDecode, JpegColourModelsComeOutAsBgra) {
    // Grey 0, 128, 255 in a row.
    expectPicture(decodeMemory(jpegGrey({0, 128, 255}, 3, 1)),
                  {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}, 3, 1, 2, "grey");
    // Adobe CMYK stores inverted inks: (255, 0, 0, 255) is full magenta and yellow = red;
    // (255, 255, 255, 0) is full black; all 255 is paper white.
    const std::vector<uint8_t> inks = {255, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255};
    // Four ink bytes make a pixel, so the twelve give three pixels in a row.
    expectPicture(decodeMemory(jpegCmyk(inks, 3, 1)), {kRed, kBlack, kWhite}, 3, 1, 8, "CMYK");
}

TEST(ImageDecode, PngPaletteWithTransparencyGivesStraightBgra) {
    // Half-transparent red keeps its full red; a fully transparent pixel carries no colour.
    const Picture picture = {{255, 0, 0, 128}, {0, 255, 0, 255}, {0, 0, 255, 0}, {10, 20, 30, 200}};
    const std::string png = palettePng(picture, 2, 2);
    expectPicture(decodeMemory(png), {{255, 0, 0, 128}, kGreen, kClear, {10, 20, 30, 200}}, 2, 2, 0,
                  "palette PNG");
    // Reads the bytes themselves, without the comparison helper: the first pixel, red at alpha
    // 128, must hold 255 at index 2. A premultiplied result would hold about 128 there.
    const Decoded raw = decodeMemory(png);
    EXPECT_EQ(raw.bgra[0], 0);  // B, G, R, A in memory
    EXPECT_EQ(raw.bgra[2], 255);
    EXPECT_EQ(raw.bgra[3], 128);
}

TEST(ImageDecode, PngSavedAndLoadedBackIsExact) {
    TolvaneTest::CodecScratch scratch;
    // 3 x 2 RGBA with rows padded to 16 bytes; the padding must not leak into the picture.
    const Picture picture = {{255, 0, 0, 255},  {1, 2, 3, 4},   {0, 0, 0, 0},
                             {9, 99, 199, 128}, {0, 255, 0, 1}, {250, 251, 252, 253}};
    // A row is 3 x 4 = 12 bytes of pixels and 4 of padding. The 0xEE filling would show up as
    // wrong pixels if the stride were ignored.
    std::vector<uint8_t> rows(16 * 2, 0xEE);
    for (int y = 0; y < 2; ++y) {
        // Copies three pixels at once, which relies on Rgba being four bytes in the order r, g, b,
        // a. Row 1 goes from pixel 3 to byte 16.
        std::memcpy(&rows[static_cast<size_t>(y) * 16], &picture[static_cast<size_t>(y) * 3], 12);
    }
    const std::string path = scratch.path("saved.png");
    // The target exists beforehand, so the save has to replace a file and not merely create one.
    scratch.write("saved.png", "old contents");
    ASSERT_TRUE(IOSSaveImage(rows.data(), 3, 2, path, 16));
    EXPECT_EQ(scratch.listing(), "saved.png");  // replaced in place, no temporary left
    expectPicture(decodePath(path), picture, 3, 2, 0, "round trip");

    // Refused: rows too short for RGBA, no pixels, a folder that does not exist.
    EXPECT_FALSE(IOSSaveImage(rows.data(), 3, 2, scratch.path("short.png"), 11));
    EXPECT_FALSE(IOSSaveImage(nullptr, 3, 2, scratch.path("null.png"), 12));
    EXPECT_FALSE(IOSSaveImage(rows.data(), 0, 2, scratch.path("empty.png"), 12));
    EXPECT_FALSE(IOSSaveImage(rows.data(), 3, 2, scratch.path("no/such/folder.png"), 16));
    // None of the refused saves may leave a file behind, not even an empty or partial one.
    EXPECT_EQ(scratch.listing(), "saved.png");
}

TEST(ImageDecode, WebPStaysPremultipliedOnlyWhenAskedDirectly) {
    const Picture picture = {{255, 0, 0, 128}, kBlue};
    const std::string webp = webpLossless(picture, 2, 1);
    // Through the image functions alpha is straight, as for every other format.
    expectPicture(decodeMemory(webp), picture, 2, 1, 0, "WebP straight");
    // The WebP method itself gives libwebp's premultiplied output: red 255 at alpha 128 is ~128.
    int w = 0, h = 0;
    // With default options this call skips the step back to straight alpha that the image
    // functions give: 255 x 128 / 255 is 128, with 1 allowed for rounding.
    uint8_t* premultiplied = ImageIOSRead::GetWebPDataWithData(
        reinterpret_cast<const uint8_t*>(webp.data()), webp.size(), {}, w, h);
    expectPicture(adopt(premultiplied, w, h), {{128, 0, 0, 128}, kBlue}, 2, 1, 1,
                  "WebP premultiplied");
    const ImageSize size = ImageIOSRead::GetWebPSizeWithData(
        reinterpret_cast<const uint8_t*>(webp.data()), webp.size(), {});
    EXPECT_EQ(size.width, 2);
    EXPECT_EQ(size.height, 1);
}

TEST(ImageDecode, AnimatedWebPGivesItsFirstFrameOnlyWhenAsked) {
    // 4 x 2 canvas: frame 1 is a red 2 x 2 square at x 2; frame 2 covers everything in blue.
    const std::string webp =
        animatedWebP(4, 2, {{2, 0, 2, 2, Picture(4, kRed)}, {0, 0, 4, 2, Picture(8, kBlue)}});
    const auto* data = reinterpret_cast<const uint8_t*>(webp.data());
    // The frame covers columns 2 and 3 of both rows; the rest of the canvas stays transparent.
    const Picture firstFrame = {kClear, kClear, kRed, kRed, kClear, kClear, kRed, kRed};

    int w = kUntouched, h = kUntouched;
    // Without decodeFirstFrameOnly an animation is refused with null, and the width keeps its
    // starting value.
    EXPECT_EQ(ImageIOSRead::GetWebPDataWithData(data, webp.size(), {}, w, h), nullptr);
    EXPECT_EQ(w, kUntouched);
    EXPECT_EQ(ImageIOSRead::decodedImageWithData(data, webp.size(), {}), nullptr);

    WebPDecodeOptions firstOnly;
    firstOnly.decodeFirstFrameOnly = true;
    firstOnly.decodeScaleFactor = 0.5;  // counts as 1
    uint8_t* pixels = ImageIOSRead::GetWebPDataWithData(data, webp.size(), firstOnly, w, h);
    expectPicture(adopt(pixels, w, h), firstFrame, 4, 2, 0, "first frame");
    auto image = ImageIOSRead::decodedImageWithData(data, webp.size(), firstOnly);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->scale, 1.0);
    // The transparent left half of the canvas is what makes this true.
    EXPECT_TRUE(ImageIOSRead::CGImageContainsAlpha(image.get()));
    // The image functions show an animated WebP by its first frame.
    expectPicture(decodeMemory(webp), firstFrame, 4, 2, 0, "first frame through the functions");
}

TEST(ImageDecode, ThumbnailSizeNeverEnlarges) {
    const struct {
        ImageSize size;
        bool keepAspect;
        ImageSize thumbnail, expected;
    } cases[] = {
        {{300, 200}, true, {0, 150}, {300, 200}},     // no thumbnail
        {{100, 50}, true, {200, 200}, {100, 50}},     // already fits
        {{300, 200}, false, {150, 150}, {150, 150}},  // squeezed
        {{300, 200}, true, {150, 150}, {150, 100}},   // width limits
        {{200, 300}, true, {150, 150}, {100, 150}},   // height limits
        {{301, 200}, true, {150, 150}, {150, 100}},   // 99.67 rounds up
    };
    for (const auto& c : cases) {
        // With the aspect kept, the tighter side sets the scale: 200 x 300 into 150 x 150 is
        // scaled by 150 / 300, giving 100 x 150.
        const ImageSize got = SDCalculateThumbnailSize(c.size, c.keepAspect, c.thumbnail);
        EXPECT_EQ(got.width, c.expected.width) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(got.height, c.expected.height) << c.size.width << "x" << c.size.height;
    }
    const std::string webp = webpLossless(Picture(8, kGreen), 4, 2);
    const auto* data = reinterpret_cast<const uint8_t*>(webp.data());
    WebPDecodeOptions options;
    options.decodeThumbnailPixelSize = {40, 40};
    int w = 0, h = 0;
    // Only the size matters here, so the block is freed at once, with free and not delete. A 40 x
    // 40 thumbnail is larger than the 4 x 2 picture, which therefore keeps its size.
    std::free(ImageIOSRead::GetWebPDataWithData(data, webp.size(), options, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // The default keeps the aspect: 4 x 2 into 2 x 2 is halved to 2 x 1, not squeezed to 2 x 2.
    options.decodeThumbnailPixelSize = {2, 2};
    uint8_t* scaled = ImageIOSRead::GetWebPDataWithData(data, webp.size(), options, w, h);
    expectPicture(adopt(scaled, w, h), Picture(2, kGreen), 2, 1, 0, "scaled WebP");
}

TEST(ImageDecode, GifFirstFrameLiesOnATransparentScreen) {
    // 3 x 2 screen; a 2 x 1 frame at (1, 1): red, then the transparent index.
    const std::string placed = gif(3, 2, {kRed, kGreen}, {1, 1, 2, 1, {0, 1}, false}, 1);
    expectPicture(decodeMemory(placed), {kClear, kClear, kClear, kClear, kRed, kClear}, 3, 2, 0,
                  "placed frame");
    // Interlaced rows arrive in the order 0, 4, 2, 1, 3 and must land where they belong.
    const std::vector<Rgba> colours = {kRed, kGreen, kBlue, kWhite, kYellow};
    const std::string interlaced = gif(1, 5, colours, {0, 0, 1, 5, {0, 1, 2, 3, 4}, true}, -1);
    expectPicture(decodeMemory(interlaced), colours, 1, 5, 0, "interlaced");
    int w = 0, h = 0;
    ASSERT_TRUE(IOSGetImageSizeWithMemory(placed.data(), placed.size(), w, h));
    // The size is that of the screen, not of the 2 x 1 frame, and so matches the decoded picture.
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

TEST(ImageDecode, BitmapsOf24And32Bits) {
    const Picture stored = lettersPicture("abcdef");
    // Three 24-bit pixels take 9 bytes, which BMP pads to 12, so a decoder that ignored the
    // padding would shift the second row.
    expectPicture(decodeMemory(bmp24(stored, 3, 2)), stored, 3, 2, 0, "24-bit, rows bottom first");
    const Picture withAlpha = {{255, 0, 0, 128}, {1, 2, 3, 255}, {9, 9, 9, 0}, {0, 0, 0, 255}};
    expectPicture(decodeMemory(bmp32WithAlpha(withAlpha, 2, 2)),
                  {{255, 0, 0, 128}, {1, 2, 3, 255}, kClear, kBlack}, 2, 2, 0, "32-bit masks");
}

TEST(ImageDecode, HeicFromLibheifsEncoder) {
    Picture picture;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) picture.push_back(x < 8 ? kRed : kBlue);
    }
    const std::string heic = ImageSamples::heic(picture, 16, 16);
    // Whether libheif can encode HEVC depends on its installed plugins, so an empty sample skips
    // the test instead of failing it.
    if (heic.empty()) GTEST_SKIP() << "libheif has no HEVC encoder here: HEIC decoding not tested";
    EXPECT_EQ(IOSTypeForImgData(heic.data(), heic.size()), kPlatformImageOther);  // "ftypheic"
    int w = 0, h = 0;
    ASSERT_TRUE(IOSGetImageSizeWithMemory(heic.data(), heic.size(), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    const Decoded decoded = decodeMemory(heic);
    ASSERT_TRUE(decoded.ok);
    // The offsets below assume rows of 16 pixels, so the test stops here if the decode failed or
    // gave another width.
    ASSERT_EQ(decoded.width, 16);
    // Lossy HEVC: check the middle of each half, away from the edge between them.
    Decoded centres;
    centres.ok = true;
    centres.width = 2;
    centres.height = 1;
    // Row 8, columns 3 and 12: pixels 131 and 140, four bytes each, so bytes 524 and 560.
    const size_t left = (8 * 16 + 3) * 4, right = (8 * 16 + 12) * 4;
    centres.bgra.assign(decoded.bgra.begin() + left, decoded.bgra.begin() + left + 4);
    centres.bgra.insert(centres.bgra.end(), decoded.bgra.begin() + right,
                        decoded.bgra.begin() + right + 4);
    expectPicture(centres, {kRed, kBlue}, 2, 1, 24, "HEIC");
}

}  // namespace
