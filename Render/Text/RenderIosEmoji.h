// Draws an emoji text into a square colour bitmap from the colour emoji font of the system
// fonts (a CBDT font read through FreeType). The whole text is shaped at once, so ZWJ sequences,
// flags, keycaps and skin tones give one glyph. The font has one strike (136 x 128 pixels at
// 109 ppem); its glyphs are scaled with a fixed box filter so that they fit the square, and the
// baseline sits |size / 2 - (ascent + descent) / 2| above the bottom edge. Without an emoji font
// the bitmap is transparent (logged once per renderer). Used by one thread.
#pragma once

#include <cstdint>

typedef struct FT_FaceRec_* FT_Face;

namespace Tolvane::Core {

class RenderIosEmoji {
public:
    explicit RenderIosEmoji(uint32_t size);
    RenderIosEmoji(const RenderIosEmoji&) = delete;
    RenderIosEmoji& operator=(const RenderIosEmoji&) = delete;

    // width x height x 4 bytes, blue, green, red, alpha with straight (not premultiplied)
    // alpha, from malloc; the caller releases them with free. Null only when memory runs out.
    uint8_t* renderEmojiWithWidth(const char* text);

    // The first registered system face with colour bitmap strikes, or null.
    static FT_Face FindEmojiFace();

    uint32_t width;
    uint32_t height;
    uint32_t fontSize;

private:
    bool mMissingLogged = false;
};

}  // namespace Tolvane::Core
