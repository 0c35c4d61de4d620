/*
 * These tests check how many copies a repeater makes of a path's polylines, where they land and in
 * what order. In the direct tests the streams are set, prepareForTime samples them, setPaths hands
 * over paths that are already flattened, and applyEffect rewrites their pathCaches, which the
 * tests then read. The last test nests repeaters in groups instead, where preparing the root group
 * runs them, and compares the outcome with a count made without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLEffector.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLRepeatEffector.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kStart(0.0, 30.0);

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// A horizontal line from (x0, 0) to (x0 + 10, 0), flattened.
std::shared_ptr<PLPath> line(double x0 = 0.0) {
    auto path = std::make_shared<PLPath>();
    path->moveTo({x0, 0});
    path->lineTo({x0 + 10, 0});
    path->prepareForTime(kStart, 1.0f);
    return path;
}

// The position step of (100, 0) moves successive copies 100 apart, so a start x tells which copy a
// polyline belongs to.
std::shared_ptr<PLRepeatEffector> repeater(double copies, double offset, double order = 2) {
    auto effector = std::make_shared<PLRepeatEffector>();
    effector->copiesStream()->setDefaultValue(number(copies));
    effector->offsetStream()->setDefaultValue(number(offset));
    effector->orderStream()->setDefaultValue(number(order));
    effector->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(100.0f, 0.0f), true));
    return effector;
}

// The order of the polylines is kept, so one comparison checks count, placement and stacking
// together.
std::vector<double> startXs(PLPath& path) {
    std::vector<double> xs;
    for (const auto& cache : path.pathCaches()) xs.push_back(cache->points.front().x);
    return xs;
}

}  // namespace

TEST(PLRepeatEffector, CreatedByMatchName) {
    EXPECT_NE(std::dynamic_pointer_cast<PLRepeatEffector>(
                  PLEffector::Create("ADBE Vector Filter - Repeater")),
              nullptr);
}

TEST(PLRepeatEffector, UnsetStreamsKeepOneCopy) {
    auto path = line();
    PLRepeatEffector effector;
    effector.prepareForTime(kStart);
    EXPECT_EQ(effector.copies(), 1);
    EXPECT_EQ(effector.compositeOrder(), 0);
    effector.setPaths({path});
    effector.applyEffect();
    EXPECT_EQ(startXs(*path), std::vector<double>{0.0});
}

// Copies and offset are both cut towards zero: 2.9 copies make 2, and an offset of 1.5 acts as 1.
// With an offset of zero or more, copy k moves by (k + offset) steps. A negative offset turns the
// direction round instead of starting further back: 3 copies at -1 land at -100, -200 and -300,
// not at -100, 0 and 100. Zero or fewer copies remove the original too.
TEST(PLRepeatEffector, ShiftsForOffsets) {
    struct Case {
        double copies, offset;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {3, 0, {0, 100, 200}},
        {3, 1, {100, 200, 300}},
        {3, -1, {-100, -200, -300}},
        {2.9, 1.5, {100, 200}},
        {2, -1.5, {-100, -200}},
        {0, 0, {}},
        {-3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " " << c.offset);
        auto path = line();
        auto effector = repeater(c.copies, c.offset);
        effector->prepareForTime(kStart);
        effector->setPaths({path});
        effector->applyEffect();
        const std::vector<double> xs = startXs(*path);
        ASSERT_EQ(xs.size(), c.xs.size());
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-9);
    }
}

TEST(PLRepeatEffector, RotationAndScaleSteps) {
    auto path = line(10);  // from (10, 0) to (20, 0)
    auto effector = repeater(3, 0);
    // With no position step, only rotation and scale move the copies.
    effector->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(0.0f, 0.0f), true));
    effector->rotationStream()->setDefaultValue(number(90.0));
    effector->scaleStream()->setDefaultValue(PropertyValue(Vec2T<float>(50.0f, 50.0f), false));
    effector->prepareForTime(kStart);
    effector->setPaths({path});
    effector->applyEffect();
    auto& caches = path->pathCaches();
    ASSERT_EQ(caches.size(), 3u);
    // Copy k: rotated by 90 k degrees and scaled by 0.5^k about the origin.
    EXPECT_NEAR(caches[1]->points[0].x, 0.0, 1e-5);
    // Copy 1 takes (10, 0) to (0, 10) by the quarter turn, then to (0, 5) by the half scale.
    EXPECT_NEAR(caches[1]->points[0].y, 5.0, 1e-5);
    // Copy 2 takes (20, 0) to (-20, 0) by the half turn, and 0.5 * 0.5 = 0.25 brings it to (-5,
    // 0).
    EXPECT_NEAR(caches[2]->points[1].x, -5.0, 1e-5);
    EXPECT_NEAR(caches[2]->points[1].y, 0.0, 1e-5);
}

TEST(PLRepeatEffector, CompositeOrderAndTheLastPathReceivesAll) {
    for (double order : {2.0, 1.0}) {
        auto a = line(0);
        auto b = line(1000);
        auto effector = repeater(2, 0, order);
        effector->prepareForTime(kStart);
        effector->setPaths({a, b});
        effector->applyEffect();
        // The paths are repeated together as one set, and the earlier path gives up its polylines
        // to the last one.
        EXPECT_TRUE(a->pathCaches().empty());
        // Order 2 lists copy 0 of a and b, then copy 1. Order 1 is the exact reverse, so the paths
        // within a copy swap places as well.
        const std::vector<double> expected = order == 2.0 ? std::vector<double>{0, 1000, 100, 1100}
                                                          : std::vector<double>{1100, 100, 1000, 0};
        EXPECT_EQ(startXs(*b), expected) << order;
    }
}

TEST(PLRepeatEffector, CopiesAreBounded) {
    auto path = line();
    auto effector = repeater(1e9, 1e9);
    effector->prepareForTime(kStart);
    effector->setPaths({path});
    effector->applyEffect();
    // A request for 1e9 copies is held to the limit, even with an offset just as large.
    EXPECT_EQ(path->pathCaches().size(), static_cast<size_t>(PLRepeatEffector::kMaxCopies));
}

namespace {

// A group holding items, outside any layer.
std::shared_ptr<PLGroup> group(const std::vector<std::shared_ptr<PLPath>>& paths,
                               const std::vector<std::shared_ptr<PLGroup>>& groups,
                               const std::shared_ptr<PLRepeatEffector>& effector) {
    auto made = std::make_shared<PLGroup>(nullptr);
    for (const auto& g : groups) made->addGroup(g, -1);
    for (const auto& p : paths) made->addPath(p, -1);
    // The effector goes in last, after the groups and paths it is to multiply.
    if (effector) made->addEffector(effector, -1);
    return made;
}

}  // namespace

// A repeater in a group copies what the repeaters of the groups within made: two of 1000 copies
// would make a million. The repeaters of a layer share its room, so the outer one makes as many
// whole copies as fit; counted before drawing, the same nesting is what the layer surely makes.
TEST(PLRepeatEffector, NestedRepeatersShareTheLayersRoom) {
    auto path = line();
    auto inner = group({path}, {}, repeater(1000, 0));
    auto outer = group({}, {inner}, repeater(1000, 0));
    auto root = group({}, {outer}, nullptr);
    // Preparing the root is enough: it reaches the nested groups and applies their repeaters, the
    // inner one before the outer.
    root->prepareForTime(kStart);
    const size_t room = static_cast<size_t>(WorkLimits::kMaxLayerRepeatCopies);
    // The inner repeater spends 1000 of the room, and the outer one fills the rest with whole
    // batches of 1000. The equality therefore relies on the room being a multiple of 1000.
    EXPECT_EQ(path->pathCaches().size(), room - 1000);

    int64_t made = 0;
    // Counting stops at one past the limit, which says that the total does not fit without working
    // out the full million.
    EXPECT_EQ(root->repeatedPaths(WorkLimits::kMaxLayerRepeatCopies, made),
              WorkLimits::kMaxLayerRepeatCopies + 1);
    EXPECT_EQ(made, WorkLimits::kMaxLayerRepeatCopies + 1);

    // Counted through nesting: 2 copies of a path, 5 of those and of one more path, then the
    // path after the repeater; copies keyed from 4 to 3 count 3.
    auto keyed = repeater(4, 0);
    keyed->copiesStream()->addKeyframe(0, number(4), kInterpolatorLinear);
    keyed->copiesStream()->addKeyframe(1000, number(3), kInterpolatorLinear);
    // The least value among the keys counts, here min(4, 3) = 3, not the value at the start.
    EXPECT_EQ(keyed->leastCopies(), 3);
    auto counted = group(
        {line()}, {group({line(), line()}, {group({line()}, {}, repeater(2, 0))}, repeater(5, 0))},
        nullptr);
    // Added before the keyed repeater below, so this path is multiplied by it too.
    counted->addPath(line(), -1);
    counted->addEffector(keyed, -1);
    made = 0;
    // (2 + 2) x 5 = 20 from the middle group, + 1 + 1 = 22, x 3 = 66.
    EXPECT_EQ(counted->repeatedPaths(1000, made), 66);
    // The return value is what remains at the end, while made sums the output of every repeater on
    // the way, 88 here. It is set to zero before the call because the count adds to it.
    EXPECT_EQ(made, 2 + 20 + 66);
}
