/*
 * Turns one emoji text into a square pixel buffer. renderEmojiWithWidth picks a colour face,
 * selects its last strike, lets HarfBuzz turn the text into positioned glyphs and adds their
 * bitmaps, shrunk by one common scale, to a float canvas that is converted to bytes at the end.
 * The face comes from FontRegistry and is shared, so the registry's mutex is held from the search
 * until the pixels are finished. The strike has to be selected before the HarfBuzz font is made,
 * because that font takes its scale from the face's current size.
 */
#include "Render/Text/RenderIosEmoji.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/FontRegistry.h"

namespace Tolvane::Core {

namespace {

// Both tests are needed: a colour font may hold layered outlines without a strike, and
// renderEmojiWithWidth selects strike num_fixed_sizes - 1, which must not become -1.
bool hasColorStrikes(FT_Face face) {
    return face != nullptr && (face->face_flags & FT_FACE_FLAG_COLOR) != 0 &&
           face->num_fixed_sizes > 0;
}

// A premultiplied BGRA canvas in float, y downwards.
struct Canvas {
    Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t{w} * h * 4, 0.0f) {}
    uint32_t width;
    uint32_t height;
    std::vector<float> pixels;
};

// Adds the premultiplied BGRA bitmap, scaled by `scale`, with its top-left corner at (left,
// top) of the canvas. Each destination pixel takes the area-weighted mean of the source pixels
// it covers (a box filter).
void drawScaled(Canvas& canvas, const FT_Bitmap& bitmap, double left, double top, double scale) {
    const double inverse = 1.0 / scale;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(left)));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(top)));
    const int32_t x1 = std::min(static_cast<int32_t>(canvas.width),
                                static_cast<int32_t>(std::ceil(left + bitmap.width * scale)));
    const int32_t y1 = std::min(static_cast<int32_t>(canvas.height),
                                static_cast<int32_t>(std::ceil(top + bitmap.rows * scale)));
    for (int32_t dy = y0; dy < y1; ++dy) {
        // The destination row covers source rows [sy0, sy1).
        const double sy0 = std::max(0.0, (dy - top) * inverse);
        const double sy1 = std::min<double>(bitmap.rows, (dy + 1 - top) * inverse);
        // The bounds are rounded outwards, so an edge row may miss the bitmap; skipping it keeps
        // the area below from being zero when it divides.
        if (sy1 <= sy0) continue;
        for (int32_t dx = x0; dx < x1; ++dx) {
            const double sx0 = std::max(0.0, (dx - left) * inverse);
            const double sx1 = std::min<double>(bitmap.width, (dx + 1 - left) * inverse);
            if (sx1 <= sx0) continue;
            double sum[4] = {0, 0, 0, 0};
            for (int32_t sy = static_cast<int32_t>(sy0); sy < sy1; ++sy) {
                // The part of source row sy inside the span: for rows [0.5, 2.0) row 0 weighs 0.5
                // and row 1 weighs 1.
                const double hy = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
                const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(sy) * bitmap.pitch;
                for (int32_t sx = static_cast<int32_t>(sx0); sx < sx1; ++sx) {
                    const double wx = std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0);
                    const double weight = wx * hy;
                    for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c] * weight;
                }
            }
            // Scaled down, the destination pixel covers (1 / scale)^2 source pixels.
            const double area = (sx1 - sx0) * (sy1 - sy0);
            // At scale 0.5 an inner pixel spans 2 x 2 source pixels: area 4, coverage 4 * 0.25 =
            // 1, the plain mean. With one source column inside, area is 2 and coverage 0.5, which
            // softens the edge.
            const double coverage = area * scale * scale;
            float* out = &canvas.pixels[(static_cast<size_t>(dy) * canvas.width + dx) * 4];
            for (int c = 0; c < 4; ++c) out[c] += static_cast<float>(sum[c] / area * coverage);
        }
    }
}

}  // namespace

RenderIosEmoji::RenderIosEmoji(uint32_t size) : width(size), height(size), fontSize(size) {}

