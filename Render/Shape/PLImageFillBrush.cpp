/*
 * Gives the texture fill brush its constructors and a copy that clones the whole brush behind a
 * PLBrush pointer, the clone sharing its texture with the original.
 */
#include "Render/Shape/PLImageFillBrush.h"

#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

PLImageFillBrush::PLImageFillBrush(std::shared_ptr<GLTexture> texture)
    : PLFillBrush(kPLPatternImage, "ZE_Image_Fill_Brush"), PLImagePattern(std::move(texture)) {}

PLImageFillBrush::PLImageFillBrush(const PLImageFillBrush& other)
    : PLFillBrush(other), PLImagePattern(other) {}

PLImageFillBrush::~PLImageFillBrush() = default;

std::shared_ptr<PLBrush> PLImageFillBrush::copy() const {
    return std::make_shared<PLImageFillBrush>(*this);
}

}  // namespace Tolvane::Core
