// A stroke painted with a texture (glyph bitmaps, emoji, collage cells); it paints only while
// the pattern holds a texture.
#pragma once

#include "Render/Shape/PLImagePattern.h"
#include "Render/Shape/PLStrokeBrush.h"

namespace Tolvane::Core {

class PLImageStrokeBrush : public PLStrokeBrush, public PLImagePattern {
public:
    explicit PLImageStrokeBrush(std::shared_ptr<GLTexture> texture);
    PLImageStrokeBrush(const PLImageStrokeBrush& other);
    ~PLImageStrokeBrush() override;

    bool valid() const override { return texture() != nullptr && PLStrokeBrush::valid(); }
    std::shared_ptr<PLBrush> copy() const override;
};

}  // namespace Tolvane::Core
