// Builds one element of a ZE1 layer's "layerStyles" array: the style comes from the layer-style
// registry by its "name" ("solidFill/enabled", "dropShadow/enabled" or "frameFX/enabled"), and
// "data" fills its parameters, either as one array of numbers (the style's defaults) or as the
// name of a data file holding one such array per frame of the parent composition (keyframes).
//
// The numbers come in a fixed order per style; a colour takes three numbers (alpha 1), opacities
// are 0..1 and stored as percent, the drop shadow's size is stored times 3. An array shorter than
// its style needs changes nothing. Stateless.
#pragma once

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class Config;
class RenderAVLayer;
class RenderLayerStyle;

class ZE1_LayerStyleConstructor {
public:
    // A new, filled style for the layer (owned by the caller); null, with the warning "Can not
    // find layer style named <name>", for a name the registry does not know.
    static RenderLayerStyle* ConstructLayerStyle(RenderAVLayer* layer, const Config* config,
                                                 const JsonValue& object);
    static void LoadColorOverlay(RenderLayerStyle* style, const Config* config,
                                 const JsonValue& object);
    static void LoadDropShadow(RenderLayerStyle* style, const Config* config,
                               const JsonValue& object);
    static void LoadStroke(RenderLayerStyle* style, const Config* config, const JsonValue& object);
};

}  // namespace Tolvane::Core
