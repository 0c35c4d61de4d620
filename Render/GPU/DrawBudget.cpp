/*
 * Meters GL buffer bytes per thread: takeMesh sums a mesh through meshBytes and passes the sum to
 * take, which adds it to the frame's total or leaves that total as it was.
 */
#include "Render/GPU/DrawBudget.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/GLBufferUpload.h"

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
    // A count of 100 in a buffer with capacity 256 and 8-byte elements weighs 2048, not 800.
    return std::max(count, capacity) * elementBytes;
}

int64_t DrawBudget::meshBytes(const MeshBuffer* buffers, size_t count) {
    int64_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const MeshBuffer& buffer = buffers[i];
        if (buffer.weighed)
            bytes += bufferBytes(buffer.count, buffer.capacity, buffer.elementBytes);
    }
    return bytes;
}

bool DrawBudget::takeMesh(MeshBuffer* buffers, size_t count, int64_t& bytes) {
    bytes = meshBytes(buffers, count);
    if (take(bytes)) return true;
    // The weighed flag is ignored here, so buffers left out of the sum go too.
    for (size_t i = 0; i < count; ++i) deleteGLBuffer(buffers[i].name, buffers[i].capacity);
    return false;
}

}  // namespace Tolvane::Core
