// Reads the keyframes of a ZE2 description (inside ze.json and in the animation.json overlay)
// into keyframe streams, and the time-extension commands of layer markers into a layer's
// time-extension record. Stateless.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class KeyframeStream;
class RenderLayer;
class RenderManager;

class ZE2_AnimationConstructor {
public:
    // Applies the entries of an animation overlay ({"p" stream path, "k" keys, optional "t" type
    // code}) to the tree of manager: compIdNames maps the path's composition id to the
    // composition's name. Entries that lead nowhere are skipped. With hold every key is a hold
    // key. Returns how many entries were applied.
    static int ParseAnimation(RenderManager* manager, const JsonValue& entries,
                              const std::map<int64_t, std::string>& compIdNames, bool hold);

    // Adds every key of keys ({"t" seconds, "i" interpolation, "v" value, optional "e" ease and
    // "s" spatial tangents}) to stream, values read with type and matchName. With hold every key
    // is a hold key and no spatial tangents are set. Keys with a missing or mistyped member, a
    // value that cannot be built or a time that has no millisecond form are skipped. Returns
    // how many keys the stream took.
    static int AddKeyframes(const std::shared_ptr<KeyframeStream>& stream, int type,
                            const JsonValue& keys, const std::string& matchName, bool hold);

    // Builds one time-extension record from marker keys ({"t", "v": {"c", "t"}}) and sets it on
    // the layer; nothing is set when no comment is recognised. Returns whether a record was
    // set and taken.
    static bool ParseTimeExtendData(RenderLayer* layer, const JsonValue& keys);

    // The millisecond time of a key's "t" in seconds, truncated toward zero; false for a
    // non-number, a non-finite number or one whose milliseconds do not fit.
    static bool KeyTimeToMilliseconds(const JsonValue& seconds, int64_t& ms);
};

}  // namespace Tolvane::Core
