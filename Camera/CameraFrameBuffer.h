// One camera picture in memory: B, G, R, A bytes, rows from the top, stride bytes apart (at
// least width x 4). A buffer keeps its memory when the next picture has the same size, so the
// few buffers that circulate between the capture side and the drawing thread allocate nothing
// per frame. Buffers are counted while they live (aliveCount), so that a check can see that no
// picture outlives its camera.
//
// Not locked: one thread at a time owns a buffer (the hand-off slot passes ownership).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolvane::Core {

class CameraFrameBuffer {
public:
    static constexpr int kBytesPerPixel = 4;
    // The largest side a camera picture may have; it bounds each buffer to 4096 x 4096 x 4 bytes.
    static constexpr int kMaxSide = 4096;

    CameraFrameBuffer();
    ~CameraFrameBuffer();
    CameraFrameBuffer(const CameraFrameBuffer&) = delete;
    CameraFrameBuffer& operator=(const CameraFrameBuffer&) = delete;

    // Makes this a width x height picture with rows stride bytes apart (0: packed), keeping the
    // memory when it is large enough; the content is undefined afterwards. False (size 0) for a
    // side outside 1..kMaxSide, or a stride shorter than a row, not a whole number of pixels or
    // longer than two rows of the largest side.
    bool allocate(int width, int height, int stride = 0);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int stride() const { return mStride; }
    bool empty() const { return mWidth == 0; }
    uint8_t* data() { return mBytes.data(); }
    const uint8_t* data() const { return mBytes.data(); }
    uint8_t* row(int y) { return mBytes.data() + static_cast<size_t>(y) * mStride; }
    const uint8_t* row(int y) const { return mBytes.data() + static_cast<size_t>(y) * mStride; }

    // The device's running number of the picture (0 for the first it captured).
    int64_t frameNumber() const { return mFrameNumber; }
    void setFrameNumber(int64_t number) { mFrameNumber = number; }

    // Turns the picture left to right in place (a mirrored camera).
    void mirror();
    // Copies the picture with packed rows (width x 4 bytes each) to dst, row by row.
    void copyPackedTo(uint8_t* dst) const;

    // Buffers alive in the process now.
    static int64_t aliveCount();

private:
    std::vector<uint8_t> mBytes;
    int mWidth = 0;
    int mHeight = 0;
    int mStride = 0;
    int64_t mFrameNumber = 0;

    static std::atomic<int64_t> sAlive;
};

}  // namespace Tolvane::Core
