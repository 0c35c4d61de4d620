/*
 * Shares one malloc'ed pixel block, four bytes per pixel, by reference count. Creation allocates
 * and hands over to adoption, and the last release deletes the object, which frees the block and
 * lowers the live count.
 */
#include "Render/Sources/SharedFrameBuffer.h"

#include <new>

namespace Tolvane::Core {

std::atomic<int64_t> SharedFrameBuffer::sAlive{0};

SharedFrameBuffer::SharedFrameBuffer(uint8_t* pixels, int width, int height)
    : mPixels(pixels), mWidth(width), mHeight(height) {
    sAlive.fetch_add(1);
}

SharedFrameBuffer::~SharedFrameBuffer() {
    std::free(mPixels);
    sAlive.fetch_sub(1);
}

int64_t SharedFrameBuffer::aliveCount() { return sAlive.load(); }

SharedFrameBuffer* SharedFrameBuffer::create(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    return adopt(pixels, width, height);
}

// Owns `pixels` from the call on, even when it returns null, so the caller must not free them.
SharedFrameBuffer* SharedFrameBuffer::adopt(uint8_t* pixels, int width, int height) {
    if (pixels == nullptr) return nullptr;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        std::free(pixels);
        return nullptr;
    }
    auto* buffer = new (std::nothrow) SharedFrameBuffer(pixels, width, height);
    if (buffer == nullptr) std::free(pixels);
    return buffer;
}

void SharedFrameBuffer::release() {
    // fetch_sub returns the count before the decrement, so 1 marks the last holder.
    if (mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

}  // namespace Tolvane::Core
