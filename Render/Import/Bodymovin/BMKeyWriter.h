// Reads the key list of one Bodymovin property and writes it into a keyframe stream with the
// format's timing: the segment from key k to key k + 1 eases with key k's "o" (the start key's
// out tangent) and key k's "i" (the next key's in tangent), and moves along key k's "to" and
// "ti" (the start key's spatial out tangent, the next key's spatial in tangent). A key with "h"
// holds; the last key is linear. Key times are frames of the layer's composition and become
// milliseconds of the layer's own time.
#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"

namespace Tolvane::Core {

class KeyframeStream;
class RenderLayer;

class BMKeyWriter {
public:
    // Builds the value of one key from its "s" (or the previous key's "e"); false when it has
    // none of the stream's kind.
    using ValueReader = std::function<bool(const JsonValue&, std::shared_ptr<PropertyValue>&)>;

    BMKeyWriter(std::shared_ptr<KeyframeStream> stream, RenderLayer* layer);

    // The key objects of keys, in order; elements that are not objects are skipped, and a key
    // without a value of its own takes the previous key's "e".
    void read(const JsonValue& keys, const ValueReader& valueOf);
    // One key read: its value becomes the default; more become keyframes.
    void write();

    const std::vector<BMKeyframe>& keys() const { return mKeys; }

private:
    std::shared_ptr<KeyframeStream> mStream;
    RenderLayer* mLayer;
    std::vector<BMKeyframe> mKeys;
};

}  // namespace Tolvane::Core
