// The budget of GL buffer bytes the path and mask meshes of one frame may hold.
#include <gtest/gtest.h>

#include <cstdint>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/DrawBudget.h"

using namespace Tolvane::Core;

namespace {

constexpr int64_t kDraw = WorkLimits::kMaxDrawBufferBytes;
constexpr int64_t kFrame = WorkLimits::kMaxFrameDrawBufferBytes;

}  // namespace

// One draw may take up to its own bound; the frame's draws together up to the frame's, and a
// draw that would pass what is left takes nothing. A new frame starts from nothing again.
TEST(DrawBudgetTest, DrawsTakeFromTheFrameUntilItIsSpent) {
    DrawBudget::startFrame();
    EXPECT_FALSE(DrawBudget::take(kDraw + 1));
    EXPECT_FALSE(DrawBudget::take(-1));
    EXPECT_EQ(DrawBudget::frameBytes(), 0);
    int64_t taken = 0;
    while (taken + kDraw <= kFrame) {
        ASSERT_TRUE(DrawBudget::take(kDraw));
        taken += kDraw;
    }
    EXPECT_EQ(DrawBudget::frameBytes(), taken);
    const int64_t left = kFrame - taken;
    EXPECT_FALSE(DrawBudget::take(left + 1));
    EXPECT_TRUE(DrawBudget::take(left));
    EXPECT_FALSE(DrawBudget::take(1));
    EXPECT_EQ(DrawBudget::frameBytes(), kFrame);
    DrawBudget::startFrame();
    EXPECT_EQ(DrawBudget::frameBytes(), 0);
    EXPECT_TRUE(DrawBudget::take(kDraw));
}

// A buffer that already holds more than the new mesh keeps its size.
TEST(DrawBudgetTest, BufferBytesCountWhatTheBufferHolds) {
    EXPECT_EQ(DrawBudget::bufferBytes(10, 0, 8), 80);
    EXPECT_EQ(DrawBudget::bufferBytes(10, 40, 8), 320);
    EXPECT_EQ(DrawBudget::bufferBytes(0, 0, 16), 0);
}
