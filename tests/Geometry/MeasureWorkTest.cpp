// The union's measures count their own steps (the segments filed and sorted, the grid's entries,
// the pairs tested, the crossings counted, the segments visited for the samples' winding), and a
// frame takes their weight with the rest of its drawing work: past the bound it fails, naming
// the drawing whose measures passed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/UnionBudget.h"
#include "Render/Geometry/UnionWork.h"

using namespace Tolvane::Core;

namespace {

// A closed path of `points` points alternating between the top and the bottom of a 320 x 240
// box at random x (in Clipper's units, 1/256 of a pixel): every edge crosses most others.
ClipperLib::Path CrossingPath(int points) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 320 * 256);
    ClipperLib::Path path;
    for (int i = 0; i < points; ++i) path.emplace_back(x(random), i % 2 == 0 ? 0 : 240 * 256);
    return path;
}

int64_t StepsOf(UnionWork& work, const ClipperLib::Path& path) {
    work.begin();
    work.addOutline(path);
    work.finish(UnionWork::Rule::kNonZero);
    return work.takeMeasureSteps();
}

}  // namespace

TEST(MeasureWork, TheMeasuresCountTheirStepsOnce) {
    UnionWork work;
    // A square is weighed by its outline alone: no step of measuring.
    EXPECT_EQ(StepsOf(work, {{0, 0}, {256, 0}, {256, 256}, {0, 256}}), 0);
    // Crossing paths: the pairs and crossings grow with the square of the points, faster than
    // the points do.
    const int64_t small = StepsOf(work, CrossingPath(200));
    const int64_t large = StepsOf(work, CrossingPath(800));
    EXPECT_GT(small, 200 * 199 / 4);
    EXPECT_GT(large, 4 * small);
    // Taken once.
    EXPECT_EQ(work.takeMeasureSteps(), 0);
}

TEST(MeasureWork, AFrameTakesTheMeasuresAndFailsPastItsBound) {
    unsetenv("TOLVANE_MAX_FRAME_WORK");
    const double bound = static_cast<double>(WorkLimits::kMaxFrameWork);
    UnionBudget::startFrame();
    FrameWork::startFrame();
    EXPECT_TRUE(FrameWork::takeMeasures(bound * 0.5, "layer 1"));
    EXPECT_DOUBLE_EQ(FrameWork::frameWork(), bound * 0.5);
    // A coverage is weighed with them: 0.5 + 0.6 passes the bound.
    EXPECT_FALSE(FrameWork::takeCoverage(bound * 0.6 / WorkLimits::kCoverageWorkScale, "layer 2"));
    EXPECT_NE(FrameWork::failure().find("its layer 2 passes"), std::string::npos);
    FrameWork::endFrame();

    // Measures that pass it fail the frame, naming their drawing; nothing is taken after that.
    UnionBudget::startFrame();
    FrameWork::startFrame();
    EXPECT_TRUE(FrameWork::takeCoverage(bound * 0.5 / WorkLimits::kCoverageWorkScale, "layer 3"));
    EXPECT_FALSE(FrameWork::takeMeasures(bound * 0.6, "layer 4"));
    EXPECT_TRUE(FrameWork::failed());
    EXPECT_EQ(FrameWork::failure(),
              "one frame would take more drawing work than 4e+10 units (its layer 4 passes the "
              "bound; TOLVANE_MAX_FRAME_WORK sets another)");
    EXPECT_FALSE(FrameWork::takeMeasures(1.0, "layer 5"));
    EXPECT_NE(FrameWork::failure().find("layer 4"), std::string::npos);
    FrameWork::endFrame();
    UnionBudget::endFrame();

    // Outside a frame nothing is bounded.
    EXPECT_TRUE(FrameWork::takeMeasures(bound * 10, "layer 6"));
}
