// Standalone text images drawn through a temporary render tree on a worker thread, called from
// threads that hold no GL context. DejaVu Sans Mono at 100 pixels: a capital "I" has its stem
// 25 to 35 pixels right of the pen and rises 73 pixels (cap height 1493 / 2048 x 100 = 72.9).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Tree/Layers/TextImageDrawer.h"
#include "TextLayerTesting.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

using Image = TextBuilder::ImageDataS;

struct ImageDeleter {
    void operator()(Image* image) const { TextBuilder::ReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

Rgba8 pixelAt(const Image& image, int x, int y) {
    const uint8_t* p = image.pixels + static_cast<size_t>(y) * image.rowBytes + x * 4;
    return Rgba8{p[0], p[1], p[2], p[3]};
}

std::string description(const std::string& text, int size, const std::string& extra = "") {
    return R"({"type": 3, "default": ")" + text + R"(", "size": )" + std::to_string(size) +
           R"(, "fill": "#FFFFFF")" + extra + "}";
}

class TextImageDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMono = MonoFontFile();
        if (mMono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    }

    ImagePtr draw(const std::string& json, Vec2T<float>* offset = nullptr,
                  bool premultiplied = false) const {
        return ImagePtr(TextBuilder::DrawImage(json, mMono, offset, premultiplied));
    }

    std::string mMono;
};

}  // namespace

TEST_F(TextImageDrawerTest, OneNarrowCharacterGivesAtLeastAFontSizeSquare) {
    // "i" is about half as wide and three quarters as tall as the font size: the image is
    // widened to 40 x 40 all the same.
    ImagePtr image = draw(description("i", 40));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->valid);
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 40);
    EXPECT_EQ(image->rowBytes, 160);
    EXPECT_EQ(image->format, 2);
}

