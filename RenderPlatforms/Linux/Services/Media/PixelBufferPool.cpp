/*
 * Keeps idle buffers in a list guarded by one mutex, inside a state that the pool and its
 * outstanding handles share. Acquiring moves a buffer from the list into a handle, and the
 * handle's deleter moves it back and wakes one waiter. Closing affects only acquisition, so
 * returns keep working.
 */
#include "RenderPlatforms/Linux/Services/Media/PixelBufferPool.h"

#include <algorithm>
#include <utility>

namespace Tolvane::Core {

struct PixelBufferPool::State {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<PixelBuffer>> free;
    bool closed = false;
};

void PixelBufferPool::Return::operator()(PixelBuffer* buffer) const {
    // Ownership is taken first, so an early return frees the buffer instead of leaking it.
    std::unique_ptr<PixelBuffer> owned(buffer);
    if (!owned || !state) return;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->free.push_back(std::move(owned));
    }
    state->returned.notify_one();
}

PixelBufferPool::PixelBufferPool(size_t count)
    : mCapacity(std::max<size_t>(count, 1)), mState(std::make_shared<State>()) {
    // The list never holds more than mCapacity buffers, so returning one needs no reallocation.
    mState->free.reserve(mCapacity);
    for (size_t i = 0; i < mCapacity; ++i) mState->free.push_back(std::make_unique<PixelBuffer>());
}

PixelBufferPool::~PixelBufferPool() { close(); }

// The caller must hold the mutex and have checked that the list is not empty. The buffer returned
// last is handed out first.
PixelBufferPool::Handle PixelBufferPool::take(std::unique_lock<std::mutex>&) {
    std::unique_ptr<PixelBuffer> buffer = std::move(mState->free.back());
    mState->free.pop_back();
    return Handle(buffer.release(), Return{mState});
}

PixelBufferPool::Handle PixelBufferPool::acquire() {
    std::unique_lock<std::mutex> lock(mState->mutex);
    mState->returned.wait(lock, [this] { return mState->closed || !mState->free.empty(); });
    // Closing wins even when buffers are free.
    if (mState->closed) return Handle(nullptr, Return{});
    return take(lock);
}

PixelBufferPool::Handle PixelBufferPool::tryAcquire() {
    std::unique_lock<std::mutex> lock(mState->mutex);
    if (mState->closed || mState->free.empty()) return Handle(nullptr, Return{});
    return take(lock);
}

void PixelBufferPool::close() {
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->closed = true;
    }
    mState->returned.notify_all();
}

void PixelBufferPool::reopen() {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->closed = false;
}

size_t PixelBufferPool::available() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->free.size();
}

}  // namespace Tolvane::Core
