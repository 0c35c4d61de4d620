/*
 * Supplies the answers a provider inherits when it overrides nothing: no frame by time and a
 * texture left to the caller.
 */
#include "Render/Sources/BaseVideoSourceProvider.h"

#include "Render/Sources/SharedFrameBuffer.h"

namespace Tolvane::Core {

bool BaseVideoSourceProvider::readFrame(RenderManager*, const TimeUnit&) { return false; }

bool BaseVideoSourceProvider::ownTexture() const { return false; }

SharedFrameBuffer* BaseVideoSourceProvider::retainCurrentFrameBuffer() {
    // Checked before getCurrentFrameData, so no three-byte copy is allocated.
    if (outputColorFormat() == ColorFormatRGB) return nullptr;
    return SharedFrameBuffer::adopt(getCurrentFrameData(), mMetadata.width, mMetadata.height);
}

TimeUnit BaseVideoSourceProvider::getCurrentTimeStamp() const { return TimeUnit(0.0, 30.0); }

}  // namespace Tolvane::Core
