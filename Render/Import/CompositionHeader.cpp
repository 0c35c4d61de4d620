/*
 * Reads a composition object's duration and size and applies each one independently, so a bad size
 * does not stop a good duration.
 */
#include "Render/Import/CompositionHeader.h"

#include <cstdint>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Core {

void ApplyCompositionDurationAndSize(RenderComp& comp, const JsonValue& object) {
    int64_t frames = 0;
    const JsonValue* duration = JsonReader::Find(object, "duration");
    // The sign check must come before the cast, since -1 would become a huge unsigned frame count.
    if (duration != nullptr && JsonReader::IsInteger(*duration) &&
        JsonReader::ToInt64(*duration, frames) && frames >= 0) {
        comp.setCompDuration(static_cast<unsigned long>(frames), false);
    }
    const JsonValue* size = JsonReader::GetArray(object, "size");
    int32_t width = 0;
    int32_t height = 0;
    // Width and height are applied together or not at all: [1080, 0] changes nothing, and elements
    // after the second are ignored.
    if (size != nullptr && size->Size() >= 2 && JsonReader::IsInteger((*size)[0]) &&
        JsonReader::IsInteger((*size)[1]) && JsonReader::ToInt32((*size)[0], width) &&
        JsonReader::ToInt32((*size)[1], height) && width > 0 && height > 0) {
        comp.setCompSize(width, height);
    }
}

}  // namespace Tolvane::Core
