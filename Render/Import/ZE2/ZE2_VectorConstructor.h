// Builds the vector items of a shape layer from a ZE2 description: groups, rectangles, ellipses,
// stars, free paths, solid and gradient strokes and fills, trim paths and repeaters. Each child
// node of a vector contents group becomes one item of the target PLGroup (the context group, or
// the layer's root group), its own property group filled through the stream constructor, and is
// inserted at the child's index. Nested vector groups receive their own items. Stateless.
#pragma once

#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class PLGroup;
class RenderLayer;

class ZE2_VectorConstructor {
public:
    // Whether items of a group of this match name are vector items.
    static bool IsVectorContents(const std::string& groupMatchName);
    // One child node ("m", "i", "gs" read by the caller) of a vector contents group. Nothing is
    // built on a layer that is not a shape layer or for an unknown match name.
    static void ConstructItem(RenderLayer* layer, const JsonValue& child,
                              const std::string& matchName, int index, PLGroup* target);
    // The layer's "ADBE Root Vectors Group" node: as an indexed group its children are the root
    // group's items; as a named group it fills the root group's streams.
    static void ConstructRoot(RenderLayer* layer, const JsonValue& node, int kind);
};

}  // namespace Tolvane::Core
