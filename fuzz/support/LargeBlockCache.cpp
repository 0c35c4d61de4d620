// Keeps FFmpeg's large blocks for reuse in an AddressSanitizer fuzz build.
//
// AddressSanitizer serves every block above 128 KiB with a fresh mapping and unmaps it on
// release, so each one costs a map, a page fault per page while FFmpeg zeroes it, and an unmap.
// Opening a video allocates many: an H.264 decoder context of 765 KB (twice: once to probe the
// streams, once to decode), a 174 KB picture parameter set each time one is parsed, 2 MB for
// FLV's decoder; a seed took 20-35 ms, mostly in the kernel. This file replaces posix_memalign
// (FFmpeg's av_malloc), free and realloc with versions that hand blocks above that size,
// allocated by av_malloc, back to the next request of the same size and alignment instead of
// returning them to the sanitizer.
//
// The blocks stay genuine sanitizer allocations, so redzones and intercepted calls work as
// before. While a block waits in the cache it is poisoned: a read or write through a stale
// pointer is reported as a use after poison. Freeing a cached block again (or resizing it) first
// releases it to the sanitizer, which then reports the double free itself. Once handed out again
// a stale pointer is no longer caught (after a reuse the sanitizer would not catch it either). On
// reuse the first 4 KiB are filled with the sanitizer's fill byte, as a fresh allocation would be.
// A block FFmpeg never frees is still reported as a leak.
//
// When the cache is full the oldest block is really released, so that after warming up every
// input allocates and releases as many blocks through the sanitizer as it did without the cache
// and libFuzzer's leak check (which compares the counts) stays quiet.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int __interceptor_posix_memalign(void** out, size_t alignment, size_t size);
extern "C" void __interceptor_free(void* pointer);
extern "C" void* __interceptor_realloc(void* pointer, size_t size);

// free is called while the sanitizer itself starts, before its shadow memory exists, and for
// every block of the program: this file's code is neither instrumented nor counted as coverage
// (its branches would be noise to the fuzzer).
#define TOLVANE_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "coverage")))

namespace {

// A lock made of compiler builtins only: library locks are out-of-line, instrumented code.
class SpinLock {
public:
    TOLVANE_UNINSTRUMENTED explicit SpinLock(bool& locked) : mLocked(locked) {
        while (__atomic_test_and_set(&mLocked, __ATOMIC_ACQUIRE)) {
        }
    }
    TOLVANE_UNINSTRUMENTED ~SpinLock() { __atomic_clear(&mLocked, __ATOMIC_RELEASE); }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

private:
    bool& mLocked;
};

class LargeBlockCache {
public:
    // Blocks above this size come from their own mapping in the sanitizer's allocator.
    static constexpr size_t kMinSize = 128 * 1024;
    // Larger blocks (pictures of damaged huge sizes) are not kept.
    static constexpr size_t kMaxSize = 32u << 20;
    static constexpr size_t kMaxCachedBytes = 128u << 20;
    static constexpr int kMaxCached = 64;
    // Large blocks handed out and not yet freed that the cache follows (more are not kept).
    static constexpr int kMaxLive = 256;
    // What a fresh sanitizer allocation fills (max_malloc_fill_size, malloc_fill_byte).
    static constexpr size_t kFillSize = 4096;
    static constexpr int kFillByte = 0xbe;

    enum class Put { Kept, NotFollowed, WasCached };

    static TOLVANE_UNINSTRUMENTED bool cacheable(size_t size) {
        return size > kMinSize && size <= kMaxSize;
    }

    // A cached block of exactly size bytes aligned to alignment, unpoisoned; null if none.
    TOLVANE_UNINSTRUMENTED void* take(size_t alignment, size_t size) {
        SpinLock lock(mLocked);
        for (int i = mCachedCount - 1; i >= 0; --i) {
            const Block block = mCached[i];
            if (block.size != size || reinterpret_cast<uintptr_t>(block.pointer) % alignment != 0)
                continue;
            removeCached(i);
            ASAN_UNPOISON_MEMORY_REGION(block.pointer, size);
            std::memset(block.pointer, kFillByte, size < kFillSize ? size : kFillSize);
            addLive(block.pointer, size);
            return block.pointer;
        }
        return nullptr;
    }

    TOLVANE_UNINSTRUMENTED void noteAllocated(void* pointer, size_t size) {
        SpinLock lock(mLocked);
        addLive(pointer, size);
    }

