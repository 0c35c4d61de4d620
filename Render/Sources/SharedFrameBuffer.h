// A packed B, G, R, A picture shared by reference count: the form in which a frame source hands
// its current frame to readers that keep it past the call, such as a face-landmark graph that
// works on it later. The maker holds the first reference; every holder gives its reference back
// with release(), and the last release frees the picture. retain and release may be called from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace Tolvane::Core {

class SharedFrameBuffer {
public:
    // A width x height picture with packed rows (undefined content), one reference held by the
    // caller; null for a size outside 1..16384 or when memory runs out.
    static SharedFrameBuffer* create(int width, int height);
    // Takes over a block from malloc holding such a picture (freed with free() at the last
    // release); null (the block freed) for a bad size.
    static SharedFrameBuffer* adopt(uint8_t* pixels, int width, int height);

    void retain() { mReferences.fetch_add(1, std::memory_order_relaxed); }
    void release();
    // Whether the caller holds the only reference (the buffer may then be refilled).
    bool unshared() const { return mReferences.load(std::memory_order_acquire) == 1; }

    uint8_t* data() const { return mPixels; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    // Width x 4.
    int stride() const { return mWidth * 4; }

    // Buffers alive in the process now.
    static int64_t aliveCount();

    // Pictures larger than this on either side are refused.
    static constexpr int kMaxSide = 16384;

private:
    SharedFrameBuffer(uint8_t* pixels, int width, int height);
    ~SharedFrameBuffer();

    std::atomic<int32_t> mReferences{1};
    uint8_t* mPixels;
    int mWidth;
    int mHeight;

    static std::atomic<int64_t> sAlive;
};

}  // namespace Tolvane::Core
