/*
 * Manages the pixel memory of one picture, whose rows may carry padding, and counts live buffers
 * in an atomic that the constructor and destructor adjust. allocate() fixes the size and stride by
 * which mirror() and copyPackedTo() step through the rows; both leave the padding out.
 */
#include "Camera/CameraFrameBuffer.h"

#include <cstring>

namespace Tolvane::Core {

std::atomic<int64_t> CameraFrameBuffer::sAlive{0};

CameraFrameBuffer::CameraFrameBuffer() { sAlive.fetch_add(1); }

CameraFrameBuffer::~CameraFrameBuffer() { sAlive.fetch_sub(1); }

int64_t CameraFrameBuffer::aliveCount() { return sAlive.load(); }

bool CameraFrameBuffer::allocate(int width, int height, int stride) {
    const int packed = width * kBytesPerPixel;
    // For a width of 480 a packed row is 1920 bytes: a stride of 1916 is too short, 1922 splits a
    // pixel, and 2048 is accepted.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        (stride != 0 && (stride < packed || stride % kBytesPerPixel != 0)) ||
        stride > 2 * kMaxSide * kBytesPerPixel) {
        mWidth = mHeight = mStride = 0;
        return false;
    }
    mStride = stride != 0 ? stride : packed;
    mWidth = width;
    mHeight = height;
    mBytes.resize(static_cast<size_t>(mStride) * height);
    return true;
}

void CameraFrameBuffer::mirror() {
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* left = row(y);
        uint8_t* right = left + static_cast<size_t>(mWidth - 1) * kBytesPerPixel;
        // Whole pixels are swapped until the pointers meet; with a width of 5 the middle one stays
        // in place.
        for (; left < right; left += kBytesPerPixel, right -= kBytesPerPixel) {
            uint8_t pixel[kBytesPerPixel];
            std::memcpy(pixel, left, kBytesPerPixel);
            std::memcpy(left, right, kBytesPerPixel);
            std::memcpy(right, pixel, kBytesPerPixel);
        }
    }
}

void CameraFrameBuffer::copyPackedTo(uint8_t* dst) const {
    const size_t packed = static_cast<size_t>(mWidth) * kBytesPerPixel;
    for (int y = 0; y < mHeight; ++y) std::memcpy(dst + packed * y, row(y), packed);
}

}  // namespace Tolvane::Core
