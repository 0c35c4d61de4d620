/*
 * Moves the given texture pointer into the pattern and defines its virtual destructor.
 */
#include "Render/Shape/PLImagePattern.h"

#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

PLImagePattern::PLImagePattern(std::shared_ptr<GLTexture> texture) : mTexture(std::move(texture)) {}

PLImagePattern::~PLImagePattern() = default;

}  // namespace Tolvane::Core
