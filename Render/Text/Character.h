// One laid-out glyph: what shaping found (face, glyph, code point, script, direction, emoji),
// what the glyph renderer made of it (outline paths or a bitmap, metrics) and where line layout
// put it. Copies share the paths and the bitmap.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"

typedef struct FT_FaceRec_* FT_Face;

namespace Tolvane::Core {

class PLPath;

class Character {
public:
    // A glyph bitmap, released with free when the last holder lets go.
    struct BitmapBuffer {
        BitmapBuffer() = default;
        BitmapBuffer(const BitmapBuffer&) = delete;
        BitmapBuffer& operator=(const BitmapBuffer&) = delete;
        ~BitmapBuffer() { std::free(data); }
        uint8_t* data = nullptr;
        uint64_t size = 0;
        uint64_t rowBytes = 0;
        uint64_t width = 0;
        uint64_t height = 0;
    };

    // Bitmap pixel formats: four bytes blue, green, red, alpha (straight alpha).
    static constexpr int32_t kPixelModeBGRA = 7;

    void setSize(int32_t w, int32_t h) { size = Vec2i(w, h); }
    Vec2i getSize() const { return size; }
    void setIsRotating(bool value) { isRotating = value; }
    bool getIsRotating() const { return isRotating; }
    void setIsRTL(bool value) { isRTL = value; }
    bool getIsRTL() const { return isRTL; }
    void setScript(std::string value) { script = std::move(value); }
    std::string getScript() const { return script; }
    void setLineIndex(uint32_t line, uint32_t index) {
        lineIndex = line;
        indexInLine = index;
    }
    uint32_t getLineIndex() const { return lineIndex; }
    uint32_t getIndexInLine() const { return indexInLine; }
    void setBitmapBuffer(std::shared_ptr<BitmapBuffer> buffer) { bitmapBuffer = std::move(buffer); }
    // The glyph box grown for faux bold (by p x 0.0266 on every side) and faux italic (a shear
    // of 0.2 of the height).
    RectT<float> getBoundingBoxWithBoldAndItalic(int32_t pixelSize, bool bold, bool italic) const;
    // True when the glyph is the face's space.
    bool isSpace() const { return glyphIndex == spaceGlyphIndex; }

    Vec2i size;
    RectT<float> glyphBox;  // relative to the pen, y downwards
    Vec2i bearing;
    Vec2i vertBearing;
    Vec2i advance;
    Vec2T<float> penPosition;
    Vec2T<float> centerOffset;
    AffineT<float> transform;
    bool isEmoji = false;
    bool isRotating = false;
    bool isRTL = false;
    uint32_t codepoint = 0;
    uint32_t glyphIndex = 0;
    uint32_t lineIndex = 0;
    uint32_t indexInLine = 0;
    std::string text;
    FT_Face face = nullptr;
    uint32_t spaceGlyphIndex = 0;
    std::string script;
    uint32_t baseIndex = 0;
    uint32_t textIndex = 0;
    uint32_t wordStart = 0;
    uint32_t wordEnd = 0;
    bool isJoiningScript = false;
    uint32_t joinStart = 0;
    uint32_t joinEnd = 0;
    std::vector<std::shared_ptr<PLPath>> paths;
    std::shared_ptr<BitmapBuffer> bitmapBuffer;
    bool isBitmap = false;
    int32_t pixelMode = 0;
};

}  // namespace Tolvane::Core
