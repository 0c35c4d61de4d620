// Turns one layer object of a ZE1 composition into a layer of the render tree: the class from the
// "type" bits (null 0x400, camera 0x4, a source 0x1, adjustment 0x200; text for a source naming a
// text asset, its text filled later by the template constructor), then identity, timing ("range",
// "stretch"), transform (static, or per frame from a data file), time remapping, local matrix,
// effects, and for source layers the source id, blend mode, track matte, mask (vector shapes per
// frame) and layer styles.
//
// Per-frame data files are read through the Config (the template path resolver inside "datas/",
// plain or packed); element i is the value at frame i of the parent composition. Timing is set
// before any data file is read, because frames map to layer time through it. Members of a wrong
// type or size are skipped and leave the defaults; nothing is read past the end of an array.
// Stateless.
#pragma once

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class Config;
class RenderAVLayer;
class RenderCameraLayer;
class RenderComp;
class RenderLayer;

class ZE1_LayerConstructor {
public:
    // A new layer on the composition (not yet in its layer list), or null when the object has no
    // integer "type" or the type is not built from ZE1 descriptions.
    static RenderLayer* ConstructLayer(RenderComp* comp, Config* config, const JsonValue& object);
    static void ConstructBaseLayer(RenderLayer* layer, Config* config, const JsonValue& object);
    static void ConstructCameraLayer(RenderCameraLayer* layer, Config* config,
                                     const JsonValue& object);
    static void ConstructAVLayer(RenderAVLayer* layer, Config* config, const JsonValue& object);
    // An object is the static transform; a string names a data file with one transform object
    // per frame. A text layer takes its anchor as written, others less the anchor offset.
    static void ParseTransform(RenderLayer* layer, Config* config, const JsonValue& value,
                               bool textLayer);
    // Masks read straight into the layer's MaskGroup from ZE1 outline data, beside the
    // compatible mask renderer that "mask" feeds: an array holds lists of outlines; a string names
    // a data file whose object's "data" array holds such lists. Each outline object ("lines": an
    // array of segments, each 2 points [x, y] for a line or 4 for a cubic with two control
    // points; "open": true leaves it open; "hole": true reverses it) becomes one unanimated
    // additive mask. Segments of another length, outlines without a readable segment and members
    // of a wrong type are skipped.
    static void ParseMask(RenderAVLayer* layer, Config* config, const JsonValue& value);
};

}  // namespace Tolvane::Core
