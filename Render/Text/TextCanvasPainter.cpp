/*
 * Turns a TextCanvasSettings into premultiplied RGBA bytes. Paint refuses bad sizes, takes the
 * font mutex, has Layout place the characters, then sends the records through paintPass into a
 * float Layer, which toBytes converts at the end. Plain text goes straight onto the canvas, while
 * each style record gets a Layer of its own that is blurred and then composited. MeasureHeight
 * runs the same Layout on a very tall frame and reads the result from InkBox. FreeType faces are
 * shared state that painting resizes and loads glyphs into, so Paint keeps the lock until its last
 * glyph is drawn.
 */
#include "Render/Text/TextCanvasPainter.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLBrush.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/GlyphRasterizer.h"

namespace Tolvane::Core {

namespace {

// A picture being painted: premultiplied RGBA as floats 0..1.
struct Layer {
    int width = 0;
    int height = 0;
    // Rows from the top, four floats a pixel, so pixel (x, y) starts at (y * width + x) * 4. In a
    // layer 100 wide, pixel (3, 2) starts at 812.
    std::vector<float> rgba;

    // The width is widened to size_t before multiplying, so the product is not computed in int.
    // The zero fill makes a new layer fully transparent.
    Layer(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}

    // Source-over of colour c (straight) at coverage 0..1.
    void blend(int x, int y, const ColorT<float>& c, float coverage) {
        // Glyphs may hang over the picture's edge, and callers do no clipping of their own; this
        // test is what keeps the index inside rgba.
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
        float* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        // The straight colour is multiplied by its effective alpha here, which keeps the stored
        // pixel premultiplied. White with alpha 0.5 at coverage 0.5 gives a = 0.25, so an empty
        // pixel becomes 0.25 in all four channels.
        const float a = c.a * std::min(coverage, 1.0f);
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }

    // Source-over of another layer scaled by opacity.
    void over(const Layer& top, float opacity) {
        // One index walks both buffers, so the two layers must have the same width and height.
        // Paint creates both from the same settings.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            const float a = top.rgba[i + 3] * opacity;
            // The layer is premultiplied, so a pixel without alpha has no colour to add and the
            // one below stays as it is.
            if (a <= 0) continue;
            for (int k = 0; k < 3; ++k)
                rgba[i + k] = top.rgba[i + k] * opacity + rgba[i + k] * (1 - a);
            rgba[i + 3] = a + rgba[i + 3] * (1 - a);
        }
    }