    // Keeps pointer, making room first by releasing the oldest blocks. A pointer that already
    // waits in the cache (freed twice) leaves it unpoisoned, for the caller to release it and so
    // let the sanitizer report the second release.
    TOLVANE_UNINSTRUMENTED Put put(void* pointer) {
        SpinLock lock(mLocked);
        const int live = findLive(pointer);
        if (live < 0) return takeBackCached(pointer) ? Put::WasCached : Put::NotFollowed;
        const Block block = {pointer, mLive[live].size};
        mLive[live] = mLive[--mLiveCount];
        while (mCachedCount == kMaxCached || mCachedBytes + block.size > kMaxCachedBytes) {
            ASAN_UNPOISON_MEMORY_REGION(mCached[0].pointer, mCached[0].size);
            __interceptor_free(mCached[0].pointer);
            removeCached(0);
        }
        ASAN_POISON_MEMORY_REGION(block.pointer, block.size);
        mCached[mCachedCount++] = block;
        mCachedBytes += block.size;
        return Put::Kept;
    }

    // Stops following pointer (realloc moves or resizes it). True, like put's WasCached, when
    // pointer had been freed.
    TOLVANE_UNINSTRUMENTED bool forget(void* pointer) {
        SpinLock lock(mLocked);
        const int live = findLive(pointer);
        if (live < 0) return takeBackCached(pointer);
        mLive[live] = mLive[--mLiveCount];
        return false;
    }

private:
    struct Block {
        void* pointer;
        size_t size;
    };

    // Blocks in use are noted with their address bits inverted, so that LeakSanitizer does not
    // take the note for a reference and still reports a block that is never freed.
    static TOLVANE_UNINSTRUMENTED void* disguise(const void* pointer) {
        return reinterpret_cast<void*>(~reinterpret_cast<uintptr_t>(pointer));
    }

    TOLVANE_UNINSTRUMENTED int findLive(const void* pointer) const {
        for (int i = 0; i < mLiveCount; ++i)
            if (mLive[i].pointer == disguise(pointer)) return i;
        return -1;
    }

    TOLVANE_UNINSTRUMENTED void addLive(void* pointer, size_t size) {
        if (mLiveCount < kMaxLive) mLive[mLiveCount++] = {disguise(pointer), size};
    }

    TOLVANE_UNINSTRUMENTED bool takeBackCached(void* pointer) {
        for (int i = 0; i < mCachedCount; ++i) {
            if (mCached[i].pointer != pointer) continue;
            ASAN_UNPOISON_MEMORY_REGION(pointer, mCached[i].size);
            removeCached(i);
            return true;
        }
        return false;
    }

    // Keeps the order (oldest first), which eviction relies on.
    TOLVANE_UNINSTRUMENTED void removeCached(int index) {
        mCachedBytes -= mCached[index].size;
        std::memmove(&mCached[index], &mCached[index + 1],
                     sizeof(Block) * static_cast<size_t>(mCachedCount - index - 1));
        --mCachedCount;
    }

    bool mLocked = false;
    Block mLive[kMaxLive] = {};
    Block mCached[kMaxCached] = {};
    int mLiveCount = 0;
    int mCachedCount = 0;
    size_t mCachedBytes = 0;
};

// Constant-initialised, so that it works before any constructor has run.
LargeBlockCache gCache;

}  // namespace

extern "C" TOLVANE_UNINSTRUMENTED int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!LargeBlockCache::cacheable(size))
        return __interceptor_posix_memalign(out, alignment, size);
    if (void* block = gCache.take(alignment, size)) {
        *out = block;
        return 0;
    }
    const int result = __interceptor_posix_memalign(out, alignment, size);
    if (result == 0) gCache.noteAllocated(*out, size);
    return result;
}

// A block freed twice, or resized after it was freed, is released to the sanitizer first, which
// then reports the second use as it would have without the cache.
extern "C" TOLVANE_UNINSTRUMENTED void free(void* pointer) {
    if (pointer != nullptr) {
        const LargeBlockCache::Put put = gCache.put(pointer);
        if (put == LargeBlockCache::Put::Kept) return;
        if (put == LargeBlockCache::Put::WasCached) __interceptor_free(pointer);
    }
    __interceptor_free(pointer);
}

extern "C" TOLVANE_UNINSTRUMENTED void* realloc(void* pointer, size_t size) {
    if (pointer != nullptr && gCache.forget(pointer)) __interceptor_free(pointer);
    return __interceptor_realloc(pointer, size);
}
