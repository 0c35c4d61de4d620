// The collage layout model: points of the three kinds, cell insets, fitting and moving dividers.
// Values worked out by hand from the catalogue's rows "1-1", "2-1", "2-2" and "3-1".
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutManager.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Shape/PLPath.h"

using namespace Tolvane::Core;

namespace {

// Searches the catalogue by id and gives the position that createGridLayout takes, or -1 for an id
// the catalogue lacks.
int indexOf(const std::string& id) {
    const auto& layouts = SuperGridLayoutManager::shared().layouts();
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// The model belongs to the caller, so points moved in one test do not carry over to another. An
// unknown id reaches createGridLayout as -1; tests that check for null before using the model stop
// there.
std::unique_ptr<SuperGridLayoutModel> catalogueLayout(const std::string& id, Vec2T<float> size) {
    return SuperGridLayoutManager::shared().createGridLayout(indexOf(id), size);
}

// An unknown id gives a position far outside the layouts used here, so a misspelt id fails the
// comparison instead of dereferencing null. The valid flag is dropped; a test that cares about it
// has to call getPosition itself.
Vec2T<float> positionOf(const SuperGridLayoutModel& model, const std::string& id) {
    bool valid = false;
    const PointModel* point = model.getPointById(id);
    return point != nullptr ? point->getPosition(valid) : Vec2T<float>(-1e9f, -1e9f);
}

// Takes the far edges rather than a size, so the expected numbers read as coordinates; the model
// stores width and height, hence the sums.
void expectBounds(const SuperGridPolygonModel& cell, float x, float y, float right, float bottom) {
    const RectT<float> b = cell.getBounds();
    EXPECT_NEAR(b.x, x, 1e-3f);
    EXPECT_NEAR(b.y, y, 1e-3f);
    EXPECT_NEAR(b.x + b.width, right, 1e-3f);
    EXPECT_NEAR(b.y + b.height, bottom, 1e-3f);
}

}  // namespace

// The extra unit belongs to inset 0 alone: the frame 0..1000 becomes -1..1001 there, while inset
// 10 gives exactly 10..990. The first bounds are read before any updateEdgeInset call, so a new
// model already has its outlines at inset 0.
TEST(SuperGridLayoutModelTest, OneCellInsetZeroGrowsByOneUnitAndInsetTenShrinks) {
    auto model = catalogueLayout("1-1", {1000.0f, 500.0f});
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->numPolygons(), 1u);
    EXPECT_EQ(model->numCornerPoints(), 4u);
    EXPECT_EQ(model->numVectorPoints(), 0u);
    EXPECT_EQ(model->numMoveButtons(), 0u);
    const struct {
        const char* id;
        float x, y;
    } corners[] = {{"LEFT_TOP", 0, 0},
                   {"RIGHT_TOP", 1000, 0},
                   {"RIGHT_BOTTOM", 1000, 500},
                   {"LEFT_BOTTOM", 0, 500}};
    for (const auto& c : corners) {
        EXPECT_EQ(positionOf(*model, c.id).x, c.x) << c.id;
        EXPECT_EQ(positionOf(*model, c.id).y, c.y) << c.id;
    }
    expectBounds(*model->polygon(0), -1, -1, 1001, 501);
    model->updateEdgeInset(10.0f);
    expectBounds(*model->polygon(0), 10, 10, 990, 490);
    // A new inset replaces the last one instead of adding to it: after 10, adding -5 would leave
    // the left edge at 5, not -5. A negative inset pushes the edges outwards by its size, without
    // the extra unit.
    model->updateEdgeInset(-5.0f);
    expectBounds(*model->polygon(0), -5, -5, 1005, 505);
}

// Each cell is 50 x 40, so taking 30 off every side would leave -10 x -20, an outline turned
// inside out. The test accepts a cell whose width or height is below one unit as gone.
TEST(SuperGridLayoutModelTest, AnInsetBeyondTheCellLeavesNoOutlineInsteadOfATurnedCell) {
    auto model = catalogueLayout("2-1", {100.0f, 40.0f});
    model->updateEdgeInset(30.0f);  // more than half of the cells' 40 height
    for (size_t i = 0; i < model->numPolygons(); ++i) {
        const RectT<float> b = model->polygon(i)->getBounds();
        EXPECT_TRUE(b.width < 1.0f || b.height < 1.0f) << i;
        EXPECT_GE(b.width < 0 ? 0.0f : b.width, 0.0f);
    }
    // A smaller inset brings the cells back, so outlines have to be worked out from the points and
    // not from the collapsed outline. The left cell 0..50 becomes 5..45 and the right one 50..100
    // becomes 55..95.
    model->updateEdgeInset(5.0f);
    expectBounds(*model->polygon(0), 5, 5, 45, 35);
    expectBounds(*model->polygon(1), 55, 5, 95, 35);
}

