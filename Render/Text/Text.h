// One block of text as layout sees it: the content split into lines, the pixel size, line
// height, faux styles, tracking, direction, a few face metrics and the per-line shape cache that
// shaping fills. Lives for one layout on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Render/Text/ShapeCacheElement.h"

namespace Tolvane::Core {

class Text {
public:
    Text(const std::string& content, FT_Face face, uint32_t pixelSize, bool truncate,
         uint32_t maxCount, bool bold, bool italic, int32_t lineHeight, bool adaptToMaxSize,
         float kerning, bool vertical);

    // Applies the character limit, drops '\r', turns tabs into spaces and splits at '\n' (a
    // trailing newline adds no empty line).
    void parseContent(const std::string& content);

    uint32_t getFontPixelWidth() const { return fontPixelWidth; }
    uint32_t getFontPixelHeight() const { return fontPixelHeight; }
    bool getAdaptToMaxSize() const { return adaptToMaxSize; }
    int32_t getLineHeight() const { return lineHeight; }
    bool getIsBold() const { return isBold; }
    bool getIsItalic() const { return isItalic; }
    float getKerning() const { return kerning; }
    bool getIsVertical() const { return isVertical; }
    std::vector<std::string>& getLines() { return lines; }
    void setKerning(float value) { kerning = value; }
    void setVertical(bool value) { isVertical = value; }

    bool isShapeCacheContainsLine(const std::string& line) const {
        return shapeCache.count(line) != 0;
    }
    // The line's shaped elements, null when it was not shaped.
    const std::vector<ShapeCacheElement>* findShapeCache(const std::string& line) const {
        auto it = shapeCache.find(line);
        return it == shapeCache.end() ? nullptr : &it->second;
    }
    std::vector<ShapeCacheElement>& getShapeCache(const std::string& line) {
        return shapeCache[line];
    }
    void insertShapeCache(const std::string& line, std::vector<ShapeCacheElement> elements) {
        shapeCache[line] = std::move(elements);
    }
    // The face of the first non-emoji element of the cache's first entry (the first element's
    // face when all are emoji); null for an empty cache or entry.
    FT_Face getFirstCharacterFace() const;

    int32_t capHeight = 0;
    int32_t ascenderHeight = 0;
    FT_Face face = nullptr;
    std::vector<std::string> lines;
    uint32_t fontPixelWidth = 0;
    uint32_t fontPixelHeight = 0;
    int32_t lineHeight = 0;
    float kerning = 0.0f;
    bool isBold = false;
    bool isItalic = false;
    bool isVertical = false;
    uint32_t maxCount = 0;
    bool truncate = false;
    bool adaptToMaxSize = false;
    std::unordered_map<std::string, std::vector<ShapeCacheElement>> shapeCache;
};

}  // namespace Tolvane::Core
