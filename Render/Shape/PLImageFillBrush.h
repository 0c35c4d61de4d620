// A fill painted with a texture (glyph bitmaps, emoji, collage cells); it paints only while
// the pattern holds a texture.
#pragma once

#include "Render/Shape/PLFillBrush.h"
#include "Render/Shape/PLImagePattern.h"

namespace Tolvane::Core {

class PLImageFillBrush : public PLFillBrush, public PLImagePattern {
public:
    explicit PLImageFillBrush(std::shared_ptr<GLTexture> texture);
    PLImageFillBrush(const PLImageFillBrush& other);
    ~PLImageFillBrush() override;

    bool valid() const override { return texture() != nullptr && PLFillBrush::valid(); }
    std::shared_ptr<PLBrush> copy() const override;
};

}  // namespace Tolvane::Core
