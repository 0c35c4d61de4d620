#include <gtest/gtest.h>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/UnionBudget.h"

using namespace Tolvane::Core;

// Taken in order until what is left does not hold the next; a refusal takes nothing; a new
// frame starts from nothing, of the default budget unless it names one; outside a frame nothing
// is counted.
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
    // A frame of a budget of its own, then the next of the default again.
    UnionBudget::startFrame(100.0);
    EXPECT_DOUBLE_EQ(UnionBudget::left(), 100.0);
    EXPECT_TRUE(UnionBudget::take(60.0));
    EXPECT_FALSE(UnionBudget::take(50.0));
    EXPECT_DOUBLE_EQ(UnionBudget::left(), 40.0);
    UnionBudget::startFrame();
    EXPECT_DOUBLE_EQ(UnionBudget::left(), all);
    UnionBudget::endFrame();
    EXPECT_TRUE(UnionBudget::take(all * 10));
}
