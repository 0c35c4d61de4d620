#include "tolvane/TLTextCanvas.h"

namespace {

// (r, g, b, a) of a colour of four components, a grey of two as (g, g, g, a); false otherwise.
bool components(const TLColor& color, float out[4]) {
    const auto& c = color.components;
    if (c.size() == 4) {
        for (int i = 0; i < 4; ++i) out[i] = c[static_cast<size_t>(i)];
        return true;
    }
    if (c.size() == 2) {
        out[0] = out[1] = out[2] = c[0];
        out[3] = c[1];
        return true;
    }
    return false;
}

}  // namespace

TLTextCanvas::TLTextCanvas() : mInside(std::make_unique<TLTextCanvasInside>()) {}

TLTextCanvas::TLTextCanvas(const std::string& json)
    : mInside(std::make_unique<TLTextCanvasInside>(json)) {}

void TLTextCanvas::setArea(const TLRect& area) {
    mArea = area;
    mInside->setTextArea(static_cast<float>(area.x), static_cast<float>(area.y),
                         static_cast<float>(area.width), static_cast<float>(area.height));
}

void TLTextCanvas::setCanvasSize(const TLPoint& size) {
    mCanvasSize = size;
    mInside->setCanvasSize(static_cast<float>(size.x), static_cast<float>(size.y));
}

void TLTextCanvas::setFontSize(int size) {
    mFontSize = size;
    mInside->setFontSize(size);
}

void TLTextCanvas::setFont(const std::string& font) {
    mFont = font;
    mInside->setFont(font);
}

void TLTextCanvas::setFillColor(const TLColor& color) {
    mFillColor = color;
    float c[4];
    if (components(color, c)) mInside->setFillColor(c[0], c[1], c[2], c[3]);
}

void TLTextCanvas::setStrokeColor(const TLColor& color) {
    mStrokeColor = color;
    float c[4];
    if (components(color, c)) mInside->setStrokeColor(c[0], c[1], c[2], c[3]);
}

void TLTextCanvas::setStrokeWidth(int width) {
    mStrokeWidth = width;
    mInside->setStrokeWidth(width);
}

void TLTextCanvas::setContent(const std::string& content) {
    mContent = content;
    mInside->setContent(content);
}

void TLTextCanvas::setAlignment(unsigned alignment) {
    mAlignment = alignment;
    mInside->setAlignment(static_cast<int>(alignment));
}

void TLTextCanvas::setLineBreak(unsigned lineBreak) {
    mLineBreak = lineBreak;
    mInside->setLineBreak(static_cast<int>(lineBreak));
}
