// Floating values from outside turned into integers: saturated at the type's bounds, NaN 0,
// everything inside the range truncated toward zero as static_cast does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Render/Foundation/Math/SaturatingCast.h"

using Tolvane::Core::SaturatingCast;

TEST(SaturatingCast, SaturatesAtTheBoundsOfEachType) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
    const struct {
        double value;
        int32_t expected;
    } cases32[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {kNaN, 0},
        {2147483647.0, kMax32},
        {2147483647.9, kMax32},
        {2147483648.0, kMax32},  // 2^31: Output Width 2^31 of ADBE Tile
        {std::nextafter(2147483647.0, 0.0), 2147483646},
        {-2147483648.0, kMin32},
        {-2147483648.9, kMin32},
        {-2147483649.0, kMin32},
        {1e300, kMax32},
        {-1e300, kMin32},
        {kInf, kMax32},
        {-kInf, kMin32},
    };
    for (const auto& c : cases32)
        EXPECT_EQ(SaturatingCast<int32_t>(c.value), c.expected) << c.value;

    constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
    // 2^63 is the first double past int64_t; the double below it is 2^63 - 1024.
    EXPECT_EQ(SaturatingCast<int64_t>(9223372036854775808.0), kMax64);
    EXPECT_EQ(SaturatingCast<int64_t>(std::nextafter(9223372036854775808.0, 0.0)),
              int64_t{9223372036854774784});
    EXPECT_EQ(SaturatingCast<int64_t>(-9223372036854775808.0), kMin64);
    EXPECT_EQ(SaturatingCast<int64_t>(-1e300), kMin64);
    EXPECT_EQ(SaturatingCast<int64_t>(kNaN), 0);

    EXPECT_EQ(SaturatingCast<uint8_t>(300.0), 255);
    EXPECT_EQ(SaturatingCast<uint8_t>(-5.0), 0);
    EXPECT_EQ(SaturatingCast<uint8_t>(-0.5), 0);
    EXPECT_EQ(SaturatingCast<uint64_t>(1e30), std::numeric_limits<uint64_t>::max());
}