    // Two box passes each way: close to a Gaussian of about the radius.
    void blur(int radius) {
        // A radius of 0 leaves the layer untouched, which is the usual case for a style record
        // without blur.
        if (radius <= 0) return;
        std::vector<float> line;
        for (int pass = 0; pass < 2; ++pass) {
            for (int axis = 0; axis < 2; ++axis) {
                const int length = axis == 0 ? width : height;
                const int lines = axis == 0 ? height : width;
                // Results are gathered in this buffer and copied back only once the line is
                // complete. Writing in place would feed already blurred pixels into the sums of
                // their neighbours.
                line.assign(static_cast<size_t>(length) * 4, 0.0f);
                for (int l = 0; l < lines; ++l) {
                    // Hides the direction of the pass: on axis 0, i runs along row l; on axis 1,
                    // it runs down column l. The loops below then serve both directions.
                    auto at = [&](int i) -> float* {
                        const size_t index = axis == 0 ? static_cast<size_t>(l) * width + i
                                                       : static_cast<size_t>(i) * width + l;
                        return &rgba[index * 4];
                    };
                    for (int i = 0; i < length; ++i) {
                        float sum[4] = {0, 0, 0, 0};
                        for (int j = std::max(0, i - radius); j <= std::min(length - 1, i + radius);
                             ++j) {
                            const float* p = at(j);
                            for (int k = 0; k < 4; ++k) sum[k] += p[k];
                        }
                        // The divisor is the full window even where the edge of the picture cuts
                        // the window short, so pixels beyond the edge count as transparent. With
                        // radius 2, the first pixel sums 3 values but divides by 5. Averaging
                        // premultiplied values keeps transparent pixels from darkening the colour
                        // at the glyph edges.
                        for (int k = 0; k < 4; ++k) line[i * 4 + k] = sum[k] / (2 * radius + 1);
                    }
                    for (int i = 0; i < length; ++i) {
                        float* p = at(i);
                        for (int k = 0; k < 4; ++k) p[k] = line[i * 4 + k];
                    }
                }
            }
        }
    }
};

// Layout and MeasureHeight both get their builder here, so measured and painted text share the
// same font, spacing and box settings. Size and frame are separate arguments and are used in place
// of the ones in settings.
TextBuilder builderFor(const TextCanvasSettings& settings, float size, const RectT<float>& frame) {
    // The system's fonts (fallback faces for scripts and emoji the chosen font lacks).
    FontRegistry::LoadSystemFont();
    TextBuilder builder(settings.content);
    builder.setTextType(kTextTypeBox);
    // Negative sizes become 0 before the cast; as unsigned values they would wrap to huge ones.
    builder.setCanvasSize(static_cast<uint32_t>(std::max(settings.width, 0)),
                          static_cast<uint32_t>(std::max(settings.height, 0)));
    builder.setTextBox(static_cast<int32_t>(std::lround(frame.x)),
                       static_cast<int32_t>(std::lround(frame.y)),
                       static_cast<uint32_t>(std::max(0L, std::lround(frame.width))),
                       static_cast<uint32_t>(std::max(0L, std::lround(frame.height))));
    builder.setFontSize(size);
    builder.setTruncate(false);
    if (settings.lineHeight > 0) {
        builder.setLineSpace(settings.lineHeight);
    } else {
        builder.setStandardLineSpace(true);
    }
    // Other values, including 3 and 4, fall through to left. alignLines makes the same choice by
    // returning early for them.
    builder.setAlignment(settings.alignment == 1   ? kTextAlignmentRight
                         : settings.alignment == 2 ? kTextAlignmentCenter
                                                   : kTextAlignmentLeft);
    // A font that names an existing file is loaded by path. Otherwise the same string is offered
    // as both name and family, since the setting doesn't tell which it is.
    if (!settings.font.empty() && settings.font != "system") {
        if (FileManager::exist(settings.font)) {
            builder.fontFile = settings.font;
        } else {
            // A PostScript name first, else a family.
            builder.fontName = settings.font;
            builder.fontFamily = settings.font;
        }
    }
    return builder;
}

// Moves each line of the layout within the frame by the alignment: its span runs from its first
// pen position to the end of the advance of its last character that is not a space.
void alignLines(std::vector<TextBuilder::LayoutData3>& records, const RectT<float>& frame,
                int alignment) {
    // Left-aligned lines stay where the layout put them.
    if (alignment != 1 && alignment != 2) return;
    // Each turn handles one run of records sharing a lineIndex and then jumps to the run's end, so
    // the records of a line must be adjacent.
    for (size_t i = 0; i < records.size();) {
        const uint32_t line = records[i].character.lineIndex;
        size_t end = i;
        const float left = records[i].character.penPosition.x;
        float right = left;
        for (; end < records.size() && records[end].character.lineIndex == line; ++end) {
            const Character& c = records[end].character;
            // Trailing spaces don't widen the line, so the visible text meets the right edge or
            // sits in the middle. Spaces between words still count, through the pen positions of
            // the characters after them.
            if (!c.isSpace()) right = std::max(right, c.penPosition.x + c.advance.x);
        }
        // The shift is measured from where the line is now, so a line already in place moves by 0.
        // For a frame at x = 0, 200 wide, and a line spanning 0 to 120, right alignment shifts by
        // 80 and centring by 100 - 60 = 40.
        const float shift = alignment == 1 ? frame.x + frame.width - right
                                           : frame.x + frame.width / 2 - (left + right) / 2;
        for (size_t u = i; u < end; ++u) records[u].character.penPosition.x += shift;
        i = end;
    }
}

// Paints one outline glyph (its fill, or its outline stroked radius pixels wide each side)
// with the pen at (x, y) on the baseline.
void paintOutline(Layer& layer, const Character& c, int pixelSize, float x, float y,
                  float strokeRadius, const ColorT<float>& color) {
    // The face is shared between characters and keeps its last pixel size and glyph, so both are
    // set again for each call. A glyph that can't be loaded as an outline is skipped without
    // stopping the rest of the text.
    FT_Face face = c.face;
    if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
        FT_Load_Glyph(face, c.glyphIndex, FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return;
    }
    FT_Library library = FontRegistry::GetFTLibrary();
    // Whole pixels are applied when the spans are blended, and just the remainder goes into the
    // outline. For a pen at (10.25, 20.5), left is 10 and dx 16, base is 20 and dy -32.
    // Anti-aliasing then reflects the true subpixel position.
    const float left = std::floor(x);
    const float base = std::floor(y);
    // The fractions of the pen position move the outline itself (26.6 fixed point, y up).
    const FT_Pos dx = static_cast<FT_Pos>(std::lround((x - left) * 64));
    const FT_Pos dy = -static_cast<FT_Pos>(std::lround((y - base) * 64));
    std::vector<Span> spans;
    if (strokeRadius > 0) {
        FT_Stroker stroker = nullptr;
        FT_Glyph glyph = nullptr;
        if (FT_Stroker_New(library, &stroker) == 0 && FT_Get_Glyph(face->glyph, &glyph) == 0) {
            // The stroker also takes 26.6 units, so a radius of 1.5 pixels becomes 96. The radius
            // applies to each side of the contour, which makes the drawn line twice as wide.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(strokeRadius * 64)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            // The last argument makes FreeType destroy the source glyph and put the stroked one in
            // its place. On failure the pointer still holds the source, so the single
            // FT_Done_Glyph below releases whichever glyph is left.
            if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 &&
                glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
                FT_Outline_Translate(outline, dx, dy);
                RenderSpans(library, outline, &spans);
            }
        }
        if (glyph != nullptr) FT_Done_Glyph(glyph);
        if (stroker != nullptr) FT_Stroker_Done(stroker);
    } else {
        // This moves the outline in the face's own glyph slot, which does no lasting harm because
        // the next call loads its glyph afresh.
        FT_Outline_Translate(&face->glyph->outline, dx, dy);
        RenderSpans(library, &face->glyph->outline, &spans);
    }
    const int column = static_cast<int>(left);
    const int row = static_cast<int>(base);
    for (const Span& span : spans) {
        const float coverage = static_cast<float>(span.coverage) / 255.0f;
        for (int i = 0; i < span.width; ++i) {
            // Span rows count upwards from the baseline and picture rows downwards. Span row 0 is
            // the pixel row just above the baseline, hence row - 1.
            layer.blend(column + span.x + i, row - 1 - span.y, color, coverage);
        }
    }
}

