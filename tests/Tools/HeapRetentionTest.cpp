// The host's heap setting: memory a frame frees is kept for the next one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "HeapRetention.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using TolvaneHost::HeapRetention;

namespace {

void forgetTunings() {
    unsetenv("GLIBC_TUNABLES");
    unsetenv("MALLOC_TRIM_THRESHOLD_");
    unsetenv("MALLOC_MMAP_THRESHOLD_");
}

}  // namespace

TEST(HeapRetention, AFrameSizedBlockComesFromTheHeapAndStaysThereFreed) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's own allocator only";
#else
    if (!HeapRetention::kTunable) GTEST_SKIP() << "the C library's own allocator only";
    forgetTunings();
    ASSERT_TRUE(HeapRetention::keep());
    // By default a block this size gets a mapping of its own and the first free of one gives it
    // back; kept, it is carved from the heap and stays there.
    constexpr size_t kSize = 4u << 20;
    const struct mallinfo2 before = mallinfo2();
    auto frame = std::make_unique<std::vector<char>>(kSize, '\x01');
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd);
    EXPECT_EQ((*frame)[kSize - 1], '\x01');
    frame.reset();
    EXPECT_EQ(mallinfo2().arena, held.arena);
#endif
}

TEST(HeapRetention, AnAllocatorSettingInTheEnvironmentWins) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's own allocator only";
#else
    if (!HeapRetention::kTunable) GTEST_SKIP() << "the C library's own allocator only";
    const char* const kGiven[][2] = {
        {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1048576"},
        {"GLIBC_TUNABLES", "glibc.rtld.nns=4:glibc.malloc.mmap_threshold=65536"},
        {"MALLOC_TRIM_THRESHOLD_", "1048576"},
        {"MALLOC_MMAP_THRESHOLD_", "65536"},
    };
    for (const auto& given : kGiven) {
        forgetTunings();
        setenv(given[0], given[1], 1);
        EXPECT_FALSE(HeapRetention::keep()) << given[0] << "=" << given[1];
    }
    // Tunables of other things leave the choice to the host.
    forgetTunings();
    setenv("GLIBC_TUNABLES", "glibc.rtld.nns=4", 1);
    EXPECT_TRUE(HeapRetention::keep());
    forgetTunings();
#endif
}
