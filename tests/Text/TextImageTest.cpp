/*
 * Checks text drawing from single glyphs up to whole images and PNG files. The pixel tests draw
 * U+2588, a plain filled rectangle, and compare the alpha plane with the outline box FreeType
 * reports for the same face and size. The others check layout, shrinking, blank images, truncation
 * and fallback through sizes, line numbers and single pixels. Faces are shared state: a test that
 * uses one directly holds the registry's mutex, and sets the pixel size before it loads an
 * outline. Tests that need a particular font skip when it is missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "Render/Text/GlyphRasterizer.h"
#include "Render/Text/TextBuilder.h"
#include "TextTestFonts.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const char* kFullBlock = "\xE2\x96\x88";  // U+2588

// The struct does not release its pixels itself: they are freed with std::free, the struct with
// delete. Images held by value, as in the vectors and the local image further down, have their
// pixels freed by hand.
struct ImageDeleter {
    void operator()(TextBuilder::ImageDataS* image) const {
        if (image) std::free(image->pixels);
        delete image;
    }
};
using Image = std::unique_ptr<TextBuilder::ImageDataS, ImageDeleter>;

// The outline box of U+2588 at the face's size, in pixels (y upwards).
struct OutlineBox {
    double xMin, yMin, xMax, yMax;
};

// Reads the face at whatever pixel size it last had, so the caller sets the size first and holds
// the registry's mutex, as loading overwrites the face's one glyph slot. FreeType gives 26.6 fixed
// point, 64 units to the pixel: 1536 becomes 24.0. The control box is exact here because a
// rectangle has no curves.
OutlineBox fullBlockBox(FT_Face face) {
    FT_Load_Char(face, 0x2588, FT_LOAD_NO_BITMAP);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return {box.xMin / 64.0, box.yMin / 64.0, box.xMax / 64.0, box.yMax / 64.0};
}

// Checks an alpha plane against the rectangle [x0, x1] x [y0, y1] (pixel (c, r) covers
// [c, c + 1] x [r, r + 1], y downwards): 255 fully inside, 0 fully outside, the total equal to
// the area within 1 %.
void expectRectangle(const uint8_t* rgba, int width, int height, double x0, double y0, double x1,
                     double y1) {
    double total = 0;
    int wrong = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int alpha = rgba[(r * width + c) * 4 + 3];
            total += alpha / 255.0;
            // A pixel cut by an edge is neither inside nor outside, so only the total below
            // constrains it: with x0 = 0.25 column 0 should add 0.75 per full row.
            const bool inside = c >= x0 && c + 1 <= x1 && r >= y0 && r + 1 <= y1;
            const bool outside = c + 1 <= x0 || c >= x1 || r + 1 <= y0 || r >= y1;
            if ((inside && alpha != 255) || (outside && alpha != 0)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    const double area = (x1 - x0) * (y1 - y0);
    EXPECT_NEAR(total, area, area * 0.01);
}

}  // namespace

TEST(GlyphRasterizer, FullBlockCoversItsOutlineBox) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(mono, 0, 40);
    const OutlineBox o = fullBlockBox(mono);
    int32_t w = 0, h = 0;
    RectT<float> fillRect, full;
    Vec2T<float> offset;
    uint8_t* pixels = GetGlyphPixel(FontRegistry::GetFTLibrary(), nullptr, 0x2588, mono, 0,
                                    ColorT<float>(1, 1, 1, 1), ColorT<float>(-1, -1, -1, -1), w, h,
                                    1, fillRect, offset, &full);
    ASSERT_NE(pixels, nullptr);
    // Image coordinates: column = x - left, row = top - y.
    expectRectangle(pixels, w, h, o.xMin - full.x, full.y - o.yMax, o.xMax - full.x,
                    full.y - o.yMin);
    // Without a stroke the fill takes up the whole image, and offset holds the left edge of the
    // box rather than a distance inside it.
    EXPECT_FLOAT_EQ(fillRect.width, static_cast<float>(w));
    EXPECT_FLOAT_EQ(offset.x, full.x);
    std::free(pixels);

    // A stroke 4 wide grows it by 2 on every side; the fill over it shows inside.
    FT_Stroker stroker = nullptr;
    ASSERT_EQ(FT_Stroker_New(FontRegistry::GetFTLibrary(), &stroker), 0);
    // The radius is in 1/64 pixels, so 2 * 64 reaches 2 pixels to each side of the outline. The
    // miter limit is 16.16 fixed point, here 4.0; a right angle needs only about 1.41, so the
    // corners stay square, as the rectangle check requires.
    FT_Stroker_Set(stroker, 2 * 64, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_MITER_VARIABLE,
                   4 << 16);
    pixels = GetGlyphPixel(FontRegistry::GetFTLibrary(), stroker, 0x2588, mono, 0,
                           ColorT<float>(1, 0, 0, 1), ColorT<float>(0, 0, 1, 1), w, h, 1, fillRect,
                           offset, &full);
    FT_Stroker_Done(stroker);
    ASSERT_NE(pixels, nullptr);
    expectRectangle(pixels, w, h, o.xMin - 2 - full.x, full.y - o.yMax - 2, o.xMax + 2 - full.x,
                    full.y - o.yMin + 2);
    // Red is the fill and blue the stroke. The fill hides the inner half of the stroke, so the
    // centre is pure red and only the outer 2 pixels stay blue.
    const uint8_t* centre = pixels + ((h / 2) * w + w / 2) * 4;
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[2], 0);
    const uint8_t* rim = pixels + ((h / 2) * w + 1) * 4;  // inside the left stroke band
    EXPECT_EQ(rim[2], 255);
    EXPECT_EQ(rim[0], 0);
    // The offset is the fill box's corner inside the full box.
    EXPECT_NEAR(offset.x, 2, 1);
    std::free(pixels);

    // A space covers nothing.
    EXPECT_EQ(GetGlyphPixel(FontRegistry::GetFTLibrary(), nullptr, ' ', mono, 0,
                            ColorT<float>(1, 1, 1, 1), ColorT<float>(-1, -1, -1, -1), w, h, 1,
                            fillRect, offset),
              nullptr);
}

TEST(TextImage, FullBlockThroughDrawToData) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    TextBuilder b(kFullBlock);
    b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
    b.setFontSize(40);
    Vec2T<float> origin;
    Image image(b.drawToData(origin, true));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->valid);
    EXPECT_EQ(image->format, 2);
    // Rows are packed without padding, which the indexing in expectRectangle relies on.
    EXPECT_EQ(image->rowBytes, image->width * 4);
    EXPECT_FLOAT_EQ(image->fittedFontSize, 40);
    OutlineBox o;
    {
        std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
        // Set again because FT_Load_Char uses the size the face was last given, whoever gave it.
        FT_Set_Pixel_Sizes(mono, 0, 40);
        o = fullBlockBox(mono);
    }
    // origin: the pen on the baseline, in image pixels (y downwards).
    expectRectangle(image->pixels, image->width, image->height, origin.x + o.xMin,
                    origin.y - o.yMax, origin.x + o.xMax, origin.y - o.yMin);
}

TEST(TextImage, StraightOrPremultipliedOutput) {
    if (FontFileOf("DejaVu Sans Mono").empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    LoadSystemFonts();
    for (bool premultiplied : {true, false}) {
        TextBuilder b(kFullBlock);
        b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
        b.setFontSize(40);
        // Alpha 128 over full red: premultiplied red is 255 * 128 / 255 = 128, straight red stays
        // 255. Alpha is 128 either way.
        b.setFontColor(0x80FF0000u);
        Vec2T<float> origin;
        Image image(b.drawToData(origin, premultiplied));
        ASSERT_TRUE(image);
        const uint8_t* centre =
            image->pixels + ((image->height / 2) * image->width + image->width / 2) * 4;
        EXPECT_EQ(centre[3], 128);
        EXPECT_EQ(centre[0], premultiplied ? 128 : 255);
        EXPECT_EQ(centre[1], 0);
    }
}

TEST(TextImage, BoxTextShrinksInTenPercentSteps) {
    if (FontFileOf("DejaVu Sans Mono").empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    LoadSystemFonts();
    TextBuilder b("abcd efgh ijkl mnop qrst");
    b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
    b.setFontSize(40);
    b.setLineSpace(48);
    b.setTextType(kTextTypeBox);
    b.setAdaptive(true);
    // At 40 pixels a letter is about 24 wide, so a line holds 8 and each four-letter word gets its
    // own: five lines of 48 make 240, far over the 100 available, and the text has to shrink.
    b.setTextBox(0, 0, 200, 100);
    Vec2T<float> origin;
    Image image(b.drawToData(origin, true));
    ASSERT_TRUE(image);
    // The sizes tried: 40, 36, 32.4, 29.16, ... (10 % each, at least one pixel).
    float expected = 40;
    bool found = false;
    for (int i = 0; i < 40 && expected > 1; ++i) {
        if (std::fabs(expected - image->fittedFontSize) < 1e-3) found = true;
        // Replays the shrinking: 40 loses 4, 36 loses 3.6, and below 10 the step stays at one
        // whole pixel. Each size is compared before the next step, with a small tolerance for
        // float rounding.
        const float step = std::max(expected * 0.1f, 1.0f);
        expected *= (expected - step) / expected;
    }
    EXPECT_TRUE(found) << image->fittedFontSize;
    EXPECT_LT(image->fittedFontSize, 40);
    EXPECT_LE(image->width, 200);
    EXPECT_LE(image->height, 100 + 1);
}

TEST(TextImage, BlankImagesAndRefusedSizes) {
    LoadSystemFonts();
    {
        // A box of width 0: the blank image, sized from the canvas or 50 x 50.
        TextBuilder b("abc");
        b.setTextType(kTextTypeBox);
        b.setTextBox(0, 0, 0, 0);
        b.setBackgroundColor(0x40102030u);
        Vec2T<float> origin;
        Image image(b.drawToData(origin, true));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 50);
        EXPECT_EQ(image->height, 50);
        // Bytes lie in the order R, G, B, A, while the packed colour is ARGB. The background
        // appears as set, not scaled by its alpha.
        EXPECT_EQ(image->pixels[0], 0x10);
        EXPECT_EQ(image->pixels[2], 0x30);
        EXPECT_EQ(image->pixels[3], 0x40);
        // The box is still empty; only the canvas size changes, and it takes the place of 50 x 50.
        b.setCanvasSize(30, 20);
        Image canvas(b.drawToData(origin, true));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->width, 30);
        EXPECT_EQ(canvas->height, 20);
    }
    {
        // A font size no image can hold: refused with a log line, the blank image instead.
        TextBuilder b("abc");
        b.setFontSize(1e9f);
        Vec2T<float> origin;
        Image image;
        const std::string log = CapturedStdout([&] { image.reset(b.drawToData(origin, true)); });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 50);
        EXPECT_NE(log.find("refused"), std::string::npos) << log;
    }
    {
        // A box no allowed image can hold.
        TextBuilder b("abc");
        b.setTextType(kTextTypeBox);
        // The sides fit 32 unsigned bits but not a signed int. Either no image or a small one
        // passes; only one wider than 16384 fails.
        b.setTextBox(0, 0, 4000000000u, 4000000000u);
        Vec2T<float> origin;
        Image image;
        const std::string log = CapturedStdout([&] { image.reset(b.drawToData(origin, true)); });
        EXPECT_FALSE(image && image->width > 16384);
    }
    TextBuilder empty("");
    Vec2T<float> origin;
    // Empty content gives no image at all, unlike an empty box or a refused size, which give the
    // blank one.
    EXPECT_EQ(empty.drawToData(origin, true), nullptr);
}

TEST(TextImage, TruncationAndFallback) {
    if (FontFileOf("DejaVu Sans Mono").empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    LoadSystemFonts();
    TextBuilder b("ab\ncdef");
    b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
    FT_Face face = TextBuilder::loadFontFaceFromFile(b.fontFile, "", "", "");
    // The newline does not count toward the limit but still gets an entry, so a limit of 3 yields
    // four.
    b.setMaxCount(3);
    std::vector<TextBuilder::CharacterData> chars;
    std::vector<TextBuilder::ImageDataS> images;
    // The mutex is recursive, so code called below may lock it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    ASSERT_TRUE(
        b.getTextFontImage(face, FontRegistry::GetDefaultFontFace(), 20, 0, chars, images, 0));
    ASSERT_EQ(chars.size(), 4u);  // a, b, the newline, c
    EXPECT_EQ(*chars[3].text, 'c');
    for (auto& image : images) std::free(image.pixels);

    // A Chinese character: missing from the face, drawn from the default face.
    TextBuilder cjk("\xE4\xB8\xAD");
    // The pixels behind these entries are already freed; clearing drops the stale pointers and
    // lets the next call be counted alone.
    chars.clear();
    images.clear();
    ASSERT_TRUE(
        cjk.getTextFontImage(face, FontRegistry::GetDefaultFontFace(), 20, 0, chars, images, 0));
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_NE(images[0].pixels, nullptr);
    for (auto& image : images) std::free(image.pixels);
}

TEST(TextImage, VerticalTextIsDrawnInColumns) {
    if (FontFileOf("Noto Sans CJK SC").empty()) GTEST_SKIP() << "Noto Sans CJK SC missing";
    LoadSystemFonts();
    TextBuilder b("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");
    b.setFontFromFile(FontFileOf("Noto Sans CJK SC"), "", "");
    b.setFontSize(40);
    Vec2T<float> origin;
    Image horizontal(b.drawToData(origin, true));
    // Three ideographs make a wide strip in a row and a tall one in a column. Only the proportions
    // are compared, so exact font metrics do not matter.
    b.setTextDirection(kTextDirectionVertical);
    Image vertical(b.drawToData(origin, true));
    ASSERT_TRUE(horizontal);
    ASSERT_TRUE(vertical);
    EXPECT_GT(horizontal->width, horizontal->height);
    EXPECT_GT(vertical->height, vertical->width);
}

TEST(TextImage, BoxWrapsBetweenWordsAndIdeographs) {
    if (FontFileOf("DejaVu Sans Mono").empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    LoadSystemFonts();
    FT_Face face = TextBuilder::loadFontFaceFromFile(FontFileOf("DejaVu Sans Mono"), "", "", "");
    TextBuilder b("abc def ghi");
    b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
    b.setFontSize(20);  // 12 pixels a letter
    b.setLineSpace(30);
    b.setTextType(kTextTypeBox);
    // Eight letters wide: "abc def " fills the line exactly with its trailing space, and "ghi"
    // moves to the next.
    b.setTextBox(0, 0, 12 * 8, 200);
    TextBuilder::ImageDataS image;
    std::vector<TextBuilder::LayoutData> data;
    Vec2T<float> origin;
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    ASSERT_EQ(b.cache(face, nullptr, image, data, 20, 30, 0, origin), 1);
    ASSERT_EQ(data.size(), 11u);
    // "abc def " on line 0, "ghi" on line 1.
    for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i].line, i < 8 ? 0 : 1) << i;

    // A word longer than the line breaks inside the word.
    b.setContent("abcdefghijkl");
    // The vector is passed in still holding 11 entries; a size of 12 afterwards shows that they
    // are replaced, not added to. With no space to break at, the line ends after the eighth
    // letter, index 7.
    ASSERT_EQ(b.cache(face, nullptr, image, data, 20, 30, 0, origin), 1);
    std::free(image.pixels);
    ASSERT_EQ(data.size(), 12u);
    EXPECT_EQ(data[7].line, 0);
    EXPECT_EQ(data[8].line, 1);
}

TEST(TextImage, DrawToFileWritesAPng) {
    if (FontFileOf("DejaVu Sans Mono").empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    LoadSystemFonts();
    TextBuilder b("Hi");
    b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
    b.setFontSize(30);
    const std::string path = testing::TempDir() + "text-image.png";
    // Removes a file left by an earlier run, which could otherwise pass for this one's output.
    std::remove(path.c_str());
    Vec2T<float> origin;
    ASSERT_TRUE(b.drawToFile(path, origin, false));
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, 4);
    // A PNG begins with the byte 0x89 and then these three letters, so the comparison starts at
    // the second byte. If nothing could be read, the zeros in the array make it fail.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    TextBuilder empty("");
    EXPECT_FALSE(empty.drawToFile(path, origin, false));
}

TEST(TextImage, OldLayoutIsSizedByTheBox) {
    if (FontFileOf("DejaVu Sans Mono").empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    LoadSystemFonts();
    TextBuilder b(kFullBlock);
    b.setFontFromFile(FontFileOf("DejaVu Sans Mono"), "", "");
    b.setFontSize(20);
    b.setTextType(kTextTypeBox);
    b.setTextBox(30, 40, 200, 100);
    b.setLayoutAsOldVersion(true);
    // Starts away from zero so that the check below shows the call resetting it.
    Vec2T<float> origin(7, 7);
    Image image(b.drawToData(origin, true));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 200);
    EXPECT_EQ(image->height, 100);
    EXPECT_EQ(origin.x, 0);
    // The glyph's top-left corner sits at the box's corner.
    EXPECT_EQ(image->pixels[(42 * 200 + 32) * 4 + 3], 255);
    EXPECT_EQ(image->pixels[(39 * 200 + 29) * 4 + 3], 0);
    // With the area given, the image reaches from the canvas origin to the box's far corner.
    b.areaGiven = true;
    Image area(b.drawToData(origin, true));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->width, 230);
    EXPECT_EQ(area->height, 140);
}