// Paints a colour glyph's bitmap (straight B, G, R, A) into its glyph box, scaled by sampling.
void paintBitmap(Layer& layer, const Character& c, float x, float y, float opacity) {
    const auto& buffer = c.bitmapBuffer;
    if (!buffer || buffer->data == nullptr || buffer->width == 0 || buffer->height == 0) return;
    const RectT<float> box(x + c.glyphBox.x, y + c.glyphBox.y, c.glyphBox.width, c.glyphBox.height);
    if (box.width <= 0 || box.height <= 0) return;
    // Rounding outwards visits every pixel the box touches; the tests on u and v then keep those
    // whose centre lies inside it.
    const int x0 = static_cast<int>(std::floor(box.x));
    const int y0 = static_cast<int>(std::floor(box.y));
    const int x1 = static_cast<int>(std::ceil(box.x + box.width));
    const int y1 = static_cast<int>(std::ceil(box.y + box.height));
    for (int ty = y0; ty < y1; ++ty) {
        const float v = (ty + 0.5f - box.y) / box.height;
        if (v < 0 || v >= 1) continue;
        const auto sy = static_cast<uint64_t>(v * static_cast<float>(buffer->height));
        for (int tx = x0; tx < x1; ++tx) {
            // Sampling is at the pixel centre, taking the nearest source pixel. With a box at x =
            // 0, 10 wide, and a bitmap 20 wide, target pixel 0 gives u = 0.05 and source column 1.
            const float u = (tx + 0.5f - box.x) / box.width;
            if (u < 0 || u >= 1) continue;
            const auto sx = static_cast<uint64_t>(u * static_cast<float>(buffer->width));
            const uint8_t* p = buffer->data + sy * buffer->rowBytes + sx * 4;
            // The bytes are swapped from B, G, R to R, G, B. They stay unmultiplied, because blend
            // applies the alpha itself.
            const ColorT<float> color(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f,
                                      p[3] / 255.0f * opacity);
            layer.blend(tx, ty, color, 1.0f);
        }
    }
}

