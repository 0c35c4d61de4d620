// The members both description formats give a composition object alike: "duration" (frames,
// a non-negative integer) and "size" (two positive integers). Other values are left as they are.
#pragma once

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class RenderComp;

void ApplyCompositionDurationAndSize(RenderComp& comp, const JsonValue& object);

}  // namespace Tolvane::Core
