#include "Render/Sources/BaseVideoSourceProvider.h"

namespace Tolvane::Core {

bool BaseVideoSourceProvider::readFrame(RenderManager*, const TimeUnit&) { return false; }

bool BaseVideoSourceProvider::ownTexture() const { return false; }

TimeUnit BaseVideoSourceProvider::getCurrentTimeStamp() const { return TimeUnit(0.0, 30.0); }

}  // namespace Tolvane::Core
