/*
 * These tests check which parts of a path's polylines survive a trim. Start, end and offset go
 * into the effector's streams, prepareForTime turns them into fractions, setPaths names the paths,
 * and applyEffect replaces their pathCaches with the cut pieces. The cut works on the polylines a
 * path holds at that moment, so a path is flattened before it is trimmed and again before each
 * later cut. One test drives the cutter directly on a polyline without length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLEffector.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPathCacheTrim.h"
#include "Render/Shape/PLTrimEffector.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kStart(0.0, 30.0);

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// A horizontal line from (x0, 0) to (x0 + 100, 0), flattened.
std::shared_ptr<PLPath> line(double x0 = 0.0) {
    // The length of 100 makes a percentage along the line equal to its distance in x, so expected
    // ranges can be read straight from the trim values.
    auto path = std::make_shared<PLPath>();
    path->moveTo({x0, 0});
    path->lineTo({x0 + 100, 0});
    path->prepareForTime(kStart, 1.0f);
    return path;
}

// Start and end are percentages and offset is in degrees, 360 being the whole length. The streams
// are already sampled on return, so a caller that changes one later must call prepareForTime again
// before the change has effect.
std::shared_ptr<PLTrimEffector> trim(double start, double end, double offset, int type = 1) {
    auto effector = std::make_shared<PLTrimEffector>();
    effector->startStream()->setDefaultValue(number(start));
    effector->endStream()->setDefaultValue(number(end));
    effector->offsetStream()->setDefaultValue(number(offset));
    effector->typeStream()->setDefaultValue(number(type));
    effector->prepareForTime(kStart);
    return effector;
}

// The x ranges of the path's polylines.
std::vector<std::pair<double, double>> spans(PLPath& path) {
    std::vector<std::pair<double, double>> out;
    for (const auto& cache : path.pathCaches()) {
        // A path that is trimmed away may still hold an empty polyline, and front() on an empty
        // vector is undefined.
        if (cache->points.empty()) continue;
        out.emplace_back(cache->points.front().x, cache->points.back().x);
    }
    return out;
}

}  // namespace

TEST(PLTrimEffector, CreateByMatchName) {
    EXPECT_NE(
        std::dynamic_pointer_cast<PLTrimEffector>(PLEffector::Create("ADBE Vector Filter - Trim")),
        nullptr);
    EXPECT_EQ(PLEffector::Create("ADBE Vector Filter - Unknown"), nullptr);
}

TEST(PLTrimEffector, UnsetStreamsKeepTheWholePath) {
    auto path = line();
    PLTrimEffector effector;
    effector.prepareForTime(kStart);
    EXPECT_EQ(effector.start(), 0.0);
    // The end is held as a fraction, so the whole path is 1.0 here, where the stream would hold
    // 100.
    EXPECT_EQ(effector.end(), 1.0);
    EXPECT_EQ(effector.trimType(), 0);
    effector.setPaths({path});
    effector.applyEffect();
    ASSERT_EQ(path->pathCaches().size(), 1u);
    EXPECT_EQ(path->pathCaches()[0]->points.size(), 2u);
}

TEST(PLTrimEffector, RangesAndOffsetsOnAnOpenLine) {
    using Spans = std::vector<std::pair<double, double>>;
    struct Case {
        double start, end, offset;
        Spans expected;
    };
    // A start beyond the end is swapped, so 80 to 20 keeps 20 to 80. An offset of 90 degrees is a
    // quarter of the length and moves 0 to 50 on to 25 to 75. At -90 the range becomes -25 to 25
    // and wraps into two pieces, the tail 75 to 100 first, then 0 to 25; 270 gives the same. Equal
    // ends leave nothing.
    const Case cases[] = {
        {0, 50, 0, {{0, 50}}},
        {80, 20, 0, {{20, 80}}},
        {0, 50, 90, {{25, 75}}},
        {0, 50, 360, {{0, 50}}},
        {0, 50, -90, {{75, 100}, {0, 25}}},
        {0, 50, 270, {{75, 100}, {0, 25}}},
        {30, 30, 0, {}},
        {0, 100, 0, {{0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.offset);
        auto path = line();
        auto effector = trim(c.start, c.end, c.offset);
        effector->setPaths({path});
        effector->applyEffect();
        const Spans got = spans(*path);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-3);
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-3);
        }
        for (const auto& cache : path->pathCaches()) EXPECT_FALSE(cache->closed);
    }
}

// A quarter of the 400 perimeter is 100, so the cut starts at (100, 0). The first piece runs on
// through the closing side from (0, 100) to (0, 0), and the second covers the side that was
// skipped. Both come out open, although together they cover the whole square.
TEST(PLTrimEffector, OffsetOnAClosedPathCutsTheClosingSegmentToo) {
    auto square = PLPath::rect({0, 0, 100, 100});
    square->prepareForTime(kStart, 1.0f);
    auto effector = trim(0, 100, 90);
    effector->setPaths({square});
    effector->applyEffect();
    auto& caches = square->pathCaches();
    ASSERT_EQ(caches.size(), 2u);
    const std::vector<Vec2T<double>> first{{100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const std::vector<Vec2T<double>> second{{0, 0}, {100, 0}};
    EXPECT_EQ(caches[0]->points, first);
    EXPECT_EQ(caches[1]->points, second);
    EXPECT_FALSE(caches[0]->closed);
    EXPECT_FALSE(caches[1]->closed);
}

TEST(PLTrimEffector, WholeRangeKeepsAClosedPathClosed) {
    auto square = PLPath::rect({0, 0, 10, 10});
    square->prepareForTime(kStart, 1.0f);
    auto effector = trim(0, 100, 0);
    effector->setPaths({square});
    effector->applyEffect();
    ASSERT_EQ(square->pathCaches().size(), 1u);
    EXPECT_TRUE(square->pathCaches()[0]->closed);
    // Four points, not five: the closing side stays implied by the flag and the start is not
    // repeated.
    EXPECT_EQ(square->pathCaches()[0]->points.size(), 4u);
}

// Half of the combined length of 300 is 150, which takes all of a, the first 50 of b (200 to 250)
// and none of c.
TEST(PLTrimEffector, MultipleShapesAreCutAsOneSequence) {
    auto a = line(0);
    auto b = line(200);
    auto c = line(400);
    auto effector = trim(0, 50, 0, 2);
    // The stream counts types from 1 and trimType() from 0.
    EXPECT_EQ(effector->trimType(), 1);
    effector->setPaths({a, b, c});
    effector->applyEffect();
    ASSERT_EQ(spans(*a).size(), 1u);
    EXPECT_NEAR(spans(*a)[0].first, 0.0, 1e-6);
    EXPECT_NEAR(spans(*a)[0].second, 100.0, 1e-6);
    ASSERT_EQ(spans(*b).size(), 1u);
    EXPECT_NEAR(spans(*b)[0].first, 200.0, 1e-6);
    EXPECT_NEAR(spans(*b)[0].second, 250.0, 1e-3);
    EXPECT_TRUE(spans(*c).empty());
}

TEST(PLTrimEffector, PathListIdAndEditing) {
    auto a = line();
    auto b = line();
    PLTrimEffector effector;
    effector.addPath(a, -1);
    effector.addPath(b, 0);
    // Index 0 put b ahead of a, and the list id follows that order.
    EXPECT_EQ(effector.currentPathListId(), b->id() + a->id());
    effector.removePath(7);  // not a position: the last entry goes
    EXPECT_EQ(effector.currentPathListId(), b->id());
    auto copy = effector.copy();
    ASSERT_EQ(copy->paths().size(), 1u);
    // The copy owns a path of its own with a new id, so trimming the copy does not touch b.
    EXPECT_NE(copy->paths()[0]->id(), b->id());
}

TEST(PLPathCacheTrim, ZeroLengthSegmentsGiveFractionZero) {
    PLPath owner;
    PLPathCache polyline;
    polyline.sourcePath = &owner;
    // The total length is zero, so a plain division by it would give no usable fraction.
    polyline.points = {{5, 5}, {5, 5}, {5, 5}};
    PLPathCacheTrim cutter;
    cutter.init(polyline);
    int index = -1;
    // Starts at a value that getPosition should not return, so an output left unwritten would be
    // noticed; closed below starts as true for the same reason.
    double fraction = -1.0;
    cutter.getPosition(0.5, index, fraction);
    EXPECT_EQ(fraction, 0.0);
    std::vector<Vec2T<double>> points;
    bool closed = true;
    cutter.trimPath(0.25, 0.5, points, closed);
    EXPECT_FALSE(closed);
    for (const auto& p : points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(PLTrimEffector, AnUnchangedTrimCutsAgainWithoutMarkingItsPath) {
    auto path = line();
    auto effector = trim(0, 50, 0);
    effector->setPaths({path});
    effector->applyEffect();
    EXPECT_TRUE(path->stateChanged());
    // Clears the mark of the first cut, so a mark found later belongs to the second.
    path->handleChanged();
    // The next frame: the path hands out a fresh polyline, the trim cuts it the same way.
    path->prepareForTime(kStart, 1.0f);
    effector->prepareForTime(kStart);
    effector->applyEffect();
    EXPECT_FALSE(path->stateChanged());
    ASSERT_EQ(spans(*path).size(), 1u);
    // 50 and not 25: the second cut worked on the full line, not on what the first had left.
    EXPECT_NEAR(spans(*path)[0].second, 50.0, 1e-6);
    // A new end value marks it again.
    effector->endStream()->setDefaultValue(number(70));
    // The effector takes up the new end value here. The two prepare calls may come in either
    // order, but both precede applyEffect.
    effector->prepareForTime(kStart);
    path->prepareForTime(kStart, 1.0f);
    effector->applyEffect();
    EXPECT_TRUE(path->stateChanged());
    EXPECT_NEAR(spans(*path)[0].second, 70.0, 1e-6);
}