TEST_F(TextImageDrawerTest, AStrokeOfFourGrowsTheImageByTenEachWay) {
    // "Åj" is wider and taller than 40 pixels already, so the glyph boxes decide the size; a
    // stroke of 4 grows every box by 4 + 1 on each side, 2 x 5 = 10 pixels per axis, where no
    // stroke grows it by 1 on each side.
    ImagePtr plain = draw(description("\xC3\x85j", 40));
    ImagePtr stroked = draw(description("\xC3\x85j", 40, R"(, "stroke": "#FF0000", "width": 4)"));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(stroked);
    EXPECT_GT(plain->width, 40);
    EXPECT_GT(plain->height, 40);
    EXPECT_EQ(stroked->width, plain->width - 2 + 10);
    EXPECT_EQ(stroked->height, plain->height - 2 + 10);
}

TEST_F(TextImageDrawerTest, TheGlyphIsPaintedWhereTheOffsetPutsTheLayoutOrigin) {
    Vec2T<float> offset(0, 0);
    ImagePtr image = draw(description("I", 100), &offset);
    ASSERT_TRUE(image);
    // The offset is the image's top-left corner in layout space (no start given): the layout
    // origin (the pen on the baseline) lies at -offset in the image, rows top first.
    const int penX = static_cast<int>(std::lround(-offset.x));
    const int baseline = static_cast<int>(std::lround(-offset.y));
    ASSERT_GT(baseline, 73);
    ASSERT_LE(baseline, image->height);
    const Rgba8 white{255, 255, 255, 255};
    EXPECT_TRUE(PixelNear(pixelAt(*image, penX + 30, baseline - 36), white, 1));
    EXPECT_TRUE(PixelNear(pixelAt(*image, penX + 30, baseline - 70), white, 1));
    // The capital is 73 pixels tall (0.729 em): the row above its top, the image's first here, is
    // clear.
    const int aboveTop = baseline - 74;
    ASSERT_GE(aboveTop, 0);
    EXPECT_EQ(pixelAt(*image, penX + 30, aboveTop)[3], 0);
    EXPECT_EQ(pixelAt(*image, penX + 30, baseline - 1)[3], 255);
    EXPECT_EQ(pixelAt(*image, penX + 30, std::min(baseline + 2, image->height - 1))[3], 0);
    // Left of the stem and right of it the image is clear.
    EXPECT_EQ(pixelAt(*image, penX + 20, baseline - 36)[3], 0);
    EXPECT_EQ(pixelAt(*image, penX + 40, baseline - 36)[3], 0);
}

TEST_F(TextImageDrawerTest, PremultipliedImagesScaleEachChannelByAlpha) {
    // Orange, partly covered on the anti-aliased edges of a stroked letter.
    const std::string json =
        description("O", 60, R"(, "fill": "#FF8000", "stroke": "#FF8000", "width": 2)");
    ImagePtr straight = draw(json, nullptr, false);
    ImagePtr premultiplied = draw(json, nullptr, true);
    ASSERT_TRUE(straight);
    ASSERT_TRUE(premultiplied);
    ASSERT_EQ(straight->width, premultiplied->width);
    ASSERT_EQ(straight->height, premultiplied->height);
    int partial = 0;
    for (int y = 0; y < straight->height; ++y) {
        for (int x = 0; x < straight->width; ++x) {
            const Rgba8 s = pixelAt(*straight, x, y);
            const Rgba8 p = pixelAt(*premultiplied, x, y);
            if (s[3] > 0 && s[3] < 255) ++partial;
            ASSERT_EQ(p[3], s[3]);
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(p[k], static_cast<uint8_t>(s[k] * (s[3] / 255.0f))) << x << "," << y;
            }
        }
    }
    EXPECT_GT(partial, 0);
}

TEST_F(TextImageDrawerTest, EdgesOverTransparencyKeepTheStraightColour) {
    // Orange (255, 128, 0) over a transparent background, un-premultiplied once: a partly
    // covered edge pixel of alpha a keeps its colour. Green goes through 8 bits premultiplied
    // (round(128 a / 255)) and back (x 255 / a), which is off by at most 255 / (2 a) + 1.
    for (const char* extra : {"", R"(, "stroke": "#FF8000", "width": 2)"}) {
        SCOPED_TRACE(extra);
        ImagePtr image =
            draw(std::string(R"({"type": 3, "default": "O", "size": 60, "fill": "#FF8000")") +
                 extra + "}");
        ASSERT_TRUE(image);
        int edges = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const Rgba8 p = pixelAt(*image, x, y);
                if (p[3] < 64 || p[3] == 255) continue;
                ++edges;
                const int slack = 255 / (2 * p[3]) + 1;
                ASSERT_GE(p[0], 254) << x << "," << y << " alpha " << int(p[3]);
                ASSERT_NEAR(p[1], 128, slack) << x << "," << y << " alpha " << int(p[3]);
                ASSERT_LE(p[2], 1) << x << "," << y << " alpha " << int(p[3]);
            }
        }
        EXPECT_GT(edges, 0);
    }
}

TEST_F(TextImageDrawerTest, TwoThreadsDrawAtOnceAndGetTheSameImage) {
    const std::string json = description("I", 100);
    ImagePtr images[2];
    std::thread first([&] { images[0] = draw(json); });
    std::thread second([&] { images[1] = draw(json); });
    first.join();
    second.join();
    ASSERT_TRUE(images[0]);
    ASSERT_TRUE(images[1]);
    ASSERT_EQ(images[0]->width, images[1]->width);
    ASSERT_EQ(images[0]->height, images[1]->height);
    const size_t bytes = static_cast<size_t>(images[0]->rowBytes) * images[0]->height;
    EXPECT_EQ(std::vector<uint8_t>(images[0]->pixels, images[0]->pixels + bytes),
              std::vector<uint8_t>(images[1]->pixels, images[1]->pixels + bytes));
}

TEST_F(TextImageDrawerTest, AnImageBeyondTheLargestTextureSideIsRefused) {
    GLint maxSide = 0;
    {
        GLTestContext gl;
        ASSERT_TRUE(gl.valid()) << gl.error();
        Driver::GL()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    }
    ASSERT_GT(maxSide, 0);
    // Each "W" advances 0.6 of the font size: enough of them at 10000 pixels pass the limit.
    const int count = maxSide / 6000 + 1;
    if (count > 8) GTEST_SKIP() << "texture side " << maxSide << " too large to pass cheaply";
    testing::internal::CaptureStdout();
    ImagePtr image = draw(description(std::string(count, 'W'), 10000));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(image);
    EXPECT_NE(log.find("exceeds the largest texture side"), std::string::npos) << log;
}

TEST_F(TextImageDrawerTest, UnusableDescriptionsGiveNoImage) {
    for (const char* json :
         {"[1, 2]", "{\"type\": 3", "not json", R"({"type": 3, "default": "", "size": 40})",
          R"({"type": 3, "default": "A", "size": 0})"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(draw(json));
    }
}

namespace {

// Stands in for the GPU drawer: records the call and reports an image whose top-left corner
// is (-5, -7) from the layout origin.
int gStubCalls = 0;
Image* stubDrawer(TextBuilder&, Vec2T<float>* offset, bool) {
    ++gStubCalls;
    if (offset != nullptr) *offset = Vec2T<float>(5, 7);
    auto* image = new Image();
    image->valid = true;
    return image;
}

}  // namespace

TEST_F(TextImageDrawerTest, TypeAndStartDecideTheRendererAndTheOffset) {
    struct Case {
        const char* json;
        bool gpu;
        Vec2T<float> offset;
    };
    // The GPU offset is the start s minus the drawer's offset (5, 7).
    const Case cases[] = {
        {R"({"default": "A", "size": 40, "img_start": [10, 20], "a": [3, 4]})", true, {-15, -27}},
        {R"({"type": 3, "default": "A", "size": 40, "img_start": [10]})", true, {-15, -7}},
        {R"({"type": 3, "default": "A", "size": 40, "a": [3, 4]})", true, {-2, -3}},
        {R"({"type": 3, "default": "A", "size": 40, "box_text": 1, "editSize": [80, 60]})",
         true,
         {-5, -7}},
        {R"({"type": "x", "default": "A", "size": 40})", true, {-5, -7}},
        {R"({"type": 2, "default": "A", "size": 40, "area": [0, 0, 80, 60]})", false, {0, 0}},
    };
    TextBuilder::SetGpuImageDrawer(&stubDrawer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        gStubCalls = 0;
        Vec2T<float> offset(99, 99);
        ImagePtr image = draw(c.json, &offset);
        ASSERT_TRUE(image);
        EXPECT_EQ(gStubCalls, c.gpu ? 1 : 0);
        if (c.gpu) {
            EXPECT_FLOAT_EQ(offset.x, c.offset.x);
            EXPECT_FLOAT_EQ(offset.y, c.offset.y);
        }
    }
    TextBuilder::SetGpuImageDrawer(&TextImageDrawer::Draw);
}
