// Layout records for selector tests, without fonts: ' ' is a blank (its glyph is the face's
// space), words end before a blank or at the end, and '|' starts a new line (it makes no record).
#pragma once

#include <string>
#include <vector>

#include "Render/Text/TextBuilder.h"

namespace Tolvane::Core::TestLayouts {

inline std::vector<TextBuilder::LayoutData3> Make(const std::string& text) {
    std::vector<TextBuilder::LayoutData3> layout;
    uint32_t line = 0;
    uint32_t index = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '|') {
            ++line;
            continue;
        }
        Character c;
        c.spaceGlyphIndex = 3;
        c.glyphIndex = text[k] == ' ' ? 3 : 10 + static_cast<uint32_t>(text[k]);
        c.textIndex = index;
        size_t end = k;
        while (end + 1 < text.size() && text[end + 1] != ' ' && text[end + 1] != '|') ++end;
        c.wordEnd = index + static_cast<uint32_t>(end - k);
        c.setLineIndex(line, 0);
        layout.emplace_back(c);
        ++index;
    }
    return layout;
}

}  // namespace Tolvane::Core::TestLayouts
