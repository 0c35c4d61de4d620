#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Render/GPU/CoverageCache.h"

using namespace Tolvane::Core;

namespace {

CoverageCache::Key keyOf(uint64_t word, const PixelBox& box) {
    CoverageCache::Digest digest;
    digest.add(word);
    return digest.key(box);
}

}  // namespace

// What decides a coverage decides its key: the same words give the same key, any other word,
// order or box another; 0.0 and -0.0 place a point alike.
TEST(CoverageCache, TheDigestFollowsEveryWordAndTheBox) {
    const PixelBox box{0, 0, 4, 4};
    CoverageCache::Digest a, b, c, d;
    a.add(1.5);
    a.add(2.5);
    b.add(1.5);
    b.add(2.5);
    c.add(2.5);
    c.add(1.5);
    d.add(1.5);
    d.add(2.5000000000000004);
    EXPECT_TRUE(a.key(box) == b.key(box));
    EXPECT_FALSE(a.key(box) == c.key(box));
    EXPECT_FALSE(a.key(box) == d.key(box));
    EXPECT_FALSE(a.key(box) == a.key(PixelBox{0, 0, 4, 5}));
    CoverageCache::Digest zero, negative;
    zero.add(0.0);
    negative.add(-0.0);
    EXPECT_TRUE(zero.key(box) == negative.key(box));
}

// Kept bytes come back as kept; past the bound the least recently used go first (a find counts
// as a use); one larger than a quarter of the bound is not kept.
TEST(CoverageCache, KeepsTheMostRecentlyUsedWithinItsBytes) {
    CoverageCache cache(400);
    const PixelBox box{0, 0, 10, 10};  // 100 bytes
    std::vector<uint8_t> bytes(100);
    for (uint64_t k = 0; k < 4; ++k) {
        bytes.assign(100, static_cast<uint8_t>(k + 1));
        EXPECT_TRUE(cache.keep(keyOf(k, box), bytes.data()));
    }
    EXPECT_EQ(cache.keptBytes(), 400);
    ASSERT_NE(cache.find(keyOf(0, box)), nullptr);
    EXPECT_EQ(cache.find(keyOf(0, box))[99], 1);
    bytes.assign(100, 9);
    EXPECT_TRUE(cache.keep(keyOf(4, box), bytes.data()));
    EXPECT_EQ(cache.keptBytes(), 400);
    EXPECT_EQ(cache.find(keyOf(1, box)), nullptr);
    for (uint64_t k : {0, 2, 3, 4}) EXPECT_NE(cache.find(keyOf(k, box)), nullptr) << k;
    EXPECT_EQ(cache.find(keyOf(4, box))[0], 9);
    // 101 bytes pass a quarter of 400.
    EXPECT_FALSE(cache.keep(keyOf(5, PixelBox{0, 0, 101, 1}), bytes.data()));
    EXPECT_EQ(cache.size(), 4u);
    cache.clear();
    EXPECT_EQ(cache.keptBytes(), 0);
    EXPECT_EQ(cache.find(keyOf(0, box)), nullptr);
}
