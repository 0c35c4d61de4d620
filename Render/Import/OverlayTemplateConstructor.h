// Builds the ZE1 or ZE2 template of an overlay (a camera template, a sticker, a filter) into a
// render tree that shows another template, for the managers of the camera mode
// (Camera/OverlayTemplateBuilder.h): the render context binds it to itself and hands it to them.
#pragma once

#include "Camera/OverlayTemplateBuilder.h"

namespace Tolvane::Core {

class OverlayTemplateConstructor {
public:
    // See OverlayTemplateBuilder; a Bodymovin or blank description builds nothing (false).
    static bool Build(RenderManager* manager, Config* config, const OverlayMainCompFactory& factory,
                      OverlayTemplate& built);
    // The builder for one tree.
    static OverlayTemplateBuilder BuilderFor(RenderManager* manager);
};

}  // namespace Tolvane::Core
