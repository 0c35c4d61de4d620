// TLTextCanvas: turns a string into a picture without a template. The application sets the
// canvas size, the text frame, the font and its size, colours, stroke, alignment and line
// breaking (and optionally a text style file), may let the canvas shrink the font until the text
// fits (adjustSize), and saves the picture as a PNG file. Each setting is kept here (getters
// return what was set) and forwarded to the inner TLTextCanvasInside, which paints with the
// engine's text engine.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tolvane/TLTemplate.h"
#include "tolvane/TLTextCanvasInside.h"
#include "tolvane/TLValue.h"

class TLTextCanvas {
public:
    TLTextCanvas();
    // A canvas built from a text description (TLTextCanvasInside); the getters are not filled
    // from it.
    explicit TLTextCanvas(const std::string& json);

    void setArea(const TLRect& area);
    const TLRect& area() const { return mArea; }
    void setCanvasSize(const TLPoint& size);
    const TLPoint& canvasSize() const { return mCanvasSize; }
    void setFontSize(int size);
    int fontSize() const { return mFontSize; }
    void setFont(const std::string& font);
    const std::string& font() const { return mFont; }
    // A colour of four components (r, g, b, a) is handed on; any other count leaves the inner
    // colour as it was (a grey of two is taken as (g, g, g, a)).
    void setFillColor(const TLColor& color);
    const TLColor& fillColor() const { return mFillColor; }
    void setStrokeColor(const TLColor& color);
    const TLColor& strokeColor() const { return mStrokeColor; }
    void setStrokeWidth(int width);
    int strokeWidth() const { return mStrokeWidth; }
    void setContent(const std::string& content);
    const std::string& content() const { return mContent; }
    void setAlignment(unsigned alignment);
    unsigned alignment() const { return mAlignment; }
    void setLineBreak(unsigned lineBreak);
    unsigned lineBreak() const { return mLineBreak; }
    // Baseline to baseline in pixels; 0 (the default) is the standard spacing, 1.2 x the font
    // size.
    void setLineHeight(int lineHeight);
    int lineHeight() const { return mLineHeight; }
    bool setStyleFile(const std::string& path) { return mInside->setStyleFile(path); }

    void adjustSize() { mInside->adjustSize(); }
    bool saveToPath(const std::string& path) { return mInside->saveToPath(path); }
    TLTextCanvasInside& inside() { return *mInside; }

    // Draws a text description of the first template format with the engine's text renderers:
    // "type" 3 (the default) as a text layer draws it on the GPU, any other type on the CPU.
    // fontPath, when not empty, replaces the description's font. The picture has straight alpha;
    // offset receives the picture's place relative to the description's start. nullopt, with
    // offset untouched, when nothing was drawn.
    static std::optional<TLImage> drawImage(const std::string& json, const std::string& fontPath,
                                            TLPoint& offset);

private:
    std::unique_ptr<TLTextCanvasInside> mInside;
    TLRect mArea;
    TLPoint mCanvasSize;
    int mFontSize = 0;
    std::string mFont;
    TLColor mFillColor;
    TLColor mStrokeColor;
    int mStrokeWidth = 0;
    std::string mContent;
    unsigned mAlignment = 0;
    unsigned mLineBreak = 0;
    int mLineHeight = 0;
};
