// TLTextCanvasInside: the text canvas's state and painting. Text is laid out by the engine's
// text engine in a frame of a picture of the canvas size (lines broken at the frame's width and
// at "\n", one line height apart, aligned left, right or centre in the frame) and painted as
// premultiplied RGBA: an outline pass (stroke colour, stroke width in percent of the font size)
// and a fill pass over it, or the layers of a text style file instead. adjustSize shrinks the
// font size until every line fits the frame's height.
//
// A canvas can be built from a text description (JSON): "size" [w, h] sets the canvas size;
// "ui" {"default": text, "font": name, "size": font size, "fill": "#AARRGGBB", "stroke": colour,
// "width": stroke width, "align": 0 left / 1 right / 2 centre, "line_height": baseline to
// baseline in pixels, "area": [x, y, w, h] the text frame, "editSize": [w, h] the canvas size
// with the frame the whole canvas, after which "size" and "area" are ignored}. Values of another
// type are ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvane/TLValue.h"

class TLTextCanvasInside {
public:
    TLTextCanvasInside();
    // From a text description; text that is not a JSON object gives an empty canvas.
    explicit TLTextCanvasInside(const std::string& json);
    virtual ~TLTextCanvasInside();
    TLTextCanvasInside(const TLTextCanvasInside&) = delete;
    TLTextCanvasInside& operator=(const TLTextCanvasInside&) = delete;

    void setCanvasSize(float width, float height);
    void setTextArea(float x, float y, float width, float height);
    void setFontSize(int size);
    // A family name, a font file, or empty / "system" for the default font.
    void setFont(const std::string& font);
    void setContent(const std::string& content);
    void setStrokeWidth(int width);
    void setFillColor(float r, float g, float b, float a);
    void setStrokeColor(float r, float g, float b, float a);
    // 0 left, 1 right, 2 centre, 3 justified, 4 natural (the last two lay out as left).
    void setAlignment(int alignment);
    // Stored; lines are broken between words at the frame's width.
    void setLineBreak(int lineBreak);
    // Baseline to baseline in pixels; 0 (the default) is the standard spacing, 1.2 x the font
    // size.
    void setLineHeight(int lineHeight);
    void updateParagraphStyle();
    // Loads the layers of a text style file (a style folder's "ze.json", or the folder); false,
    // with the style left as it was, when it has no layer.
    bool setStyleFile(const std::string& path);
    // Why the last setStyleFile read nothing when the file was refused for a bound of the engine,
    // starting with its path ("/s/ze.json is larger than 256 MiB", "... is nested deeper than
    // 512 levels"); empty otherwise.
    const std::string& styleRefusal() const;

    // While the size is above 3: measure at the size, take one off, stop when the frame's height
    // is at least the measured height + 1; the size becomes the one that fitted (or 4).
    void adjustSize();
    // canvas width x height x 4 bytes, premultiplied RGBA, top row first; empty for an empty
    // or oversized canvas.
    std::vector<uint8_t> getCanvasData() const;
    // The picture as a PNG file (straight alpha); false for an empty path or a failed write.
    bool saveToPath(const std::string& path) const;
    // The union of the glyph boxes of the text as the text engine lays it out, in canvas
    // pixels; nullopt when nothing is laid out.
    std::optional<TLRect> inkBox() const;

    int fontSize() const;
    int lineHeight() const;
    TLPoint canvasSize() const;
    TLRect textArea() const;
    const std::string& content() const;

private:
    struct Private;
    std::unique_ptr<Private> mPrivate;
};
