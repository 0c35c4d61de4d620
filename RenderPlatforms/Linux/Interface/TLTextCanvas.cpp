/*
 * Holds the text settings as the caller gave them and passes them on to a TLTextCanvasInside,
 * converted to the types it takes. Setters store the value first and forward it second, so the
 * members here keep the caller's exact input even where the inner object rounds, masks or does not
 * receive it. drawImage stands apart: it reads none of the stored settings, draws from its own
 * JSON and returns a picture that owns its pixels.
 */
#include "tolvane/TLTextCanvas.h"

#include <cstring>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/TextBuilder.h"

namespace {

// (r, g, b, a) of a colour of four components, a grey of two as (g, g, g, a); false otherwise.
bool components(const TLColor& color, float out[4]) {
    // The count of components alone decides the reading: {0.5, 1} becomes (0.5, 0.5, 0.5, 1). For
    // any other count out is left unwritten, so callers must test the result before using it.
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
    // A colour with an unsupported number of components stays in mFillColor but goes no further,
    // and mInside keeps the fill it had.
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

void TLTextCanvas::setLineHeight(int lineHeight) {
    mLineHeight = lineHeight;
    mInside->setLineHeight(lineHeight);
}

std::optional<TLImage> TLTextCanvas::drawImage(const std::string& json, const std::string& fontPath,
                                               TLPoint& offset) {
    using Tolvane::Core::TextBuilder;
    // Straight alpha, as TLImage holds it; the font path is the application's and used as given.
    Tolvane::Core::Vec2T<float> drawn(0, 0);
    TextBuilder::ImageDataS* image = TextBuilder::DrawImage(json, fontPath, &drawn, false);
    // Null leaves nothing to release; from here on, every way out must call ReleaseImage exactly
    // once.
    if (image == nullptr) return std::nullopt;
    // The row check keeps the copy below from reading past a row: a width of 10 needs at least 40
    // bytes.
    if (!image->valid || image->pixels == nullptr || image->width <= 0 || image->height <= 0 ||
        image->rowBytes < image->width * 4) {
        TextBuilder::ReleaseImage(image);
        return std::nullopt;
    }
    TLImage picture;
    picture.width = image->width;
    picture.height = image->height;
    // The result is packed without padding while the source may have some: at width 10 and
    // rowBytes 64, each step copies 40 bytes and skips 24.
    const size_t row = static_cast<size_t>(image->width) * 4;
    picture.rgba.resize(row * static_cast<size_t>(image->height));
    for (int y = 0; y < image->height; ++y) {
        std::memcpy(picture.rgba.data() + row * static_cast<size_t>(y),
                    image->pixels + static_cast<size_t>(image->rowBytes) * static_cast<size_t>(y),
                    row);
    }
    TextBuilder::ReleaseImage(image);
    // Written only on success, so after nullopt the caller's offset is unchanged.
    offset = TLPoint{drawn.x, drawn.y};
    return picture;
}
