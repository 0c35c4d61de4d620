#include "Render/GPU/DrawBudget.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"

namespace Tolvane::Core {

namespace {

thread_local int64_t tFrameBytes = 0;

}  // namespace

void DrawBudget::startFrame() { tFrameBytes = 0; }

bool DrawBudget::take(int64_t bytes) {
    if (bytes < 0 || bytes > WorkLimits::kMaxDrawBufferBytes) return false;
    if (bytes > WorkLimits::kMaxFrameDrawBufferBytes - tFrameBytes) return false;
    tFrameBytes += bytes;
    return true;
}

int64_t DrawBudget::frameBytes() { return tFrameBytes; }

int64_t DrawBudget::bufferBytes(int64_t count, int64_t capacity, int64_t elementBytes) {
    return std::max(count, capacity) * elementBytes;
}

}  // namespace Tolvane::Core
