/*
 * Files a keyframe stream of arbitrary type in a parameter group and gives it its default value.
 */
#include "Render/Effects/Color/ArbitraryStream.h"

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

std::shared_ptr<KeyframeStream> AddArbitraryStream(NamedGroupStream& group, const std::string& key,
                                                   const std::string& name,
                                                   const PropertyValue& value) {
    std::shared_ptr<KeyframeStream> stream =
        group.addKeyframeStream(key, name, PropertyValue::kArbitrary);
    if (!stream) {
        ZELogError("Parameter %s: the key holds a group, not a keyframe stream", key.c_str());
        return nullptr;
    }
    // This default is what ArbitraryValueAt answers while the stream has no keyframes.
    stream->setDefaultValue(value);
    return stream;
}

}  // namespace Tolvane::Core
