/*
 * Gives the texture stroke brush its constructors and a copy that goes through both base parts, so
 * the clone shares its texture with the original brush.
 */
#include "Render/Shape/PLImageStrokeBrush.h"

#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

PLImageStrokeBrush::PLImageStrokeBrush(std::shared_ptr<GLTexture> texture)
    : PLStrokeBrush(kPLPatternImage, "ZE_Image_Strike_Brush"), PLImagePattern(std::move(texture)) {}

PLImageStrokeBrush::PLImageStrokeBrush(const PLImageStrokeBrush& other)
    : PLStrokeBrush(other), PLImagePattern(other) {}

PLImageStrokeBrush::~PLImageStrokeBrush() = default;

std::shared_ptr<PLBrush> PLImageStrokeBrush::copy() const {
    return std::make_shared<PLImageStrokeBrush>(*this);
}

}  // namespace Tolvane::Core
