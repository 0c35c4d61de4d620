/*
 * Turns one character of a FreeType face into a newly allocated RGBA image, with an optional
 * stroke around the fill. Outlines are first rendered to lists of horizontal coverage spans; a box
 * is then measured around them, and the spans are blended into a buffer of that size. Fill and
 * stroke share one box, so they stay aligned. The face must already have its size set, and loading
 * replaces its current glyph, so a shared face needs the registry's lock held throughout.
 */
#include "Render/Text/GlyphRasterizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace Tolvane::Core {

namespace {

// A negative component marks a colour as not set, which turns that layer off.
bool colorSet(const ColorT<float>& c) { return c.r >= 0 && c.g >= 0 && c.b >= 0 && c.a >= 0; }

// Bounds in pixels with y pointing up; the maximum edges are exclusive. Since it starts at the
// origin, the box keeps the origin inside: spans over x 2 to 10 give a width of 10, not 8.
struct Box {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;  // starts as the origin
    void add(const std::vector<Span>& spans) {
        for (const Span& s : spans) {
            if (s.coverage <= 0) continue;
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x + s.width);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y + 1);
        }
    }
    bool hasCoverage(const std::vector<Span>& spans) const {
        return std::any_of(spans.begin(), spans.end(),
                           [](const Span& s) { return s.coverage > 0; });
    }
};

void drawSpans(uint8_t* pixels, int32_t width, int32_t height, const Box& box,
               const std::vector<Span>& spans, const ColorT<float>& color) {
    const float colour[3] = {color.r, color.g, color.b};
    for (const Span& s : spans) {
        if (s.coverage <= 0 || s.width <= 0) continue;
        // FreeType's y grows upwards while image rows run downwards. With height 10 and minY -2, a
        // span at y -2 lands in row 9 and one at y 7 in row 0.
        const int32_t row = (height - 1) - (s.y - box.minY);
        if (row < 0 || row >= height) continue;
        // The layer's opacity at this pixel: alpha 0.5 with full coverage 255 gives 0.5, with
        // coverage 51 it gives 0.1.
        const float G = color.a * static_cast<float>(s.coverage) / 255.0f;
        for (int32_t i = 0; i < s.width; ++i) {
            const int32_t column = s.x - box.minX + i;
            if (column < 0 || column >= width) continue;
            uint8_t* p = pixels + (static_cast<size_t>(row) * width + column) * 4;
            // Source-over blending with premultiplied colour: at G 0.5, a white span on an empty
            // pixel stores 127 in all four channels. The cap on the colour channels keeps
            // components above 1 from overflowing the byte.
            p[3] = static_cast<uint8_t>((G + (1 - G) * p[3] / 255.0f) * 255.0f);
            if (G == 0) continue;
            for (int k = 0; k < 3; ++k)
                p[k] =
                    static_cast<uint8_t>(std::min(255.0f, (1 - G) * p[k] + colour[k] * 255.0f * G));
        }
    }
}

}  // namespace

// FreeType calls this for one scanline at a time, with user being the vector that RenderSpans
// passed in. Spans are appended, so the vector must start empty for a new shape.
void RasterCallback(int y, int count, const FT_Span* spans, void* user) {
    auto* out = static_cast<std::vector<Span>*>(user);
    for (int i = 0; i < count; ++i)
        out->push_back(Span{spans[i].x, y, spans[i].len, spans[i].coverage});
}

int RenderSpans(FT_Library library, FT_Outline* outline, std::vector<Span>* spans) {
    FT_Raster_Params params = {};
    // Direct mode hands the spans to the callback and draws no bitmap, so no size has to be known
    // beforehand.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = &RasterCallback;
    params.user = spans;
    return FT_Outline_Render(library, outline, &params);
}