// System files are loaded in order until one fits, so the search stops loading at the first match.
// The mutex is recursive, which lets renderEmojiWithWidth call this while it already holds it.
FT_Face RenderIosEmoji::FindEmojiFace() {
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    for (const std::string& path : FontRegistry::SystemFontFiles()) {
        FontRegistry::LoadFontFile(path, FontRegistry::kSystemFontPriority);
        FT_Face face = FontRegistry::GetFontDefaultFace(path);
        if (hasColorStrikes(face)) return face;
    }
    for (FT_Face face : FontRegistry::FindFontFaceByScript(""))
        if (hasColorStrikes(face)) return face;
    return nullptr;
}

uint8_t* RenderIosEmoji::renderEmojiWithWidth(const char* text) {
    const size_t bytes = size_t{width} * height * 4;
    // calloc(0) may return null, which a caller would read as lack of memory, so at least one byte
    // is requested. The zeroed buffer is also the transparent result of the early returns.
    auto* pixels = static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    if (pixels == nullptr || text == nullptr || *text == 0 || width == 0 || height == 0)
        return pixels;

    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    FT_Face face = FindEmojiFace();
    if (face == nullptr || FT_Select_Size(face, face->num_fixed_sizes - 1) != 0) {
        if (!mMissingLogged) ZELogWarn("emoji: no colour emoji font, emoji are left transparent");
        mMissingLogged = true;
        return pixels;
    }

    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);

    // The strike's line: its width is the sum of the advances, its height ascent + descent.
    double lineWidth = 0;
    for (unsigned int i = 0; i < count; ++i) lineWidth += positions[i].x_advance / 64.0;
    const double ascent = face->size->metrics.ascender / 64.0;
    const double descent = -face->size->metrics.descender / 64.0;
    const double lineHeight = ascent + descent;
    // Starts at 1 and is only lowered, so glyphs are never enlarged. A 136 x 128 line in a square
    // of 80 gives min(80 / 136, 80 / 128) = 0.588.
    double scale = 1.0;
    if (lineWidth > 0) scale = std::min(scale, width / lineWidth);
    if (lineHeight > 0) scale = std::min(scale, height / lineHeight);

    // Baseline above the bottom edge, as the platform text drawing places it; kept inside the
    // square so that the glyph is not cut.
    double baseline = std::fabs(static_cast<double>(height / 2) - lineHeight * scale * 0.5);
    // With height 80, scaled ascent 45 and descent 15, the formula gives |40 - 30| = 10, which
    // would cut 5 pixels off the bottom; the clamp to [15, 35] raises it to 15. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    baseline =
        std::clamp(baseline, descent * scale, std::max(descent * scale, height - ascent * scale));
    const double baselineY = height - baseline;  // from the top

    Canvas canvas(width, height);
    double pen = (width - lineWidth * scale) * 0.5;
    for (unsigned int i = 0; i < count; ++i) {
        // After shaping, codepoint holds a glyph index. A glyph that does not load or is not BGRA
        // is left out, but the pen still moves past it, so the others keep their places.
        if (FT_Load_Glyph(face, glyphs[i].codepoint, FT_LOAD_COLOR) == 0 &&
            (face->glyph->format == FT_GLYPH_FORMAT_BITMAP ||
             FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) &&
            face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            const FT_GlyphSlot slot = face->glyph;
            drawScaled(canvas, slot->bitmap, pen + slot->bitmap_left * scale,
                       baselineY - slot->bitmap_top * scale, scale);
        }
        pen += positions[i].x_advance / 64.0 * scale;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);

    // Straight alpha out.
    for (size_t p = 0; p < size_t{width} * height; ++p) {
        const float* in = &canvas.pixels[p * 4];
        // Glyphs are summed on the canvas, so alpha can pass 255 and is capped before it divides.
        // A premultiplied 64 at alpha 128 becomes 64 * 255 / 128 = 127.5, stored as 128.
        const float a = std::min(255.0f, in[3]);
        uint8_t* out = pixels + p * 4;
        out[3] = static_cast<uint8_t>(std::lround(a));
        if (a <= 0.0f) continue;
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>(std::lround(std::min(255.0f, in[c] * 255.0f / a)));
    }
    return pixels;
}

}  // namespace Tolvane::Core
