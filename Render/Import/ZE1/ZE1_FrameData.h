// What every ZE1 constructor shares to read animated values: a data file of the template's
// "datas/" folder (named by the description, so through the template path resolver; plain or
// packed) parsed as JSON, and the keyframe time of a frame of a layer's parent composition.
//
// ZE1 descriptions store animation baked, one value per frame of the parent composition; frame n
// becomes the TimeUnit of n at the parent composition's rate, mapped into the layer's local time,
// in whole milliseconds. Stateless; used while a template is built.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class Config;
class KeyframeStream;
class RenderLayer;

class ZE1_FrameData {
public:
    // Reads and parses the data file of that name; false (doc left null) when the name is
    // refused, the file is missing, too large or its document would pass the JSON reader's bound
    // of memory (which refuse the template: see Config::refuseDataFile), cannot be read or its
    // text does not parse (the last two named in a warning with the reason, such as "is nested
    // deeper than 512 levels").
    static bool Load(const Config* config, const std::string& name, JsonDocument& doc);

    // The frame rate of the layer's parent composition (0 without one).
    static double ParentFrameRate(const RenderLayer* layer);
    // The local time in milliseconds of frame `frame` of the parent composition at `fps`; without
    // a layer the frame's own time.
    static int64_t FrameMs(const RenderLayer* layer, int64_t frame, double fps);
    // The same at the layer's parent composition rate.
    static int64_t FrameMs(const RenderLayer* layer, int64_t frame) {
        return FrameMs(layer, frame, ParentFrameRate(layer));
    }

    // The interpolation of keys made from baked frames: hold for a hold-only stream or when the
    // description asks for hold keys, linear otherwise.
    static int Interpolation(const Config* config, const KeyframeStream* stream);
};

}  // namespace Tolvane::Core
