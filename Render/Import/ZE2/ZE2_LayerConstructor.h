// Builds one layer of a ZE2 composition from its layer object: the class from the kind "l" and
// the flag word "f", then identity, links, source, blending, matte and timing from the short
// keys, and finally the property tree "ss". Stateless.
#pragma once

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class RenderComp;
class RenderLayer;

class ZE2_LayerConstructor {
public:
    // A new layer with comp as parent (the caller adds it to comp and owns it), or null when the
    // kind and flags name no layer class that can be built.
    static RenderLayer* ConstructLayer(RenderComp* comp, const JsonValue& json);
    // Applies the keys after the class choice; "ss" last, so that markers see the timing.
    static void ConstructBaseLayer(RenderLayer* layer, const JsonValue& json);
};

}  // namespace Tolvane::Core
