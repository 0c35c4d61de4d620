// Fills a ZE1 text layer from the text description of its text asset (the root object of the
// data file the asset's "text_anim" names): the text style its builder reads ("text_property"),
// the Source Text document and its per-frame texts ("document"), the animator group's name and
// reference size, and the text animators with their properties and range selectors
// ("animator").
//
// Animated values are baked, one per frame of the layer's parent composition from "index" on;
// frame n becomes the layer's local time of that frame in milliseconds, keyed linearly. Font
// file names of the style go through the template path resolver's font form. A description
// without "document" still gives the Source Text the style's document (content included), so
// that the layer draws its text and its text can be replaced. Members of a wrong type are
// skipped and leave the defaults; values the stream does not take are dropped. Stateless.
#pragma once

#include <rapidjson/document.h>

#include <memory>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class BaseSelector;
class Config;
class KeyframeStream;
class RenderTextLayer;
class TextAnimator;

class ZE1_TextConstructor {
public:
    // Fills the layer from the description object.
    static void ConstructText(RenderTextLayer* layer, Config* config, const JsonValue& description);
    // Keys from a "value" array of {"index", "value"} entries; an entry without an integer
    // "index" lands on the previous entry's frame.
    static void LoadTextAnimationIndexedData(RenderTextLayer* layer, Config* config,
                                             const std::shared_ptr<KeyframeStream>& stream,
                                             const JsonValue& object);
    // One animator from its object, members in document order; fps is the parent composition's.
    static void LoadTextAnimator(RenderTextLayer* layer, Config* config, TextAnimator& animator,
                                 const JsonValue& object, double fps);
    // Keys for consecutive frames from "index" (default 0): "value2" when present, else "value".
    static void LoadTextAnimationData(RenderTextLayer* layer, Config* config,
                                      const std::shared_ptr<KeyframeStream>& stream,
                                      const JsonValue& object, double fps);
    // A range selector, or empty when "type" is not the integer 1.
    static std::shared_ptr<BaseSelector> LoadTextSelector(RenderTextLayer* layer, Config* config,
                                                          const JsonValue& object, double fps);
    // A text the user cannot replace: every Source Text document of the layer (each keyframe's,
    // or the default without keyframes) becomes adaptive with standard line spacing off.
    static void MarkFixedText(RenderTextLayer* layer);
};

}  // namespace Tolvane::Core
