/*
 * Widens a glyph's box to cover synthetic bold and slant.
 */
#include "Render/Text/Character.h"

namespace Tolvane::Core {

RectT<float> Character::getBoundingBoxWithBoldAndItalic(int32_t pixelSize, bool bold,
                                                        bool italic) const {
    RectT<float> box = glyphBox;
    if (bold) {
        const float f = static_cast<float>(pixelSize) * 0.0266f;
        box.x -= f;
        box.y -= f;
        box.width += 2 * f;
        box.height += 2 * f;
    }
    if (italic) {
        // Runs after the bold step, so the slant uses the grown height.
        box.width += 0.2f * box.height;
        // Only the part below the baseline leans left: a bottom edge at 2 moves x by -0.4, one at
        // 0 not at all.
        box.x -= 0.2f * (box.y + box.height);
    }
    return box;
}

}  // namespace Tolvane::Core
