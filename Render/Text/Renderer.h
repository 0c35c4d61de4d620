// The glyph renderer and line layout of one layout: turns the shaped records of a Text into
// Characters with geometry (outline paths with faux bold and italic, or a bitmap for colour
// glyphs and emoji) and places them on lines: point text on its own lines, box text wrapped into
// a paragraph box (after spaces and between ideographs, right-to-left runs filled from their
// logical start), fitted box text at the box scale where it just fits. Used by one thread
// holding FontRegistry::Mutex(): it sets sizes on shared faces and loads glyphs into them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Text/Character.h"
#include "Render/Text/RenderIosEmoji.h"

namespace Tolvane::Core {

class Text;
class TextBox;

class Renderer {
public:
    static constexpr uint32_t kEmojiSize = 80;
    // Most attempts of the fit search.
    static constexpr int kMaxFitSteps = 64;

    Renderer();

    // The characters of one line of the text, from its shape cache.
    void renderLine(std::vector<Character>& out, Text& text, const std::string& line);
    // Gives the character its geometry; false when it is not to be drawn.
    bool renderGlyph(Text& text, Character& c, bool useShapedAdvance);
    std::shared_ptr<Character::BitmapBuffer> getBitmapBuffer(const std::string& text) const;
    void insertBitmapBuffer(const std::string& text, std::shared_ptr<Character::BitmapBuffer> b);

    // Cap height and ascender of the text's face at its pixel size.
    void initLayoutParam(Text& text);
    void getTextLinePosition(Text& text);
    void getTextboxPosition(Text& text, TextBox& box);
    float getTextboxPositionAdapt(float& scale, Text& text, TextBox& box);
    // The box scale at which the text just fits (1 when it fits the box as it is); a box of
    // zero width or height fits nothing: lines stay empty and 1 is returned.
    float getTextBoxAdaptRatio(Text& text, TextBox& box);
    std::pair<float, float> calculateMaxScale(Text& text,
                                              const std::vector<std::vector<Character>>& rendered,
                                              TextBox& box);

    std::vector<std::vector<Character>> lines;
    bool forceFirstLine = true;
    std::map<FT_Face, int32_t> faceSizes;
    std::map<std::string, std::shared_ptr<Character::BitmapBuffer>> bitmapCache;
    std::unique_ptr<RenderIosEmoji> emojiRenderer;

private:
    struct Frame;
    std::vector<std::vector<Character>> renderAll(Text& text);
    bool setFaceSize(FT_Face face, int32_t size);
    // Places the characters of one source line into output lines; onFull is called for each
    // full line and returns false to stop. Returns false when stopped.
    template <typename OnFull, typename OnPlace>
    bool fillSourceLine(std::vector<Character>& chars, const Frame& frame, float& y,
                        std::vector<Character>& current, OnFull onFull, OnPlace onPlace);
};

}  // namespace Tolvane::Core
