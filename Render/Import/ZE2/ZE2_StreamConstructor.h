// Fills a layer's property tree from the stream nodes of a ZE2 description: named groups are
// walked side by side with the layer's own groups, keyframe streams get their flags, defaults
// and keys, indexed groups create their children (effects, masks, vector items), layer styles
// are created on demand and "ADBE Marker" nodes set the layer's time extension. Stateless.
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class BaseAnimation;
class BaseStream;
class IndexedGroupStream;
class NamedGroupStream;
class RenderLayer;
class TextAnimator;

class ZE2_StreamConstructor {
public:
    // Fills the layer's root group from root (the layer's "ss" node).
    static void ConstructStream(RenderLayer* layer, const JsonValue& root);
    // Fills group from node. context is the shape group (PLGroup) whose vector items are being
    // read, the text animator (TextAnimator) whose properties and selectors are being read, or
    // null; without a layer, an animator list's context is the TextAnimatorGroup to fill.
    static void ConstructNamedStream(RenderLayer* layer,
                                     const std::shared_ptr<NamedGroupStream>& group,
                                     const JsonValue& node, void* context);
    // Creates one object per child of node by the group's match name and inserts it.
    static void ConstructIndexedStream(RenderLayer* layer,
                                       const std::shared_ptr<IndexedGroupStream>& group,
                                       const JsonValue& node, void* context);
    // The text animator property that owns the stream of that match name: the animator's own
    // for the streams of a skew, colour or tracking property it already has, else a new one;
    // null for any other name.
    static std::shared_ptr<BaseAnimation> GetTextAnimation(TextAnimator* animator,
                                                           const std::string& matchName);
    // An integer "f" of node replaces the stream's whole flag word.
    static void SetStreamFlags(const std::shared_ptr<BaseStream>& stream, const JsonValue& node);
};

}  // namespace Tolvane::Core
