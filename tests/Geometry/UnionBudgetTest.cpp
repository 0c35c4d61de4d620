#include <gtest/gtest.h>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/UnionBudget.h"

using namespace Tolvane::Core;

// Taken in order until what is left does not hold the next; a refusal takes nothing; a new
// frame starts from nothing; outside a frame nothing is counted.
TEST(UnionBudget, TakesInOrderAndStartsAgainEachFrame) {
    const double all = static_cast<double>(WorkLimits::kMaxFrameUnionWork);
    UnionBudget::startFrame();
    EXPECT_TRUE(UnionBudget::take(all * 0.5));
    EXPECT_FALSE(UnionBudget::take(all * 0.75));
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), all * 0.5);
    EXPECT_TRUE(UnionBudget::take(all * 0.5));
    EXPECT_FALSE(UnionBudget::take(1.0));
    EXPECT_FALSE(UnionBudget::take(-1.0));
    UnionBudget::startFrame();
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), 0.0);
    EXPECT_TRUE(UnionBudget::take(all));
    UnionBudget::endFrame();
    EXPECT_TRUE(UnionBudget::take(all * 10));
}
