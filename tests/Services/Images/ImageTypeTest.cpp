/*
 * Checks how picture types are recognised from leading bytes and how the three sets of type
 * numbers map to each other. A signature sniffer gives the first number, the platform functions
 * turn it into a second and refine it by HEIF brand, and the image loader converts that into the
 * engine's own. Table tests cover each step separately, and the last test runs the chain on real
 * files and memory. Inputs too short for a step must come back as unknown or none.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "support/CodecScratch.h"
#include "support/ImageSamples.h"

namespace {

using namespace Tolvane::Core;

// A literal with its embedded zero bytes.
template <size_t N>
std::string lit(const char (&text)[N]) {
    // N counts the terminating zero that the compiler adds, so one byte is dropped: a literal of
    // four written bytes has N = 5.
    return std::string(text, N - 1);
}

// Fills up with zeros to the given length; a start longer than that would be cut.
std::string padded(const std::string& start, size_t length = 16) {
    std::string bytes = start;
    bytes.resize(length, '\0');
    return bytes;
}

struct SniffCase {
    const char* name;
    std::string start;
    int sniffed;
};

TEST(ImageType, SniffsEverySignatureFromSixteenBytesOn) {
    // Near misses stand beside the real signatures: a JP2 box without its carriage return, a PNG
    // with only its first word right and a RIFF file that holds sound must all stay unknown.
    const SniffCase cases[] = {
        {"JPEG", "\xFF\xD8\xFF\xE0", kSniffedJPEG},
        {"JPEG 2000 codestream", "\xFF\x4F\xFF\x51", kSniffedJPEG2000},
        {"JPEG 2000 file", lit("\0\0\0\x0CjP  \x0D\x0A\x87\x0A"), kSniffedJPEG2000},
        {"JP2 box without CR", lit("\0\0\0\x0CjP  \x0A"), kSniffedUnknown},
        {"TIFF little-endian", lit("II*\0"), kSniffedTIFF},
        {"TIFF big-endian", lit("MM\0*"), kSniffedTIFF},
        {"BMP BM", "BM", kSniffedBMP},
        {"BMP BA", "BA", kSniffedBMP},
        {"BMP CI", "CI", kSniffedBMP},
        {"BMP CP", "CP", kSniffedBMP},
        {"BMP IC", "IC", kSniffedBMP},
        {"BMP PI", "PI", kSniffedBMP},
        {"ICO", lit("\0\0\x01\0"), kSniffedICO},
        {"CUR", lit("\0\0\x02\0"), kSniffedICO},
        {"zeros", std::string(4, '\0'), kSniffedUnknown},
        {"ICNS", "icns", kSniffedICNS},
        {"GIF", "GIF89a", kSniffedGIF},
        {"PNG", "\x89PNG\r\n\x1a\n", kSniffedPNG},
        {"PNG first word only", "\x89PNGxxxx", kSniffedUnknown},
        {"WebP", lit("RIFF\x10\0\0\0WEBPVP8L"), kSniffedWebP},
        {"RIFF WAVE", lit("RIFF\x10\0\0\0WAVEfmt "), kSniffedUnknown},
        {"MP4",
         lit("\0\0\0\x18"
             "ftypmp42"),
         kSniffedUnknown},
        {"text", "hello, world!!!!", kSniffedUnknown},
    };
    for (const SniffCase& c : cases) {
        const std::string full = padded(c.start);
        EXPECT_EQ(TLImageDetectType(full.data(), full.size()), c.sniffed) << c.name;
        // The bytes are the same and only the stated length drops to 15, so this proves that the
        // minimum length applies even to signatures as short as two bytes.
        EXPECT_EQ(TLImageDetectType(full.data(), 15), kSniffedUnknown) << c.name << " in 15 bytes";
    }
    EXPECT_EQ(TLImageDetectType(nullptr, 64), kSniffedUnknown);
}

// The platform type is read from the bytes, and the engine type is what the loader makes of that
// platform type.
struct BrandCase {
    const char* brand;
    int platformType;
    int engineType;
};

TEST(ImageType, HeifBrandsRefineTheTypeFromTwelveBytesOn) {
    const BrandCase cases[] = {
        {"ftypheic", kPlatformImageOther, kImageTypeOther},
        {"ftypheix", kPlatformImageOther, kImageTypeOther},
        {"ftyphevc", kPlatformImageOther, kImageTypeOther},
        {"ftyphevx", kPlatformImageOther, kImageTypeOther},
        {"ftypmif1", kPlatformImageHEIF, kImageTypeHEIF},
        {"ftypmsf1", kPlatformImageHEIF, kImageTypeHEIF},
        {"ftypavif", kPlatformImageNone, kImageTypeNone},
    };
    for (const BrandCase& c : cases) {
        // Four size bytes, ftyp and the four-letter brand fill bytes 0 to 11, which is why 12
        // bytes are enough and 11 are not. Padding to 32 also tests a longer input.
        const std::string bytes = padded(std::string("\0\0\0\x18", 4) + c.brand, 32);
        EXPECT_EQ(IOSTypeForImgData(bytes.data(), bytes.size()), c.platformType) << c.brand;
        EXPECT_EQ(ImageLoader::imageTypeForPlatformType(c.platformType), c.engineType) << c.brand;
        EXPECT_EQ(IOSTypeForImgData(bytes.data(), 12), c.platformType) << c.brand << " in 12 bytes";
        EXPECT_EQ(IOSTypeForImgData(bytes.data(), 11), kPlatformImageNone)
            << c.brand << " in 11 bytes";
    }
}

TEST(ImageType, MapsSniffedToPlatformToEngineTypes) {
    // sniffed 0..11 -> platform type
    const int platform[] = {0, 1, 2, 8, 4, 8, 8, 3, 5, 6, 7, 8};
    for (int sniffed = 0; sniffed <= kSniffedHEIC; ++sniffed) {
        EXPECT_EQ(PlatformImageTypeForSniffed(sniffed), platform[sniffed]) << sniffed;
    }
    // platform 0..8 -> engine type: GIF and BMP trade places
    const int engine[] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    for (int type = 0; type <= kPlatformImageOther; ++type) {
        EXPECT_EQ(ImageLoader::imageTypeForPlatformType(type), engine[type]) << type;
    }
    // Values outside the table are still mapped: above the range gives other, and below it gives
    // none.
    EXPECT_EQ(ImageLoader::imageTypeForPlatformType(9), kImageTypeOther);
    EXPECT_EQ(ImageLoader::imageTypeForPlatformType(-1), kImageTypeNone);
}

TEST(ImageType, TypeOfFilesAndMemory) {
    using namespace ImageSamples;
    TolvaneTest::CodecScratch scratch;
    const Picture one = {{1, 2, 3, 255}};
    scratch.write("a.gif",
                  gif(1, 1, {{1, 2, 3, 255}, {0, 0, 0, 255}}, {0, 0, 1, 1, {0}, false}, -1));
    scratch.write("a.bmp", bmp24(one, 1, 1));
    scratch.write("a.png", palettePng(one, 1, 1));
    // The signature is complete, but at 8 bytes the file is under the 16 that sniffing needs, so
    // its type is none.
    scratch.write("short.png", "\x89PNG\r\n\x1a\n");
    ImageLoader* loader = ImageLoader::instance();
    EXPECT_EQ(IOSGetImageTypeWithPath(scratch.path("a.gif")), kPlatformImageGIF);
    // GIF and BMP are checked at both levels because their numbers differ between the platform and
    // the engine; returning the platform number unchanged would mix them up.
    EXPECT_EQ(loader->getImageType(scratch.path("a.gif")), kImageTypeGIF);
    EXPECT_EQ(IOSGetImageTypeWithPath(scratch.path("a.bmp")), kPlatformImageBMP);
    EXPECT_EQ(loader->getImageType(scratch.path("a.bmp")), kImageTypeBMP);
    EXPECT_EQ(loader->getImageType(scratch.path("a.png")), kImageTypePNG);
    EXPECT_EQ(loader->getImageType(scratch.path("short.png")), kImageTypeNone);
    EXPECT_EQ(loader->getImageType(scratch.path("missing.png")), kImageTypeNone);
    // A folder exists but is not a picture, so it must give none just as a missing file does.
    EXPECT_EQ(loader->getImageType(scratch.folder()), kImageTypeNone);
    const std::string png = palettePng(one, 1, 1);
    EXPECT_EQ(IOSGetImageTypeWithMemory(png.data(), png.size()), kPlatformImagePNG);
    EXPECT_EQ(IOSGetImageTypeWithMemory(nullptr, 100), kPlatformImageNone);
}

}  // namespace
