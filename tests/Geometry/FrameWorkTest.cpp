#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/UnionBudget.h"

using namespace Tolvane::Core;

// Coverages are weighed with the frame's unions in drawing order: the one that passes the bound
// fails the frame, naming its drawing and the bound, and so does every one after it; a new
// frame starts from nothing; outside a frame nothing is counted.
TEST(FrameWork, TheCoverageThatPassesTheBoundFailsTheFrame) {
    unsetenv("TOLVANE_MAX_FRAME_WORK");
    const double bound = static_cast<double>(WorkLimits::kMaxFrameWork);
    const double unit = WorkLimits::kCoverageWorkScale;
    UnionBudget::startFrame();
    FrameWork::startFrame();
    ASSERT_TRUE(UnionBudget::take(1000.0));
    EXPECT_TRUE(FrameWork::takeCoverage(bound / unit * 0.5, "layer 1"));
    EXPECT_DOUBLE_EQ(FrameWork::frameWork(), bound * 0.5 + 1000.0);
    EXPECT_FALSE(FrameWork::failed());
    EXPECT_FALSE(FrameWork::takeCoverage(bound / unit * 0.5, "layer 2"));
    EXPECT_TRUE(FrameWork::failed());
    EXPECT_EQ(FrameWork::failure(),
              "one frame would take more drawing work than 4e+10 units (its layer 2 passes the "
              "bound; TOLVANE_MAX_FRAME_WORK sets another)");
    EXPECT_DOUBLE_EQ(FrameWork::frameWork(), bound * 0.5 + 1000.0);
    EXPECT_FALSE(FrameWork::takeCoverage(1.0, "layer 3"));
    EXPECT_NE(FrameWork::failure().find("layer 2"), std::string::npos);
    // Once the failed frame ends, nothing drawn outside a frame is held back by it; its reason
    // stays to be read.
    FrameWork::endFrame();
    EXPECT_FALSE(FrameWork::failed());
    EXPECT_NE(FrameWork::failure().find("layer 2"), std::string::npos);
    UnionBudget::startFrame();
    FrameWork::startFrame();
    EXPECT_FALSE(FrameWork::failed());
    EXPECT_TRUE(FrameWork::takeCoverage(bound / unit, "layer 1"));
    FrameWork::endFrame();
    UnionBudget::endFrame();
    EXPECT_TRUE(FrameWork::takeCoverage(bound * 10, "layer 1"));
    EXPECT_FALSE(FrameWork::failed());
}

TEST(FrameWork, TheEnvironmentSetsAnotherBound) {
    const double stated = static_cast<double>(WorkLimits::kMaxFrameWork);
    const struct {
        const char* value;
        double bound;
    } cases[] = {
        {nullptr, stated}, {"", stated},    {"2e11", 2e11},  {"1000", 1000.0}, {"0", stated},
        {"-5", stated},    {"12x", stated}, {"inf", stated}, {"nan", stated},  {" 10", 10.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FrameWork::BoundFor(c.value), c.bound) << (c.value ? c.value : "null");
    }
    setenv("TOLVANE_MAX_FRAME_WORK", "100", 1);
    FrameWork::startFrame();
    EXPECT_DOUBLE_EQ(FrameWork::bound(), 100.0);
    EXPECT_FALSE(FrameWork::takeCoverage(100.0 / WorkLimits::kCoverageWorkScale + 1.0, "layer 4"));
    EXPECT_NE(FrameWork::failure().find("than 100 units (its layer 4"), std::string::npos);
    FrameWork::endFrame();
    unsetenv("TOLVANE_MAX_FRAME_WORK");
}
