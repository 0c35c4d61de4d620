// Feeds arbitrary bytes to the video reader as a media file, straight from memory through the
// reader's own I/O context: opening, random access and reading on must fail cleanly, never
// crash. One decoder thread, so that no thread pool is started for every input.
#include <malloc.h>

#include <cstddef>
#include <cstdint>

#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_FUZZ_ASAN 1
#endif
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifndef TOLVANE_FUZZ_ASAN
    // glibc serves blocks above 128 KiB (FFmpeg's decoder contexts and parameter sets) from
    // fresh mappings and returns the heap's free top to the system, so every input would fault
    // the same pages in again: keep them in the heap instead. (Under AddressSanitizer its own
    // allocator serves the blocks; see support/LargeBlockCache.cpp.)
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tolvane::Core::VideoReaderOptions options;
    options.decoderThreads = 1;
    Tolvane::Core::VideoReader reader;
    Tolvane::Core::SampleBuffer frame;
    if (reader.openMemory(data, size, "fuzz-input.mp4", options)) {
        for (double t : {0.5, 0.0, 3.0, 1.0}) reader.readFrameAt(t, frame);
        for (int i = 0; i < 8 && reader.readNextFrame(frame); ++i) {
        }
    }
    return 0;
}
