// A fixed number of PixelBuffers handed out and given back, so that a producer of frames (a render
// thread reading frames back) and their consumer (an encoder thread) pass pictures between them
// without allocating per frame: a buffer keeps its memory while it is in the pool, and
// PixelBuffer::allocate reuses it for every frame of the same size.
//
// A handle gives its buffer back when it is destroyed; handles may outlive the pool object (the
// shared state goes with the last of them). acquire() blocks while every buffer is out, which
// bounds how far the producer runs ahead; close() wakes the waiters. Any thread may call any
// operation.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class PixelBufferPool {
    struct State;

public:
    // Gives the buffer back to its pool (or frees it when the pool is gone).
    struct Return {
        std::shared_ptr<State> state;
        void operator()(PixelBuffer* buffer) const;
    };
    using Handle = std::unique_ptr<PixelBuffer, Return>;

    // A pool of count buffers (at least one), empty until first used.
    explicit PixelBufferPool(size_t count);
    ~PixelBufferPool();  // closes the pool
    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;

    // A free buffer, waiting for one to come back while all are out; null once closed.
    Handle acquire();
    // A free buffer, or null at once when all are out or the pool is closed.
    Handle tryAcquire();
    // Wakes every waiting acquire (they return null) and refuses later ones; buffers still out
    // come back as usual when their handles go.
    void close();
    // Opens a closed pool again.
    void reopen();

    size_t capacity() const { return mCapacity; }
    size_t available() const;

private:
    Handle take(std::unique_lock<std::mutex>& lock);

    const size_t mCapacity;
    std::shared_ptr<State> mState;
};

}  // namespace Tolvane::Core
