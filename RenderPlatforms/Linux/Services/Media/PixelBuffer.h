// A picture in CPU memory, four bytes per pixel in B,G,R,A or R,G,B,A order, rows from the top.
// Rows start on 64-byte boundaries so that the SIMD paths of the converters can be used, which
// means stride() may be larger than width() * 4. The memory is reused by allocate() when the new
// picture fits, so a decoder or an encoder that keeps one buffer allocates nothing per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Tolvane::Core {

enum class PixelFormat { BGRA, RGBA };

class PixelBuffer {
public:
    static constexpr int kBytesPerPixel = 4;
    static constexpr int kRowAlignment = 64;

    PixelBuffer() = default;
    PixelBuffer(PixelBuffer&&) noexcept = default;
    PixelBuffer& operator=(PixelBuffer&&) noexcept = default;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Makes this a width x height picture of the format, reusing the memory when it is large
    // enough. The contents are undefined afterwards. False (and an empty buffer) for a size of 0
    // or less, a size whose byte count overflows, or when memory runs out.
    bool allocate(int width, int height, PixelFormat format);
    void release();

    bool empty() const { return mWidth == 0; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int stride() const { return mStride; }
    PixelFormat format() const { return mFormat; }
    uint8_t* data() { return mMemory.get(); }
    const uint8_t* data() const { return mMemory.get(); }
    uint8_t* row(int y) { return mMemory.get() + static_cast<size_t>(y) * mStride; }
    const uint8_t* row(int y) const { return mMemory.get() + static_cast<size_t>(y) * mStride; }

    // Copies the picture with rows packed tightly (width * 4 bytes each) into dst.
    void copyPackedTo(uint8_t* dst) const;
    // A packed copy in a block from malloc, which the caller releases with free(); null when empty
    // or out of memory. This is the form in which frames are handed between engine parts.
    uint8_t* mallocPackedCopy() const;
    // Makes this a copy of other (same size, format and pixels).
    bool copyFrom(const PixelBuffer& other);
    // Sets every pixel to the four bytes given in memory order.
    void fill(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, FreeDeleter> mMemory;
    size_t mCapacity = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mStride = 0;
    PixelFormat mFormat = PixelFormat::BGRA;
};

}  // namespace Tolvane::Core
