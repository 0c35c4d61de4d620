/*
 * Out-of-line members of a cache entry: the destructor frees the quarter-turn pass, a raw pointer
 * the entry owns.
 */
#include "Render/Sources/SourceData.h"

#include "Render/GPU/RotateRenderPass.h"
#include "Render/Sources/BaseVideoSourceProvider.h"

namespace Tolvane::Core {

SourceData::SourceData() = default;

SourceData::~SourceData() { delete rotatePass; }

int64_t SourceData::frameByteSize() const {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    return pixels * (colorFormat == ColorFormatRGB ? 3 : 4);
}

}  // namespace Tolvane::Core
