/*
 * Checks that cut, damaged, missing and oversized pictures are refused with a null result and
 * without a change to the caller's size variables. One test proves that generated pictures decode
 * and then cuts them short, one feeds file signatures followed by filler, and one checks the size
 * limit and then headers that claim huge pictures. They share a helper that sends the same bytes
 * through the file and memory routes of both the platform functions and the image loader. Test
 * files live in a scratch folder that each test creates for itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "support/CodecScratch.h"
#include "support/ImageSamples.h"
#include "support/ImageTestSupport.h"

namespace {

using namespace Tolvane::Core;
using namespace ImageTest;
using namespace ImageSamples;

// The seed is fixed and the unsigned arithmetic wraps, so every run gives the same pixels. Colours
// come from the upper three bytes of the state, and alpha stays 255, which lets formats without
// alpha share the picture.
Picture noise(int count) {
    Picture picture;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        picture.push_back({static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                           static_cast<uint8_t>(seed >> 8), 255});
    }
    return picture;
}

struct Sample {
    std::string name;
    std::string bytes;
};

// The PNG sample takes a detour through a scratch file because IOSSaveImage writes to a path; the
// other samples are built in memory.
std::vector<Sample> wholeSamples(const TolvaneTest::CodecScratch& scratch) {
    const Picture picture = noise(32 * 32);
    std::vector<uint8_t> indices;
    // Masking with 3 gives indices 0 to 3, which match the four palette entries passed to the GIF
    // below. A red value of 201 becomes index 1.
    for (const Rgba& p : picture) indices.push_back(p.r & 3);
    IOSSaveImage(reinterpret_cast<const uint8_t*>(picture.data()), 32, 32, scratch.path("n.png"),
                 128);
    std::vector<Sample> samples = {
        {"JPEG", jpeg(picture, 32, 32, 6)},
        {"PNG", scratch.read("n.png")},
        {"WebP", webpLossless(picture, 32, 32)},
        {"animated WebP", animatedWebP(32, 32, {{0, 0, 32, 32, picture}})},
        {"GIF", gif(32, 32, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {0, 0, 0, 255}},
                    {0, 0, 32, 32, indices, false}, -1)},
        {"BMP", bmp24(picture, 32, 32)},
        {"TIFF", tiff(picture, 32, 32, false)},
        {"JPEG 2000", jpeg2000(picture, 32, 32, false, false)},
        {"JPEG 2000 codestream", jpeg2000(picture, 32, 32, false, true)},
    };
    // An empty string here leaves HEIC out of the list, and the other formats are still tested.
    const std::string heic = ImageSamples::heic(picture, 32, 32);
    if (!heic.empty()) samples.push_back({"HEIC", heic});
    return samples;
}

// Every way to decode the bytes fails, leaves the sizes alone and does not crash.
void expectDecodingFails(const TolvaneTest::CodecScratch& scratch, const std::string& bytes,
                         const std::string& label) {
    // Each call overwrites the same scratch file, so the path checks below read exactly the bytes
    // that the memory checks get.
    scratch.write("bad", bytes);
    int w = kUntouched, h = kUntouched;
    EXPECT_EQ(IOSGetImageDataWithPath(scratch.path("bad"), w, h), nullptr) << label;
    EXPECT_EQ(IOSGetImageDataWithMemory(bytes.data(), bytes.size(), w, h), nullptr) << label;
    ColorFormat format = ColorFormatNone;
    bool flipped = true;
    ImageLoader* loader = ImageLoader::instance();
    EXPECT_EQ(loader->load(scratch.path("bad"), w, h, format, flipped, false), nullptr) << label;
    EXPECT_EQ(loader->load(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int32_t>(bytes.size()), w, h, format, flipped),
              nullptr)
        << label;
    EXPECT_EQ(w, kUntouched) << label;
    EXPECT_EQ(h, kUntouched) << label;
}

TEST(ImageFailure, TruncatedFilesOfEveryFormatFailCleanly) {
    TolvaneTest::CodecScratch scratch;
    for (const Sample& sample : wholeSamples(scratch)) {
        // The whole file decodes, so each cut is what makes it fail.
        int w = kUntouched, h = kUntouched;
        Decoded whole =
            adopt(IOSGetImageDataWithMemory(sample.bytes.data(), sample.bytes.size(), w, h), w, h);
        ASSERT_TRUE(whole.ok) << sample.name;
        // A 1000-byte sample is cut to 600, 40 and 20 bytes. Samples must be longer than 40 bytes,
        // because substr would otherwise return the whole, decodable file.
        for (size_t keep : {sample.bytes.size() * 6 / 10, size_t{40}, size_t{20}}) {
            expectDecodingFails(scratch, sample.bytes.substr(0, keep),
                                sample.name + " cut to " + std::to_string(keep) + " bytes");
        }
    }
}

TEST(ImageFailure, DamagedMissingAndUndecodableInputsFailCleanly) {
    TolvaneTest::CodecScratch scratch;
    const std::string garbage(64, '\xAB');
    // Strings with embedded zeros carry an explicit length, since a plain literal would end at its
    // first zero. The HEIF literal is split after \x18 because the f of ftyp is a hex digit and
    // would join the escape.
    const std::vector<Sample> samples = {
        {"empty", ""},
        {"JPEG start", "\xFF\xD8\xFF\xE0" + garbage},
        {"PNG signature", "\x89PNG\r\n\x1a\n" + garbage},
        {"GIF signature", "GIF89a" + garbage},
        {"WebP container", std::string("RIFF\x40\0\0\0WEBP", 12) + garbage},
        {"BMP start", "BM" + garbage},
        {"OS/2 bitmap array", "BA" + garbage},
        {"HEIF brand", std::string("\0\0\0\x18"
                                   "ftypmif1",
                                   12) +
                           garbage},
        {"TIFF", std::string("II*\0", 4) + garbage},
        {"ICO", std::string("\0\0\x01\0", 4) + garbage},
        {"ICNS", "icns" + garbage},
        {"JPEG 2000", "\xFF\x4F\xFF\x51" + garbage},
        {"text", "this is not an image at all, only words and more words"},
    };
    for (const Sample& sample : samples) expectDecodingFails(scratch, sample.bytes, sample.name);

    // These calls share w and h, so the check after them notices a write by any of them to w.
    int w = kUntouched, h = kUntouched;
    EXPECT_EQ(IOSGetImageDataWithPath(scratch.path("missing.png"), w, h), nullptr);
    EXPECT_EQ(IOSGetImageDataWithPath(scratch.folder(), w, h), nullptr);
    EXPECT_FALSE(IOSGetImageSizeWithPath(scratch.path("missing.png"), w, h));
    EXPECT_EQ(IOSGetImageDataWithMemory(nullptr, 10, w, h), nullptr);
    EXPECT_EQ(w, kUntouched);
}

TEST(ImageFailure, AbsurdDimensionsAreRefusedBeforeAllocating) {
    // The table tests both sides of each limit: 8192 x 8192, or 67,108,864 pixels, passes, and one
    // more column is refused. Zero and negative sides are refused too.
    const struct {
        int64_t width, height;
        bool allowed;
    } limits[] = {
        {1, 1, true},       {kMaxImageDimension, 1, true}, {kMaxImageDimension + 1, 1, false},
        {8192, 8192, true}, {8193, 8192, false},           {0, 5, false},
        {5, -1, false},
    };
    for (const auto& c : limits) {
        EXPECT_EQ(ImageSizeAllowed(c.width, c.height, "test"), c.allowed)
            << c.width << "x" << c.height;
    }

    TolvaneTest::CodecScratch scratch;
    // Headers that claim huge pictures: a JPEG whose frame header is patched to 60000 x 60000,
    // a bitmap 100000 pixels wide, a GIF screen of 65535 x 65535 and a PNG of 30000 x 30000.
    std::string bigJpeg = jpeg(noise(4), 2, 2, 0);
    // FF C0 starts the baseline frame header. Two length bytes and one precision byte follow the
    // marker, so height and width begin at offset 5; EA 60 is 60000.
    const size_t sof = bigJpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    bigJpeg.replace(sof + 5, 4, "\xEA\x60\xEA\x60");
    std::string wideBmp = bmp24(noise(4), 2, 2);
    // The width follows the 14-byte file header and the 4-byte info header size, hence offset 18.
    // A0 86 01 00 is 100000 with the low byte first, and the explicit length keeps the final zero.
    wideBmp.replace(18, 4, std::string("\xA0\x86\x01\x00", 4));
    std::string hugeGif = gif(1, 1, {{1, 2, 3, 255}, {0, 0, 0, 255}}, {0, 0, 1, 1, {0}, false}, -1);
    // The screen width and height follow the six signature bytes, two bytes each.
    hugeGif.replace(6, 4, "\xFF\xFF\xFF\xFF");
    for (const std::string& bytes : {bigJpeg, wideBmp, hugeGif, pngHeaderOnly(30000, 30000)}) {
        expectDecodingFails(scratch, bytes, bytes.substr(0, 4));
    }
}

}  // namespace