// One pass over every character: fills, or outlines strokeRadius wide, in the colour colorOf
// gives for the character's index, the pen moved by (dx, dy).
template <class ColorOf>
void paintPass(Layer& layer, const std::vector<TextBuilder::LayoutData3>& records, int pixelSize,
               float dx, float dy, float strokeRadius, bool withBitmaps, ColorOf colorOf) {
    for (size_t i = 0; i < records.size(); ++i) {
        const Character& c = records[i].character;
        const float x = c.penPosition.x + dx;
        const float y = c.penPosition.y + dy;
        if (c.isBitmap || c.isEmoji) {
            // Colour glyphs keep their own colours and take just the alpha from colorOf. Stroke
            // passes turn them off, so that text with both stroke and fill doesn't draw them
            // twice.
            if (withBitmaps) paintBitmap(layer, c, x, y, colorOf(i).a);
            continue;
        }
        // The index passed on is that of the record, so spaces also use up a place in a colour
        // cycle.
        paintOutline(layer, c, pixelSize, x, y, strokeRadius, colorOf(i));
    }
}

std::vector<uint8_t> toBytes(const Layer& layer) {
    std::vector<uint8_t> bytes(layer.rgba.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Clamping comes before the cast, because a value slightly above 1 would otherwise wrap to
        // a dark byte. Rounding turns 0.5 into 128.
        bytes[i] = static_cast<uint8_t>(std::lround(std::clamp(layer.rgba[i], 0.0f, 1.0f) * 255));
    }
    return bytes;
}

}  // namespace

// Takes no lock itself; Paint and MeasureHeight call it while holding FontRegistry::Mutex().
bool TextCanvasPainter::Layout(const TextCanvasSettings& settings,
                               std::vector<TextBuilder::LayoutData3>& records) {
    if (settings.content.empty() || settings.fontSize < 1) return false;
    TextBuilder builder =
        builderFor(settings, static_cast<float>(settings.fontSize), settings.area);
    float size = 0;
    if (!builder.layout(records, size) || records.empty()) return false;
    alignLines(records, settings.area, settings.alignment);
    // Lines sit on the chosen face's ascent; a taller fallback glyph (CJK, emoji) would reach
    // above the frame and be cut at the picture's edge, so the text moves down to the frame.
    const RectT<float> ink = InkBox(records);
    const float above = settings.area.y - ink.y;
    if (ink.height > 0 && above > 0) {
        // Every record moves by the same amount, so line distances are kept, and rounding up to
        // whole pixels preserves the subpixel position of the glyphs. With the frame at y = 10 and
        // ink starting at 7.4, the text moves down by 3.
        for (auto& record : records) record.character.penPosition.y += std::ceil(above);
    }
    return true;
}

RectT<float> TextCanvasPainter::InkBox(const std::vector<TextBuilder::LayoutData3>& records) {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const auto& record : records) {
        const Character& c = record.character;
        // Characters without a visible box, such as spaces, must not stretch the union.
        if (c.glyphBox.width <= 0 || c.glyphBox.height <= 0) continue;
        const float x0 = c.penPosition.x + c.glyphBox.x;
        const float y0 = c.penPosition.y + c.glyphBox.y;
        const float x1 = x0 + c.glyphBox.width;
        const float y1 = y0 + c.glyphBox.height;
        // The first box replaces the initial zeros instead of being merged with them; otherwise
        // the result would always reach to the picture's origin.
        minX = any ? std::min(minX, x0) : x0;
        minY = any ? std::min(minY, y0) : y0;
        maxX = any ? std::max(maxX, x1) : x1;
        maxY = any ? std::max(maxY, y1) : y1;
        any = true;
    }
    return any ? RectT<float>(minX, minY, maxX - minX, maxY - minY) : RectT<float>();
}

