// Parameter streams of arbitrary values (code 7: colour curves, colour wheels, channel ranges),
// which a parameter table cannot describe since their values are subclasses of PropertyValue.
// The effects that hold one file it with AddArbitraryStream in their constructor, copy it with
// NamedGroupStream::addKeyframeStreamByCopy in their copy constructor and read it with
// ArbitraryValueAt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"

namespace Tolvane::Core {

// The stream filed in the group under key with its display name and default value; empty, with a
// log line, when the key holds something else.
std::shared_ptr<KeyframeStream> AddArbitraryStream(NamedGroupStream& group, const std::string& key,
                                                   const std::string& name,
                                                   const PropertyValue& value);

// The stream's value at ms as a T, or null when the stream is empty or holds another class.
// Without keyframes the default itself is answered, no copy is made.
template <class T>
std::shared_ptr<const T> ArbitraryValueAt(const std::shared_ptr<KeyframeStream>& stream,
                                          int64_t ms) {
    if (!stream) return nullptr;
    std::shared_ptr<PropertyValue> value =
        stream->keyframeSize() == 0 ? stream->defaultValue() : stream->progress(ms);
    return std::dynamic_pointer_cast<const T>(value);
}

}  // namespace Tolvane::Core
