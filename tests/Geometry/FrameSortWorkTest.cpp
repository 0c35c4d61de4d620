// The sorting a coverage counts as it is resolved (CoverageSortWork) is taken from the frame's
// bound of drawing work: each coverage taken may sort for what is left of the bound once its
// estimate is taken; what it sorted joins the frame's work before the next is weighed, and one
// that passes what it was allowed fails the frame, naming its drawing and the bound. Outside a
// frame nothing is bounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/CoverageSortWork.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/UnionBudget.h"

using namespace Tolvane::Core;

TEST(FrameSortWork, SortingTakesWhatIsLeftOfTheFrameAndFailsItPastThat) {
    unsetenv("TOLVANE_MAX_FRAME_WORK");
    const double scale = WorkLimits::kCoverageWorkScale;
    // The bound in the coverage's units.
    const double bound = static_cast<double>(WorkLimits::kMaxFrameWork) / scale;
    UnionBudget::startFrame();
    FrameWork::startFrame();
    EXPECT_TRUE(FrameWork::takeCoverage(bound * 0.25, "layer 1"));
    // Its resolve may sort for the other three quarters; it sorts a tenth of the bound.
    EXPECT_TRUE(CoverageSortWork::take(bound * 0.1));
    EXPECT_FALSE(FrameWork::failed());
    EXPECT_DOUBLE_EQ(FrameWork::frameWork(), bound * 0.35 * scale);
    // The next one is weighed with it: 0.35 + 0.7 passes the bound.
    EXPECT_FALSE(FrameWork::takeCoverage(bound * 0.7, "layer 2"));
    EXPECT_NE(FrameWork::failure().find("its layer 2 passes"), std::string::npos);
    FrameWork::endFrame();

    // A coverage that sorts past what is left fails the frame, naming it.
    UnionBudget::startFrame();
    FrameWork::startFrame();
    ASSERT_TRUE(FrameWork::takeCoverage(bound * 0.5, "layer 3"));
    ASSERT_TRUE(FrameWork::takeCoverage(bound * 0.25, "layer 4"));
    EXPECT_TRUE(CoverageSortWork::take(bound * 0.2));
    EXPECT_FALSE(CoverageSortWork::take(bound * 0.1));
    EXPECT_TRUE(CoverageSortWork::passed());
    EXPECT_TRUE(FrameWork::failed());
    EXPECT_EQ(FrameWork::failure(),
              "one frame would take more drawing work than 4e+10 units (its layer 4 passes the "
              "bound; TOLVANE_MAX_FRAME_WORK sets another)");
    EXPECT_FALSE(FrameWork::takeCoverage(1.0, "layer 5"));
    EXPECT_NE(FrameWork::failure().find("layer 4"), std::string::npos);
    FrameWork::endFrame();
    UnionBudget::endFrame();

    // Outside a frame nothing is bounded, and a new frame starts from nothing.
    EXPECT_TRUE(CoverageSortWork::take(bound * 10));
    EXPECT_FALSE(CoverageSortWork::passed());
    UnionBudget::startFrame();
    FrameWork::startFrame();
    EXPECT_FALSE(FrameWork::failed());
    EXPECT_TRUE(FrameWork::takeCoverage(bound * 0.5, "layer 1"));
    EXPECT_DOUBLE_EQ(FrameWork::frameWork(), bound * 0.5 * scale);
    FrameWork::endFrame();
    UnionBudget::endFrame();
}
