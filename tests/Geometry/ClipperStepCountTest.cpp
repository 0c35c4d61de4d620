// The step counter of the project's copy of Clipper (ThirdParty/clipper): a union, an offset and
// the ring walks after the sweep stop once they pass the limit, and the clipper or offsetter is
// left whole for another run.
#include <gtest/gtest.h>

#include <cstdint>

#include "ThirdParty/clipper/clipper.hpp"

using namespace ClipperLib;

namespace {

// Fixed-point points of a closed path alternating between two far points a few units apart at
// each return: Clipper joins and splits its rings for long after its sweep.
Path toAndFro(int points) {
    Path path{IntPoint(-100000, 120000)};
    for (int k = 0; k + 1 < points; ++k) {
        const cInt e = (k % 1000) * 10;
        path.push_back(k % 2 == 0 ? IntPoint(100000 + e, -100000) : IntPoint(100000, 100000 + e));
    }
    return path;
}

// Runs the union with the limit; whether the limit passed. Execute either fails (a pass in the
// sweep) or throws (a pass in the ring walks after it).
bool unionPasses(Clipper& clipper, uint64_t limit, PolyTree& tree) {
    SetStepLimit(limit);
    bool passed = false;
    try {
        const bool done = clipper.Execute(ctUnion, tree, pftNonZero, pftNonZero);
        passed = !done;
    } catch (const clipperException&) {
        passed = true;
    }
    EXPECT_EQ(passed, StepLimitPassed());
    SetStepLimit(UINT64_MAX);
    return passed;
}

}  // namespace

// Without a limit the union of 60 points ends and counts its steps. With any limit below that
// count, whether it stops in the sweep or in the joins after it, it stops, and the same clipper
// then runs again to the same rings as a fresh one; a limit at the count itself does not stop it.
TEST(ClipperStepCount, AStoppedUnionLeavesTheClipperWhole) {
    const Path path = toAndFro(60);
    Clipper reference;
    reference.StrictlySimple(true);
    reference.AddPath(path, ptSubject, true);
    PolyTree whole;
    SetStepLimit(UINT64_MAX);
    ASSERT_TRUE(reference.Execute(ctUnion, whole, pftNonZero, pftNonZero));
    const uint64_t count = StepCount();
    ASSERT_GT(count, 1000u);
    Paths expected;
    PolyTreeToPaths(whole, expected);

    for (uint64_t limit : {uint64_t{0}, uint64_t{100}, count / 10, count / 2, count - 1}) {
        SCOPED_TRACE(limit);
        Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPath(path, ptSubject, true);
        PolyTree tree;
        EXPECT_TRUE(unionPasses(clipper, limit, tree));
        EXPECT_FALSE(unionPasses(clipper, count, tree));
        Paths rings;
        PolyTreeToPaths(tree, rings);
        EXPECT_EQ(rings, expected);
    }
}

// The offsetter counts its own loops and its union's; stopped, it runs again to the same count.
TEST(ClipperStepCount, AnOffsetStopsPastItsLimit) {
    ClipperOffset offsetter;
    offsetter.AddPath(toAndFro(60), jtRound, etClosedLine);
    PolyTree tree;
    SetStepLimit(UINT64_MAX);
    offsetter.Execute(tree, 3000.0);
    const uint64_t count = StepCount();
    ASSERT_GT(count, 1000u);
    for (uint64_t limit : {uint64_t{10}, count / 2}) {
        SetStepLimit(limit);
        try {
            offsetter.Execute(tree, 3000.0);
        } catch (const clipperException&) {
        }
        EXPECT_TRUE(StepLimitPassed()) << limit;
    }
    SetStepLimit(UINT64_MAX);
    offsetter.Execute(tree, 3000.0);
    EXPECT_EQ(StepCount(), count);
}
