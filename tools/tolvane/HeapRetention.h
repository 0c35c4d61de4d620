// Keeps the memory the process frees in its heap, for the next frame, instead of handing it back
// to the system after each frame. Mesa's software rasterizer (llvmpipe) allocates the bins of
// every batch it draws and frees them once they are rasterized; with the C library's defaults
// the heap's top is given back as soon as more than 128 KB of it is free, and the next batch
// takes its pages again, one page fault at a time. On small frames that churn cost more than
// the drawing (a 300 x 300 frame showing a precomposition drew in twice the time).
#pragma once

#include <cstdlib>

// A sanitizer's allocator serves the process's blocks in place of the C library's; GCC and Clang
// say so differently.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_HOST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_HOST_SANITIZER_HEAP 1
#endif
#endif

namespace TolvaneHost {

class HeapRetention {
public:
    // Blocks of up to this size come from the heap rather than from a mapping of their own, so
    // that a frame-sized buffer (8 MB at 1920 x 1080) freed and asked for again is reused.
    static constexpr int kMappedFrom = 16 * 1024 * 1024;
    // Free memory at the heap's top is given back once it passes this much.
    static constexpr int kGivenBackFrom = 2 * kMappedFrom;
    // Whether the allocator is one keep() can tune: the C library's own (glibc), not a
    // sanitizer's.
#if defined(__GLIBC__) && !defined(TOLVANE_HOST_SANITIZER_HEAP)
    static constexpr bool kTunable = true;
#else
    static constexpr bool kTunable = false;
#endif

    // Sets both unless the environment tunes the allocator already (a value the user gave
    // wins); whether they were set. Called before any drawing.
    static bool keep();
};

}  // namespace TolvaneHost