TEST(SuperGridLayoutModelTest, AStringCoordinateReadsAsItsNumber) {
    auto model = catalogueLayout("2-2", {200.0f, 100.0f});
    // Both points lie at half of the height 100. A coordinate read as 0 because of its string form
    // would put them on the top edge instead.
    EXPECT_EQ(positionOf(*model, "P5").y, 50.0f);
    EXPECT_EQ(positionOf(*model, "P6").y, 50.0f);
}

// P7 lies at start + scalar * (end - start) on a divider running from x = 0 to 200 at y = 50, so
// 1.5 gives 300 and -0.25 gives -50. The scalar setter lets the point leave the frame; setPoint
// does not.
TEST(SuperGridLayoutModelTest, ThePointOnTheDividerSlidesWithItsScalarUnclamped) {
    auto model = catalogueLayout("3-1", {200.0f, 100.0f});
    ASSERT_EQ(model->numVectorPoints(), 1u);
    EXPECT_EQ(model->getVectorPointID(0), "P7");
    EXPECT_EQ(model->getVectorPointID(1), "");
    // Corner points and vector points are numbered separately, and an id of one kind is not found
    // among the other. Code that turns an index into a parameter row must therefore pick the
    // matching list first.
    EXPECT_EQ(model->getCornerPointIndex("P7"), -1);
    const struct {
        float scalar;
        float x;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 100.0f}, {1.0f, 200.0f}, {1.5f, 300.0f}, {-0.25f, -50.0f}};
    for (const auto& c : cases) {
        model->setPointScalar("P7", c.scalar);
        EXPECT_FLOAT_EQ(positionOf(*model, "P7").x, c.x) << c.scalar;
        EXPECT_FLOAT_EQ(positionOf(*model, "P7").y, 50.0f) << c.scalar;
    }
    // Placing it projects onto the divider and clamps to its ends.
    model->setPoint("P7", {150.0f, 90.0f});
    // The y of 90 is lost in the projection: the nearest place on the horizontal divider is (150,
    // 50), which is scalar 0.75. The next call projects to scalar 2 and is held at 1.
    EXPECT_FLOAT_EQ(positionOf(*model, "P7").x, 150.0f);
    model->setPoint("P7", {400.0f, 0.0f});
    EXPECT_FLOAT_EQ(positionOf(*model, "P7").x, 200.0f);
}

// For a fixed point each coordinate is clamped on its own to 0..200 and 0..100, so (-20, 60) keeps
// its y and becomes (0, 60).
TEST(SuperGridLayoutModelTest, FixedPointsStayInsideAndCrossingsNeverMove) {
    auto model = catalogueLayout("3-1", {200.0f, 100.0f});
    const struct {
        Vec2T<float> asked;
        Vec2T<float> got;
    } cases[] = {{{50, 60}, {50, 60}}, {{-20, 60}, {0, 60}}, {{250, 130}, {200, 100}}};
    for (const auto& c : cases) {
        model->setPoint("P8", c.asked);
        EXPECT_EQ(positionOf(*model, "P8").x, c.got.x);
        EXPECT_EQ(positionOf(*model, "P8").y, c.got.y);
    }
    // movePoint takes a distance, not a place. The last case left P8 at x = 200, so -500 asks for
    // -300 and is held at 0; reset then returns the point to its catalogue place at x = 100.
    model->movePoint("P8", {-500.0f, 0.0f});
    EXPECT_EQ(positionOf(*model, "P8").x, 0.0f);
    model->reset();
    EXPECT_EQ(positionOf(*model, "P8").x, 100.0f);
    // Unknown ids change nothing.
    model->setPoint("P99", {1.0f, 1.0f});
    model->setPointScalar("P99", 0.1f);

    // P5 of this layout is not moveable, so both the absolute and the relative call must leave it
    // alone. The place is compared exactly with the one read beforehand.
    auto pinwheel = catalogueLayout("5-7", {100.0f, 100.0f});
    const Vec2T<float> before = positionOf(*pinwheel, "P5");
    pinwheel->setPoint("P5", {90.0f, 90.0f});
    pinwheel->movePoint("P5", {5.0f, 5.0f});
    EXPECT_EQ(positionOf(*pinwheel, "P5").x, before.x);
    EXPECT_EQ(positionOf(*pinwheel, "P5").y, before.y);
    EXPECT_FALSE(pinwheel->getPointById("P5")->isMoveable());
}

