// Paints a block of text into an RGBA picture of a given size: the text engine lays the text out
// in a frame of the picture (TextBuilder, box text: lines broken at the frame's width and at
// "\n", one line height apart, each line aligned in the frame by its advance width), and the
// painter draws each laid-out glyph where the layout put it: outline glyphs through FreeType's
// anti-aliased rasteriser, colour glyphs (emoji) from their bitmaps. A plain text has an optional
// outline pass (stroke width in percent of the font size, centred on the glyph outline) and a
// fill pass over it; a text style (TextStyleFile) replaces both with its stack of layers, each
// offset, blurred and coloured as its record says.
//
// The picture is premultiplied RGBA, rows top first. Painting holds FontRegistry::Mutex() from
// layout to the last glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Text/TextStyleFile.h"

namespace Tolvane::Core {

struct TextCanvasSettings {
    int width = 0;
    int height = 0;
    // The text frame, top-left origin, y down.
    RectT<float> area;
    int fontSize = 0;
    // A family name, a font file, or empty / "system" for the default font.
    std::string font;
    std::string content;
    std::optional<ColorT<float>> fill;
    std::optional<ColorT<float>> stroke;
    // Percent of the font size.
    int strokeWidth = 0;
    // 0 left, 1 right, 2 centre; 3 (justified) and 4 (natural) lay out as left.
    int alignment = 0;
    // Baseline to baseline in pixels; 0 (or less) takes the standard line spacing of the text
    // engine, 1.2 x the font size.
    int lineHeight = 0;
    // Layers of a text style; when present they are painted instead of fill and stroke.
    std::vector<CustomTextStyleData> style;
};

class TextCanvasPainter {
public:
    // The characters of the text laid out in the frame at the font size (pen positions on the
    // baseline in picture pixels, glyph boxes relative to the pen), each line moved across by
    // the alignment, and all moved down when a glyph would reach above the frame; false when
    // nothing can be laid out (no text, no font, a size below 1).
    static bool Layout(const TextCanvasSettings& settings,
                       std::vector<TextBuilder::LayoutData3>& records);
    // The union of the laid-out glyph boxes in picture pixels; empty when nothing is laid out.
    static RectT<float> InkBox(const std::vector<TextBuilder::LayoutData3>& records);
    // How tall the text is when laid out at size in a frame width wide and unbounded high:
    // from the frame's top to the lowest glyph box; 0 for a text without ink, and kUnfit when
    // not every character finds a place (a character wider than the frame).
    static float MeasureHeight(const TextCanvasSettings& settings, int size, float width);
    // The picture (width x height x 4 bytes); transparent where nothing is painted, empty for a
    // size that is not positive or beyond the pictures' row of WorkLimits.
    static std::vector<uint8_t> Paint(const TextCanvasSettings& settings);

    // The height of a text that fits no frame.
    static constexpr float kUnfit = 1e30f;
};

}  // namespace Tolvane::Core
