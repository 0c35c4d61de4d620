/*
 * Checks an aligned pixel buffer and its clockwise rotation against values worked out by hand.
 * Both tests start from the same small picture, whose bytes give each pixel's own coordinates, so
 * a pixel that lands in the wrong place shows where it came from. The first test covers row
 * alignment, the padding-free copy and refused sizes; the second covers the four quarter turns and
 * the mapping from degrees to turns.
 */
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/PixelRotation.h"

using namespace Tolvane::Core;

namespace {
// A 3 x 2 picture whose pixel (x, y) holds the bytes (x, y, 7, 9).
PixelBuffer numbered() {
    PixelBuffer p;
    p.allocate(3, 2, PixelFormat::BGRA);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Rows are reached through row(), because the aligned stride may exceed the 12 bytes
            // of three pixels.
            uint8_t* q = p.row(y) + x * 4;
            q[0] = uint8_t(x);
            q[1] = uint8_t(y);
            q[2] = 7;
            q[3] = 9;
        }
    return p;
}
}  // namespace

TEST(PixelBuffer, RowsAlignedAndPackedCopiesTight) {
    PixelBuffer p = numbered();
    EXPECT_EQ(p.stride() % PixelBuffer::kRowAlignment, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.data()) % PixelBuffer::kRowAlignment, 0u);
    uint8_t* packed = p.mallocPackedCopy();
    ASSERT_NE(packed, nullptr);
    // 3 x 2 pixels x 4 bytes = 24, with the second row directly after the first and no padding.
    const uint8_t expected[24] = {0, 0, 7, 9, 1, 0, 7, 9, 2, 0, 7, 9,
                                  0, 1, 7, 9, 1, 1, 7, 9, 2, 1, 7, 9};
    EXPECT_EQ(std::memcmp(packed, expected, sizeof expected), 0);
    std::free(packed);

    // A refused size also drops the picture p held before, so the copy below has nothing to
    // return.
    EXPECT_FALSE(p.allocate(0, 5, PixelFormat::BGRA));
    EXPECT_TRUE(p.empty());
    EXPECT_FALSE(p.allocate(1 << 30, 1 << 30, PixelFormat::BGRA));
    EXPECT_EQ(p.mallocPackedCopy(), nullptr);
}

// Where the stored pixel (x, y) of the 3 x 2 picture lands for each clockwise turn.
TEST(PixelRotation, QuarterTurnsMovePixelsByHand) {
    const PixelBuffer src = numbered();
    // For one turn, stored (0, 0) lands at (1, 0) and (2, 1) at (0, 2).
    const struct {
        int turns;
        int width, height;
        int (*destX)(int x, int y);
        int (*destY)(int x, int y);
    } cases[] = {
        {0, 3, 2, [](int x, int) { return x; }, [](int, int y) { return y; }},
        {1, 2, 3, [](int, int y) { return 1 - y; }, [](int x, int) { return x; }},
        {2, 3, 2, [](int x, int) { return 2 - x; }, [](int, int y) { return 1 - y; }},
        {3, 2, 3, [](int, int y) { return y; }, [](int x, int) { return 2 - x; }},
    };
    for (const auto& c : cases) {
        PixelBuffer dst;
        ASSERT_TRUE(rotatePixelsClockwise(src, c.turns, dst));
        ASSERT_EQ(dst.width(), c.width);
        ASSERT_EQ(dst.height(), c.height);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t* q = dst.row(c.destY(x, y)) + c.destX(x, y) * 4;
                EXPECT_EQ(q[0], x) << "turns " << c.turns;
                EXPECT_EQ(q[1], y) << "turns " << c.turns;
                EXPECT_EQ(q[3], 9);
            }
    }
    EXPECT_EQ(quarterTurnsForRotation(90), 1);
    EXPECT_EQ(quarterTurnsForRotation(-90), 3);
    EXPECT_EQ(quarterTurnsForRotation(180), 2);
    // -179.9 is 180.1 clockwise, nearest to two turns; 30 is nearer to 0 than to 90.
    EXPECT_EQ(quarterTurnsForRotation(-179.9), 2);
    EXPECT_EQ(quarterTurnsForRotation(30), 0);
}