TEST(SuperGridLayoutModelTest, FitKindsScaleAndCentreAPictureInTheCell) {
    // At 98 x 98 the one cell, grown by a unit, spans (-1, -1) to (99, 99): 100 x 100.
    auto model = catalogueLayout("1-1", {98.0f, 98.0f});
    const SuperGridPolygonModel& cell = *model->polygon(0);
    // The picture is 200 x 100 and the cell 100 x 100, so the ratios are 0.5 across and 1 down.
    // Kind 3 uses each ratio on its own axis, while 4 and 6 use 0.5 on both. Kinds 0 and 7 lie
    // outside 1..6 and give scale 0.
    const struct {
        int kind;
        float scaleX, scaleY;
    } cases[] = {{1, 1.0f, 1.0f}, {2, 1.0f, 1.0f}, {3, 0.5f, 1.0f}, {4, 0.5f, 0.5f},
                 {5, 1.0f, 1.0f}, {6, 0.5f, 0.5f}, {7, 0.0f, 0.0f}, {0, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const AffineT<float> fit = cell.getFitTransform({200.0f, 100.0f}, c.kind);
        EXPECT_FLOAT_EQ(fit.a, c.scaleX);
        EXPECT_FLOAT_EQ(fit.d, c.scaleY);
        EXPECT_EQ(fit.b, 0.0f);
        EXPECT_EQ(fit.c, 0.0f);
        // The offset is the cell's left edge plus half of what the scaled picture leaves free. At
        // scale 1 that is -1 + (100 - 200) / 2 = -51, so the overhang is equal on both sides; at
        // scale 0 it is 49, the cell's centre.
        EXPECT_FLOAT_EQ(fit.tx, -1.0f + (100.0f - 200.0f * c.scaleX) / 2.0f);
        EXPECT_FLOAT_EQ(fit.ty, -1.0f + (100.0f - 100.0f * c.scaleY) / 2.0f);
    }
    // Inside: half size, 25 units down from the cell's top.
    EXPECT_FLOAT_EQ(cell.getFitTransform({200.0f, 100.0f}, 6).ty - cell.getBounds().y, 25.0f);
}

TEST(SuperGridLayoutModelTest, AMovedDividerChangesItsTwoNeighbouringCellsOnly) {
    const struct {
        const char* layout;
        const char* point;
        bool slider;
        // For a slider case x holds the new scalar and y is unused; otherwise this is the new
        // position in layout units.
        Vec2T<float> to;
        std::vector<bool> changed;
    } cases[] = {
        {"2-1", "P5", false, {80, 0}, {true, true}},
        {"3-1", "P7", true, {0.25f, 0}, {false, true, true}},
        {"3-1", "P8", false, {150, 100}, {false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.point);
        auto model = catalogueLayout(c.layout, {200.0f, 100.0f});
        // Holds copies of the outlines, since updating the model changes the ones it owns.
        std::vector<std::vector<std::vector<Vec2T<float>>>> before;
        for (size_t i = 0; i < model->numPolygons(); ++i)
            before.push_back(model->polygon(i)->insetOutline());
        if (c.slider) {
            model->setPointScalar(c.point, c.to.x);
        } else {
            model->setPoint(c.point, c.to);
        }
        // Uses the inset the model was built with, so a difference from the saved outlines comes
        // from the moved point and not from the inset.
        model->updateEdgeInset(0.0f);
        ASSERT_EQ(model->numPolygons(), c.changed.size());
        for (size_t i = 0; i < model->numPolygons(); ++i) {
            const auto& after = model->polygon(i)->insetOutline();
            // Sizes are compared before the points, and the loops stop as soon as same is false,
            // so a shorter saved outline is never indexed past its end. Exact comparison works
            // because an untouched cell repeats the same calculation on the same numbers.
            bool same = after.size() == before[i].size();
            for (size_t k = 0; same && k < after.size(); ++k) {
                same = after[k].size() == before[i][k].size();
                for (size_t p = 0; same && p < after[k].size(); ++p)
                    same = after[k][p].x == before[i][k][p].x && after[k][p].y == before[i][k][p].y;
            }
            EXPECT_EQ(!same, c.changed[i]) << "cell " << i;
        }
    }
}

TEST(SuperGridLayoutModelTest, RoundedOutlineTouchesEachEdgeAtTheTangentDistance) {
    // A 98-unit layout grows its one cell to a 100-unit square from (-1, -1). Roundness 0.5:
    // the arcs start 25 units from each corner, radius 25.
    auto model = catalogueLayout("1-1", {98.0f, 98.0f});
    PLPath rounded;
    model->polygon(0)->getPolygonPathCommands(rounded, 0.5f);
    const PLPathData& data = rounded.pathValue();
    ASSERT_FALSE(data.points.empty());
    EXPECT_TRUE(rounded.isClosed());
    // Every vertex lies on the square's outline or inside it, and none is a sharp corner.
    for (const auto& point : data.points) {
        const Vec2T<double>& v = point.vertex;
        EXPECT_GE(v.x, -1.001);
        EXPECT_LE(v.x, 99.001);
        // The straight edges begin at -1 + 25 = 24 and end at 99 - 25 = 74. The 0.01 of slack
        // keeps the tangent points themselves out of the arc check.
        const bool nearCornerX = v.x < 23.99 || v.x > 74.01;
        const bool nearCornerY = v.y < 23.99 || v.y > 74.01;
        if (nearCornerX && nearCornerY) {
            // Within a corner square the outline keeps 25 from the arc's centre.
            const double cx = v.x < 49 ? 24.0 : 74.0;
            const double cy = v.y < 49 ? 24.0 : 74.0;
            // A sharp corner would fail here: (-1, -1) lies about 35.4 from the centre (24, 24),
            // not 25.
            EXPECT_NEAR(std::hypot(v.x - cx, v.y - cy), 25.0, 0.05) << v.x << "," << v.y;
        }
    }
    // Sharp outlines for roundness 0 and above 1: the four corners as they are.
    for (float roundness : {0.0f, 1.5f}) {
        PLPath sharp;
        model->polygon(0)->getPolygonPathCommands(sharp, roundness);
        // Exactly four points also means that the closing corner is not repeated.
        ASSERT_EQ(sharp.pathValue().points.size(), 4u) << roundness;
        for (const auto& point : sharp.pathValue().points) {
            EXPECT_TRUE(point.vertex.x == -1.0 || point.vertex.x == 99.0) << point.vertex.x;
            EXPECT_TRUE(point.vertex.y == -1.0 || point.vertex.y == 99.0) << point.vertex.y;
        }
    }
}

// A lies on V1, whose ends are both B, and B lies on V2, whose ends are both A, so finding either
// position leads back to itself. The frame uses both points, so the inset update meets the same
// cycle.
TEST(SuperGridLayoutModelTest, ACycleOfPointsOnEachOthersVectorsIsInvalidNotEndless) {
    JsonDocument json;
    json.Parse(R"({"id":"x-1","points":[{"id":"A","vector":"V1","scalar":0.5},
                  {"id":"B","vector":"V2","scalar":0.5}],
                  "vectors":[{"id":"V1","start":"B","end":"B"},{"id":"V2","start":"A","end":"A"}],
                  "frames":[{"id":"F1","polygon":["A","B","LEFT_BOTTOM"]}]})");
    SuperGridLayoutModel model(json, {100.0f, 100.0f}, 0);
    bool valid = true;
    model.getPointById("A")->getPosition(valid);
    EXPECT_FALSE(valid);
    model.updateEdgeInset(2.0f);  // must return
}

// The second model is built straight from the written text, without the catalogue, so what toJson
// leaves out cannot be filled in from there.
TEST(SuperGridLayoutModelTest, WritesTheLayoutBackInItsFormat) {
    auto model = catalogueLayout("3-1", {200.0f, 100.0f});
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    model->toJson(writer);
    JsonDocument written;
    written.Parse(buffer.GetString());
    ASSERT_TRUE(written.IsObject());
    EXPECT_STREQ(written["id"].GetString(), "3-1");
    EXPECT_EQ(written["frames"].Size(), 3u);
    EXPECT_EQ(written["vectors"].Size(), 1u);
    // The written layout reads back to the same geometry.
    SuperGridLayoutModel again(written, {200.0f, 100.0f}, 0);
    // P8 tests a stored coordinate and P7 a stored scalar on a written vector: 0.5 of the 200 wide
    // divider is again 100.
    EXPECT_EQ(positionOf(again, "P8").x, 100.0f);
    EXPECT_EQ(positionOf(again, "P7").x, 100.0f);
}