float TextCanvasPainter::MeasureHeight(const TextCanvasSettings& settings, int size, float width) {
    if (settings.content.empty() || size < 1) return 0;
    // Unbounded high: a frame far taller than any text of the engine's sizes.
    constexpr float kUnbounded = 1 << 24;
    // Only size and frame change in the copy. The frame starts at (0, 0), so the bottom of the ink
    // is directly the height needed, including any downward move made by Layout.
    TextCanvasSettings probe = settings;
    probe.fontSize = size;
    probe.area = RectT<float>(0, 0, width, kUnbounded);
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    std::vector<TextBuilder::LayoutData3> records;
    if (!Layout(probe, records)) return kUnfit;
    // The box layout stops at a character wider than the frame; the text laid out on its own
    // lines, unbroken, holds every character.
    TextBuilder whole = builderFor(probe, static_cast<float>(size), probe.area);
    // Replaces the box type set by builderFor, so the frame's width no longer limits this second
    // layout.
    whole.setTextType(kTextTypePoint);
    std::vector<TextBuilder::LayoutData3> all;
    float laidOut = 0;
    // Fewer records in the box than in the free layout means some characters were dropped. If the
    // free layout itself fails, there is nothing to compare with and the box result stands.
    if (whole.layout(all, laidOut) && records.size() < all.size()) return kUnfit;
    const RectT<float> ink = InkBox(records);
    return ink.width <= 0 ? 0 : ink.y + ink.height;
}

std::vector<uint8_t> TextCanvasPainter::Paint(const TextCanvasSettings& settings) {
    // Checked before the Layer is created, so a refused size allocates no pixels. An empty result
    // therefore means a refused size, while text that can't be laid out gives a transparent
    // picture of full size.
    const std::string tooLarge =
        WorkLimits::sizeProblem(PictureKind::kPicture, settings.width, settings.height);
    if (!tooLarge.empty()) {
        ZELogWarn("text canvas refused: %s", tooLarge.c_str());
        return {};
    }
    Layer canvas(settings.width, settings.height);
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    std::vector<TextBuilder::LayoutData3> records;
    if (!Layout(settings, records)) return toBytes(canvas);
    const int size = settings.fontSize;
    const float percent = static_cast<float>(size) / 100.0f;

    if (settings.style.empty()) {
        // The stroke goes first so that the fill covers its inner half. At font size 40, percent
        // is 0.4, so a strokeWidth of 5 is 2 pixels wide in total and the radius passed is 1.
        if (settings.stroke && settings.strokeWidth > 0) {
            const ColorT<float> color = *settings.stroke;
            paintPass(canvas, records, size, 0, 0, settings.strokeWidth * percent / 2, false,
                      [&](size_t) { return color; });
        }
        // This is the pass that draws colour glyphs in plain text, with the fill's alpha as their
        // opacity.
        if (settings.fill) {
            const ColorT<float> color = *settings.fill;
            paintPass(canvas, records, size, 0, 0, 0, true, [&](size_t) { return color; });
        }
        return toBytes(canvas);
    }

    // The style's layers in list order: the last one painted lies on top.
    for (const CustomTextStyleData& record : settings.style) {
        if (!record.brush) continue;
        // A separate layer lets blur and opacity act on this record alone, without touching what
        // is already on the canvas.
        Layer layer(settings.width, settings.height);
        const bool stroke = record.brush->brushType() == kPLBrushStroke;
        // Gradient and image paints use their first colour here.
        const std::vector<ColorT<float>> colors =
            record.colors.empty() ? std::vector<ColorT<float>>{ColorT<float>(1, 1, 1, 1)}
                                  : record.colors;
        // At least 1, since it is a divisor; colors likewise holds at least one entry, white by
        // default. With a cycle of 2 and three colours, characters 0 and 1 take the first, 2 and 3
        // the second, 4 and 5 the third, and 6 starts over.
        const size_t cycle = std::max<size_t>(record.cycleLength, 1);
        auto colorOf = [&](size_t i) { return colors[(i / cycle) % colors.size()]; };
        const float distance = record.offset * percent;
        // The angle is in radians, and with y pointing down a positive one turns clockwise. An
        // offset of 10 at font size 50 is 5 pixels; at a quarter turn the layer moves straight
        // down by 5.
        const float dx = distance * std::cos(record.angle);
        const float dy = distance * std::sin(record.angle);
        if (stroke) {
            if (record.strokeWidth > 0) {
                paintPass(layer, records, size, dx, dy, record.strokeWidth * percent / 2, false,
                          colorOf);
            }
        } else {
            paintPass(layer, records, size, dx, dy, 0, true, colorOf);
        }
        // Blur follows the font size like the other measures and is rounded to whole pixels, so
        // less than half a pixel means none: 3 at size 40 is 1.2, giving radius 1.
        layer.blur(static_cast<int>(std::lround(record.blur * percent)));
        canvas.over(layer, std::clamp(record.brush->opacity() / 100.0f, 0.0f, 1.0f));
    }
    return toBytes(canvas);
}

}  // namespace Tolvane::Core
