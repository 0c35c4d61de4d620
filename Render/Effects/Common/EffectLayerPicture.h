// The source picture of a layer that an effect names by id (a blur map, a frame image): the
// picture of the layer's source alone, without its masks, transform or effects, at the frame
// being drawn. Null when the id is empty, no visible layer of the effect's composition has it,
// the effect is an inner pass of another (isSubEffect), or the layer shows no source picture.
// The effect's own layer gives its source picture as it stands, or the effect's input when it is
// an adjustment, light or camera layer (which have no source of their own). Another layer is
// prepared for the time first, so its source holds that frame. Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderEffect;

std::shared_ptr<GLTexture> EffectLayerPicture(const RenderEffect& effect,
                                              const std::string& layerId, const TimeUnit& localTime,
                                              const std::shared_ptr<GLTexture>& input);

}  // namespace Tolvane::Core
