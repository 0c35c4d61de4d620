/*
 * Manages one aligned heap block and the picture geometry laid over it. Every resize goes through
 * allocate, which replaces the block only when the new picture needs more bytes than mCapacity, so
 * that field may exceed what the current picture uses. Copies and fills then walk row by row,
 * because a row can end in padding.
 */
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Tolvane::Core {

void PixelBuffer::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

bool PixelBuffer::allocate(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0) {
        release();
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
    // Rounds up to a multiple of 64: a width of 17 needs 68 bytes and gets a stride of 128, while
    // a width of 16 stays at 64.
    const size_t stride = (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // The stride must fit the int that stores it. Dividing the maximum by stride tests the product
    // below without computing an overflowing one.
    if (stride > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        static_cast<size_t>(height) > std::numeric_limits<size_t>::max() / stride) {
        release();
        return false;
    }
    const size_t bytes = stride * static_cast<size_t>(height);
    if (bytes > mCapacity) {
        void* p = nullptr;
        // The old block is still owned here, so a failure has to release it explicitly to leave
        // the buffer empty.
        if (posix_memalign(&p, kRowAlignment, bytes) != 0) {
            release();
            return false;
        }
        mMemory.reset(static_cast<uint8_t*>(p));
        mCapacity = bytes;
    }
    mWidth = width;
    mHeight = height;
    mStride = static_cast<int>(stride);
    mFormat = format;
    return true;
}

void PixelBuffer::release() {
    mMemory.reset();
    mCapacity = 0;
    mWidth = mHeight = mStride = 0;
}

void PixelBuffer::copyPackedTo(uint8_t* dst) const {
    const size_t rowBytes = static_cast<size_t>(mWidth) * kBytesPerPixel;
    // Without padding the rows are contiguous, so one copy does for the whole picture.
    if (rowBytes == static_cast<size_t>(mStride)) {
        std::memcpy(dst, data(), rowBytes * mHeight);
        return;
    }
    for (int y = 0; y < mHeight; ++y) std::memcpy(dst + rowBytes * y, row(y), rowBytes);
}

uint8_t* PixelBuffer::mallocPackedCopy() const {
    if (empty()) return nullptr;
    auto* dst =
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(mWidth) * kBytesPerPixel * mHeight));
    if (dst) copyPackedTo(dst);
    return dst;
}

bool PixelBuffer::copyFrom(const PixelBuffer& other) {
    if (&other == this) return true;
    if (other.empty()) {
        release();
        return true;
    }
    if (!allocate(other.mWidth, other.mHeight, other.mFormat)) return false;
    const size_t rowBytes = static_cast<size_t>(mWidth) * kBytesPerPixel;
    // Only the pixel bytes are copied; padding in the destination rows stays undefined.
    for (int y = 0; y < mHeight; ++y) std::memcpy(row(y), other.row(y), rowBytes);
    return true;
}

void PixelBuffer::fill(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* p = row(y);
        for (int x = 0; x < mWidth; ++x, p += kBytesPerPixel) {
            p[0] = c0;
            p[1] = c1;
            p[2] = c2;
            p[3] = c3;
        }
    }
}

}  // namespace Tolvane::Core
