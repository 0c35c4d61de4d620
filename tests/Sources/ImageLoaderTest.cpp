/*
 * Checks the image loader from end to end: small pictures are written to a scratch directory or
 * held in memory, go through the loader's size, load and save calls, and are compared pixel by
 * pixel or by the error result. The installed codec and the matting function are global, so a test
 * that swaps one puts it back or clears it before it ends. Output variables start at marker
 * values, which shows whether a call wrote them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Render/Sources/ImageCodec.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "support/CodecScratch.h"
#include "support/ImageSamples.h"
#include "support/ImageTestSupport.h"

namespace {

using namespace Tolvane::Core;
using namespace ImageTest;
using namespace ImageSamples;

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

TEST(ImageLoader, OneInstanceForEveryThread) {
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed; the joins come before the first read.
    std::vector<ImageLoader*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = ImageLoader::instance(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (ImageLoader* loader : seen) EXPECT_EQ(loader, ImageLoader::instance());
}

TEST(ImageLoader, InfoReportsTheShownSizeAndFailsForNonImages) {
    TolvaneTest::CodecScratch scratch;
    // Six pixels stored as 3 x 2; with the quarter turn applied the file is shown as 2 x 3, while
    // the same bytes in memory report 3 x 2.
    const Picture stored = {kRed, kGreen, kBlue, kRed, kGreen, kBlue};
    const std::string turned = jpeg(stored, 3, 2, 6);  // declares a quarter turn
    scratch.write("turned.jpg", turned);
    scratch.write("broken.png", "\x89PNG\r\n\x1a\n" + std::string(40, 'x'));
    scratch.write("words.txt", "not an image, only a few words of text");
    ImageLoader* loader = ImageLoader::instance();

    int w = kUntouched, h = kUntouched;
    ASSERT_TRUE(loader->getImageInfo(scratch.path("turned.jpg"), w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    ASSERT_TRUE(loader->getImageInfo(reinterpret_cast<const unsigned char*>(turned.data()),
                                     turned.size(), w, h));
    EXPECT_EQ(w, 3);  // memory images are decoded as stored, so their size is the stored one
    EXPECT_EQ(h, 2);

    // The successful calls above overwrote both values, so they are reset here; the five failing
    // calls that follow must all leave them alone.
    w = h = kUntouched;
    EXPECT_FALSE(loader->getImageInfo("", w, h));
    EXPECT_FALSE(loader->getImageInfo(scratch.path("words.txt"), w, h));
    EXPECT_FALSE(loader->getImageInfo(scratch.path("missing.jpg"), w, h));
    // A PNG signature with a broken header is an image type, but its size cannot be known.
    EXPECT_FALSE(loader->getImageInfo(scratch.path("broken.png"), w, h));
    // The length is not zero, so the failure comes from the null pointer and not from an empty
    // buffer.
    EXPECT_FALSE(loader->getImageInfo(nullptr, 100, w, h));
    EXPECT_EQ(w, kUntouched);
    EXPECT_EQ(h, kUntouched);
}

// A stand-in segmentation pass: records its arguments and writes alpha 7 everywhere.
struct MattingCall {
    // The defaults differ from what the test expects to be recorded: a stride of 0 can only come
    // from a real call, since it starts at -1.
    int calls = 0, width = 0, height = 0, orientation = 0, pixelFormat = 0, stride = -1;
} gMatting;

bool fakeMatting(unsigned char* pixels, int width, int height, int orientation, int pixelFormat,
                 int stride) {
    // The old count is read before the whole record is replaced, so it keeps growing while the
    // other fields hold the latest call only.
    gMatting = {gMatting.calls + 1, width, height, orientation, pixelFormat, stride};
    for (int i = 0; i < width * height; ++i) pixels[i * 4 + 3] = 7;
    return true;
}

TEST(ImageLoader, LoadsFilesAndMemoryWithOptionalMatting) {
    TolvaneTest::CodecScratch scratch;
    const Picture picture = {kRed, {0, 255, 0, 128}};
    ImageLoader* loader = ImageLoader::instance();
    // The 8 is the size of one row, 2 pixels of 4 bytes; the second call passes 0 there and is
    // refused.
    ASSERT_TRUE(loader->saveToImage(reinterpret_cast<const unsigned char*>(picture.data()), 2, 1, 8,
                                    scratch.path("p.png"), true));
    EXPECT_FALSE(loader->saveToImage(reinterpret_cast<const unsigned char*>(picture.data()), 2, 1,
                                     0, scratch.path("q.png"), false));

    int w = kUntouched, h = kUntouched;
    ColorFormat format = ColorFormatNone;
    // Starts as true so that the false expected below proves the loader set it.
    bool flipped = true;
    unsigned char* pixels = loader->load(scratch.path("p.png"), w, h, format, flipped, false);
    EXPECT_EQ(format, ColorFormatRGBA);
    EXPECT_FALSE(flipped);
    expectPicture(adopt(pixels, w, h), picture, 2, 1, 0, "file");

    const std::string bytes = scratch.read("p.png");
    pixels = loader->load(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int32_t>(bytes.size()), w, h, format, flipped);
    expectPicture(adopt(pixels, w, h), picture, 2, 1, 0, "memory");
    // The length is signed here, and a negative one gives null.
    EXPECT_EQ(loader->load(reinterpret_cast<const unsigned char*>(bytes.data()), -1, w, h, format,
                           flipped),
              nullptr);
    EXPECT_EQ(loader->load("", w, h, format, flipped, false), nullptr);

    // Without a segmentation pass, matting leaves the decoded pixels as they are.
    setPortraitMattingFunction(nullptr);
    pixels = loader->load(scratch.path("p.png"), w, h, format, flipped, true);
    expectPicture(adopt(pixels, w, h), picture, 2, 1, 0, "no matting available");
    // With one, it runs on the upright B, G, R, A pixels with packed rows.
    setPortraitMattingFunction(fakeMatting);
    pixels = loader->load(scratch.path("p.png"), w, h, format, flipped, true);
    // Red is still red, so the channels are back in R, G, B, A order after the pass; the green
    // pixel's alpha went from 128 to 7.
    expectPicture(adopt(pixels, w, h), {{255, 0, 0, 7}, {0, 255, 0, 7}}, 2, 1, 0, "matted");
    EXPECT_EQ(gMatting.calls, 1);
    EXPECT_EQ(gMatting.width, 2);
    EXPECT_EQ(gMatting.height, 1);
    EXPECT_EQ(gMatting.orientation, 1);
    EXPECT_EQ(gMatting.pixelFormat, 1);
    EXPECT_EQ(gMatting.stride, 0);
    pixels = loader->load(scratch.path("p.png"), w, h, format, flipped, false);
    adopt(pixels, w, h);
    EXPECT_EQ(gMatting.calls, 1);  // only when asked
    setPortraitMattingFunction(nullptr);
}

// Without an installed codec every call fails cleanly, with one log line.
TEST(ImageLoader, WithoutACodecEveryCallFails) {
    TolvaneTest::CodecScratch scratch;
    const std::string png = palettePng({kRed, kGreen}, 2, 1);
    scratch.write("two.png", png);
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
    ImageLoader* loader = ImageLoader::instance();
    // The previous codec is returned and must be reinstalled. Until that happens only EXPECT
    // checks are used, because a failing ASSERT would leave the test early, with no codec for
    // later tests and stdout still captured.
    ImageCodec* installed = setImageCodec(nullptr);
    ASSERT_NE(installed, nullptr);

    testing::internal::CaptureStdout();
    int w = kUntouched, h = kUntouched;
    ColorFormat format = ColorFormatNone;
    bool flipped = true;
    EXPECT_EQ(loader->getImageType(scratch.path("two.png")), kImageTypeNone);
    EXPECT_FALSE(loader->getImageInfo(scratch.path("two.png"), w, h));
    EXPECT_FALSE(loader->getImageInfo(bytes, png.size(), w, h));
    EXPECT_EQ(loader->load(scratch.path("two.png"), w, h, format, flipped, false), nullptr);
    EXPECT_EQ(loader->load(bytes, static_cast<int32_t>(png.size()), w, h, format, flipped),
              nullptr);
    const unsigned char pixels[4] = {1, 2, 3, 4};
    EXPECT_FALSE(loader->saveToImage(pixels, 1, 1, 4, scratch.path("out.png"), false));
    const std::string log = testing::internal::GetCapturedStdout();
    setImageCodec(installed);

    EXPECT_EQ(w, kUntouched);
    EXPECT_EQ(h, kUntouched);
    EXPECT_FALSE(scratch.exists("out.png"));
    EXPECT_NE(log.find("no image codec is installed"), std::string::npos) << log;
    // First and last match at the same position means one message for all six calls. Both searches
    // would also agree if the text were absent, which the line before rules out.
    EXPECT_EQ(log.find("no image codec is installed"), log.rfind("no image codec is installed"));
    // The same file is recognised again, so the failures above came from the absent codec and not
    // from the picture.
    EXPECT_EQ(loader->getImageType(scratch.path("two.png")), kImageTypePNG);
}

}  // namespace
