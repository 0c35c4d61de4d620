#include "HeapRetention.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace TolvaneHost {

namespace {

bool tunedByEnvironment() {
    if (std::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr ||
        std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr)
        return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr &&
           (std::strstr(tunables, "glibc.malloc.trim_threshold") != nullptr ||
            std::strstr(tunables, "glibc.malloc.mmap_threshold") != nullptr);
}

}  // namespace

bool HeapRetention::keep() {
#if defined(__GLIBC__)
    if (!kTunable || tunedByEnvironment()) return false;
    // Setting either turns off the allocator's own raising of both as it sees large blocks
    // freed, so both are set, in the proportion it would raise them to.
    return mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 1 &&
           mallopt(M_TRIM_THRESHOLD, kGivenBackFrom) == 1;
#else
    return false;
#endif
}

}  // namespace TolvaneHost
