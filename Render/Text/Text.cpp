/*
 * Splits content into the lines that shaping and line layout work on, and later finds a face among
 * the shaped results. The constructor stores the settings and splits at once, so the lines exist
 * before the shape cache is filled. Until shaping has filled that cache, the face lookup returns
 * null.
 */
#include "Render/Text/Text.h"

#include "Render/Text/TextUtil.h"

namespace Tolvane::Core {

Text::Text(const std::string& content, FT_Face face, uint32_t pixelSize, bool truncate,
           uint32_t maxCount, bool bold, bool italic, int32_t lineHeight, bool adaptToMaxSize,
           float kerning, bool vertical)
    : face(face),
      fontPixelWidth(pixelSize),
      fontPixelHeight(pixelSize),
      lineHeight(lineHeight),
      kerning(kerning),
      isBold(bold),
      isItalic(italic),
      isVertical(vertical),
      maxCount(maxCount),
      truncate(truncate),
      adaptToMaxSize(adaptToMaxSize) {
    parseContent(content);
}

void Text::parseContent(const std::string& content) {
    lines.clear();
    size_t end = content.size();
    if (truncate) {
        uint32_t count = 0;
        const char* text = content.c_str();
        size_t at = 0;
        while (at < content.size()) {
            int32_t length = 0;
            TextUtil::Utf8ToUtf32(text + at, length);
            // Line breaks do not use up the limit: with maxCount 2, "a\nbc" is cut after b, at
            // byte 3. A length of 0 moves on by one byte, so the loop still ends.
            if (length == 0 || (length == 1 && (text[at] == '\n' || text[at] == '\r'))) {
                ++at;
                continue;
            }
            at += static_cast<size_t>(length);
            ++count;
            if (count >= maxCount) {
                end = at;
                break;
            }
        }
    }
    std::string line;
    for (size_t i = 0; i < end; ++i) {
        const char c = content[i];
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line.push_back(c == '\t' ? ' ' : c);
    }
    if (!line.empty()) lines.push_back(std::move(line));
}

FT_Face Text::getFirstCharacterFace() const {
    // The cache is an unordered map, so its first entry can belong to any line of the text.
    if (shapeCache.empty()) return nullptr;
    const std::vector<ShapeCacheElement>& first = shapeCache.begin()->second;
    if (first.empty()) return nullptr;
    for (const ShapeCacheElement& element : first)
        if (!element.isEmoji) return element.face;
    return first.front().face;
}

}  // namespace Tolvane::Core