uint8_t* GetGlyphPixel(FT_Library library, FT_Stroker stroker, uint32_t codepoint, FT_Face face,
                       int32_t /*unused*/, ColorT<float> fill, ColorT<float> stroke, int32_t& width,
                       int32_t& height, uint32_t strokeOrder, RectT<float>& fillRect,
                       Vec2T<float>& offset, RectT<float>* fullBox) {
    width = height = 0;
    if (library == nullptr || face == nullptr) return nullptr;
    // A character the font lacks gives index 0, the font's missing-glyph shape, and is drawn like
    // any other.
    const FT_UInt glyph = FT_Get_Char_Index(face, codepoint);
    // Embedded bitmaps are ignored and an outline is required, so a glyph that exists just as a
    // bitmap returns null with width and height 0.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;

    std::vector<Span> fillSpans;
    RenderSpans(library, &face->glyph->outline, &fillSpans);
    std::vector<Span> strokeSpans;
    if (colorSet(stroke) && stroke.a > 0 && stroker != nullptr) {
        FT_Glyph copy = nullptr;
        if (FT_Get_Glyph(face->glyph, &copy) == 0) {
            // On success the stroker frees the copy and puts the stroked glyph in its place; on
            // failure the copy is unchanged. Either way one FT_Done_Glyph is due.
            if (FT_Glyph_Stroke(&copy, stroker, 1) == 0 && copy->format == FT_GLYPH_FORMAT_OUTLINE)
                RenderSpans(library, &reinterpret_cast<FT_OutlineGlyph>(copy)->outline,
                            &strokeSpans);
            FT_Done_Glyph(copy);
        }
    }

    Box box;
    box.add(fillSpans);
    const bool hasFill = box.hasCoverage(fillSpans);
    Vec2T<float> fillCorner(0, 0);
    if (hasFill) {
        fillRect = RectT<float>(0, 0, static_cast<float>(box.maxX - box.minX),
                                static_cast<float>(box.maxY - box.minY));
        fillCorner = Vec2T<float>(static_cast<float>(box.minX), static_cast<float>(box.minY));
    }
    offset = hasFill ? fillCorner : Vec2T<float>(0, 0);
    if (box.hasCoverage(strokeSpans)) {
        box.add(strokeSpans);
        // With a stroke, the offset is the fill's distance from the corner of the larger box: a
        // fill starting at x 0 and a stroke at x -2 give 2.
        offset = Vec2T<float>(fillCorner.x - static_cast<float>(box.minX),
                              fillCorner.y - static_cast<float>(box.minY));
    }
    // Done after measuring, so a glyph with no fill colour still reports the fill's rectangle and
    // offset.
    if (!colorSet(fill) || fill.a <= 0) fillSpans.clear();

    const int64_t w = int64_t{box.maxX} - box.minX;
    const int64_t h = int64_t{box.maxY} - box.minY;
    // A glyph without ink, such as a space, ends here with no image. The upper limit of 2^28
    // pixels, at 4 bytes each, caps the buffer at 1 GiB.
    if (w <= 0 || h <= 0 || w > INT32_MAX / 4 || h > INT32_MAX / 4 || w * h > (int64_t{1} << 28))
        return nullptr;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    if (fullBox != nullptr)
        *fullBox = RectT<float>(static_cast<float>(box.minX), static_cast<float>(box.maxY),
                                static_cast<float>(w), static_cast<float>(h));
    // Blending reads the old pixel, so the buffer must start fully transparent. The caller owns it
    // and releases it with free.
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w * h * 4), 1));
    if (pixels == nullptr) return nullptr;
    // The later layer covers the earlier: with 1 the fill hides the stroke's inner part, otherwise
    // the stroke lies over the fill's edge.
    if (strokeOrder == 1) {
        drawSpans(pixels, width, height, box, strokeSpans, stroke);
        drawSpans(pixels, width, height, box, fillSpans, fill);
    } else {
        drawSpans(pixels, width, height, box, fillSpans, fill);
        drawSpans(pixels, width, height, box, strokeSpans, stroke);
    }
    return pixels;
}

}  // namespace Tolvane::Core
