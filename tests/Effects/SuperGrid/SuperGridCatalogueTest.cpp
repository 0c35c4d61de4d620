// The built-in collage layout catalogue: its ids, order and totals, the rows it must hold word
// for word, and that every layout divides the frame into its cells.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutManager.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"

using namespace Tolvane::Core;

namespace {

// Searches the array from the front and returns a reference into the catalogue itself, so the
// document must outlive the result. An id that isn't found yields a null JSON value, which callers
// recognise by IsObject() being false.
const JsonValue& layoutAt(const JsonDocument& catalogue, const std::string& id) {
    for (const JsonValue& layout : catalogue.GetArray()) {
        if (layout["id"].GetString() == id) return layout;
    }
    // Static because the function returns a reference: a local value would be gone by the time the
    // caller reads it.
    static const JsonValue none;
    return none;
}

// The text is copied while parsing, so it may be a temporary. A syntax error isn't reported here;
// the caller has to ask HasParseError() before reading members.
JsonDocument parsed(const std::string& text) {
    JsonDocument document;
    document.Parse(text.c_str());
    return document;
}

// Gives each test its own freshly parsed copy of the catalogue text. The tests that go through
// SuperGridLayoutManager::shared() read the layouts from there instead, so between them the raw
// JSON and the loaded models are both covered.
class SuperGridCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        mCatalogue.Parse(GetGridLayoutDefineContent().c_str());
        // A fatal failure in SetUp keeps the test body from running, so the bodies may iterate the
        // document as an array without checking again.
        ASSERT_FALSE(mCatalogue.HasParseError());
        ASSERT_TRUE(mCatalogue.IsArray());
    }
    JsonDocument mCatalogue;
};

}  // namespace

TEST_F(SuperGridCatalogueTest, IdsInOrderWithTheirCellCounts) {
    // Pairs of cell count and number of layouts with that many cells. The second numbers add up to
    // 104, which gives the indices 0 to 103 used below; {2, 10} stands for "2-1" to "2-10" at
    // indices 2 to 11, and "3-1" follows at 12.
    const std::pair<int, int> groups[] = {{1, 2},  {2, 10}, {3, 14}, {4, 16}, {5, 14},
                                          {6, 10}, {7, 13}, {8, 13}, {9, 12}};
    std::vector<std::string> expected;
    std::vector<int> cells;
    for (const auto& [count, layouts] : groups) {
        for (int n = 1; n <= layouts; ++n) {
            expected.push_back(std::to_string(count) + "-" + std::to_string(n));
            cells.push_back(count);
        }
    }
    const SuperGridLayoutManager& manager = SuperGridLayoutManager::shared();
    // Fatal, since the loop below indexes the manager's list by the expected length.
    ASSERT_EQ(manager.getGridListSize(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(manager.layouts()[i].id, expected[i]);
        EXPECT_EQ(manager.layouts()[i].index, static_cast<int>(i));
        // The lookup takes the position in the list, not the text id: index 12 is "3-1" and must
        // give 3.
        EXPECT_EQ(manager.numPolygonById(static_cast<int>(i)), cells[i]) << expected[i];
    }
    // Both ends of the valid range, then indices just outside and far outside it, which must count
    // 0 cells.
    const struct {
        int index;
        int cells;
    } lookups[] = {{0, 1}, {103, 9}, {-1, 0}, {104, 0}, {1000, 0}};
    for (const auto& c : lookups) EXPECT_EQ(manager.numPolygonById(c.index), c.cells) << c.index;
    EXPECT_EQ(manager.createGridLayout(104, {100.0f, 100.0f}), nullptr);
    EXPECT_EQ(manager.createGridLayout(-1, {100.0f, 100.0f}), nullptr);
    EXPECT_NE(manager.createGridLayout(103, {100.0f, 100.0f}), nullptr);
}

// Counts over the raw JSON, so that an edit to any row that adds, drops or retypes an entry shows
// up as a changed total. An intended change to the catalogue has to update these numbers too.
TEST_F(SuperGridCatalogueTest, TotalsOfPointsVectorsAndMoveButtons) {
    int frames = 0, fixed = 0, onVector = 0, crossing = 0;
    int fixedMarked = 0, onVectorMarked = 0, crossingMarked = 0;
    int vectors = 0, layoutsWithVectors = 0, layoutsWithButtons = 0, buttonKeys = 0;
    for (const JsonValue& layout : mCatalogue.GetArray()) {
        const std::string id = layout["id"].GetString();
        frames += static_cast<int>(layout["frames"].Size());
        // Ids of the fixed points together with the frame corners that polygons name directly. A
        // set, because a layout may do both: "5-7" defines LEFT_TOP as a point and also uses it in
        // a polygon, and it must count once.
        std::set<std::string> kind0;
        int layoutOnVector = 0;
        for (const JsonValue& point : layout["points"].GetArray()) {
            // Only the presence of the key counts, not its value: "movable":"NO" is marked as
            // well.
            const bool marked = point.HasMember("movable");
            // The order of the tests matters. A crossing point has a "vector" too, as P5 of "5-7"
            // does, so "crossVector" must be looked for before the rest is taken as points on a
            // vector.
            if (point.HasMember("x")) {
                ++fixed;
                fixedMarked += marked;
                kind0.insert(point["id"].GetString());
            } else if (point.HasMember("crossVector")) {
                ++crossing;
                crossingMarked += marked;
            } else {
                ++onVector;
                ++layoutOnVector;
                onVectorMarked += marked;
            }
        }
        for (const JsonValue& frame : layout["frames"].GetArray()) {
            for (const JsonValue& point : frame["polygon"].GetArray()) {
                const std::string pointId = point.GetString();
                // The underscore tells corner names such as LEFT_TOP from point ids such as P5.
                // "3-1" thus reaches 7: its fixed P5, P6 and P8 plus four corners.
                if (pointId.find('_') != std::string::npos) kind0.insert(pointId);
            }
        }
        EXPECT_LE(kind0.size(), 20u) << id;
        EXPECT_LE(layoutOnVector, 9) << id;
        // The key is optional ("2-1" needs no vectors), and indexing a missing member is an error
        // in rapidjson, so it is tested first.
        if (layout.HasMember("vectors") && layout["vectors"].Size() > 0) {
            vectors += static_cast<int>(layout["vectors"].Size());
            ++layoutsWithVectors;
        }
        if (layout.HasMember("moveButtons")) {
            ++buttonKeys;
            layoutsWithButtons += layout["moveButtons"].Size() > 0;
        }
    }
    // Agrees with the groups of the first test: 1*2 + 2*10 + 3*14 + 4*16 + 5*14 + 6*10 + 7*13 +
    // 8*13 + 9*12 = 561.
    EXPECT_EQ(frames, 561);
    EXPECT_EQ(fixed + onVector + crossing, 917);
    EXPECT_EQ(fixed, 617);
    EXPECT_EQ(onVector, 260);
    EXPECT_EQ(crossing, 40);
    EXPECT_EQ(fixedMarked, 44);
    EXPECT_EQ(onVectorMarked, 8);
    EXPECT_EQ(crossingMarked, 40);
    EXPECT_EQ(vectors, 160);
    EXPECT_EQ(layoutsWithVectors, 68);
    // 84 against 91 keys: seven layouts carry an empty button list, and the remaining 13 of the
    // 104 have no key at all.
    EXPECT_EQ(layoutsWithButtons, 84);
    EXPECT_EQ(buttonKeys, 91);
}

TEST_F(SuperGridCatalogueTest, TheGivenRowsWordForWord) {
    const struct {
        const char* id;
        const char* json;
    } rows[] = {
        {"1-1", R"({"id":"1-1","points":[],
            "frames":[{"id":"F1","polygon":["LEFT_TOP","RIGHT_TOP","RIGHT_BOTTOM","LEFT_BOTTOM"]}],
            "moveButtons":[
              {"id":"B1","direction":"UP_DOWN","displayPoints":["LEFT_TOP","RIGHT_TOP"],"moveWith":[]},
              {"id":"B2","direction":"LEFT_RIGHT","displayPoints":["RIGHT_TOP","RIGHT_BOTTOM"],"moveWith":[]},
              {"id":"B3","direction":"LEFT_RIGHT","displayPoints":["LEFT_TOP","LEFT_BOTTOM"],"moveWith":[]},
              {"id":"B4","direction":"UP_DOWN","displayPoints":["LEFT_BOTTOM","RIGHT_BOTTOM"],"moveWith":[]}]})"},
        {"1-2", R"({"id":"1-2","frames":[{"id":"F1","polygon":["P1","P2","P3"]}],
            "points":[{"id":"P1","x":0,"y":0},{"id":"P2","x":0.5,"y":1},{"id":"P3","x":1,"y":0}]})"},
        {"2-1", R"({"id":"2-1",
            "frames":[{"id":"F1","polygon":["LEFT_TOP","P5","P6","LEFT_BOTTOM"]},
                      {"id":"F2","polygon":["P5","RIGHT_TOP","RIGHT_BOTTOM","P6"]}],
            "points":[{"id":"P5","x":0.5,"y":0},{"id":"P6","x":0.5,"y":1}]})"},
        {"3-1", R"({"id":"3-1",
            "frames":[{"id":"F1","polygon":["LEFT_TOP","RIGHT_TOP","P6","P5"]},
                      {"id":"F2","polygon":["P5","P7","P8","LEFT_BOTTOM"]},
                      {"id":"F3","polygon":["P7","P6","RIGHT_BOTTOM","P8"]}],
            "points":[{"id":"P5","x":0,"y":0.5},{"id":"P6","x":1,"y":0.5},
                      {"id":"P7","vector":"V1","scalar":0.5},{"id":"P8","x":0.5,"y":1}],
            "vectors":[{"id":"V1","start":"P5","end":"P6"}]})"},
        {"5-7", R"({"id":"5-7",
            "points":[{"id":"LEFT_TOP","x":0,"y":0},{"id":"RIGHT_TOP","x":1,"y":0},
              {"id":"LEFT_BOTTOM","x":0,"y":1},{"id":"RIGHT_BOTTOM","x":1,"y":1},
              {"id":"PO1","x":0.33,"y":0},{"id":"PO2","x":1,"y":0.33},{"id":"PO3","x":0.67,"y":1},
              {"id":"PO4","x":0,"y":0.67},{"id":"PH1","x":0.67,"y":0},{"id":"PH2","x":1,"y":0.67},
              {"id":"PH3","x":0.33,"y":1},{"id":"PH4","x":0,"y":0.33},
              {"id":"P5","crossVector":"V4","vector":"V1","movable":"NO"},
              {"id":"P6","crossVector":"V1","vector":"V2","movable":"NO"},
              {"id":"P7","crossVector":"V2","vector":"V3","movable":"NO"},
              {"id":"P8","crossVector":"V3","vector":"V4","movable":"NO"}],
            "vectors":[{"id":"V1","start":"PO1","end":"PH2"},{"id":"V2","start":"PO2","end":"PH3"},
                       {"id":"V3","start":"PO3","end":"PH4"},{"id":"V4","start":"PO4","end":"PH1"}],
            "frames":[{"id":"F1","polygon":["LEFT_TOP","PO1","P5","PO4"]},
                      {"id":"F2","polygon":["PO1","RIGHT_TOP","PO2","P6"]},
                      {"id":"F3","polygon":["P7","PO2","RIGHT_BOTTOM","PO3"]},
                      {"id":"F4","polygon":["PO4","P8","PO3","LEFT_BOTTOM"]},
                      {"id":"F5","polygon":["P5","P6","P7","P8"]}]})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const JsonDocument expected = parsed(row.json);
        ASSERT_FALSE(expected.HasParseError());
        const JsonValue& actual = layoutAt(mCatalogue, row.id);
        ASSERT_TRUE(actual.IsObject());
        // Only the keys spelled out in a row are compared, so "2-1" says nothing here about its
        // buttons, which are checked after the loop.
        for (const char* key : {"frames", "points", "vectors"}) {
            if (!expected.HasMember(key)) continue;
            ASSERT_TRUE(actual.HasMember(key)) << key;
            // rapidjson compares objects regardless of member order and numbers by value, so 0
            // equals 0.0. Array order does count, and a number never equals a string.
            EXPECT_TRUE(actual[key] == expected[key]) << key;
        }
        if (expected.HasMember("moveButtons")) {
            EXPECT_TRUE(actual["moveButtons"] == expected["moveButtons"]);
        }
    }
    // The pinwheel has no move buttons; "2-1" and "3-1" have theirs.
    EXPECT_FALSE(layoutAt(mCatalogue, "5-7").HasMember("moveButtons"));
    const JsonValue& twoOne = layoutAt(mCatalogue, "2-1")["moveButtons"];
    // Fatal, because the element is indexed next.
    ASSERT_EQ(twoOne.Size(), 1u);
    EXPECT_STREQ(twoOne[0]["direction"].GetString(), "LEFT_RIGHT");
    const JsonValue& threeOne = layoutAt(mCatalogue, "3-1")["moveButtons"];
    ASSERT_EQ(threeOne.Size(), 2u);
    EXPECT_STREQ(threeOne[0]["direction"].GetString(), "UP_DOWN");
    EXPECT_STREQ(threeOne[1]["direction"].GetString(), "LEFT_RIGHT");
    EXPECT_STREQ(threeOne[1]["displayPoints"][0].GetString(), "P7");
    // "2-2" spells one coordinate as a string.
    EXPECT_TRUE(layoutAt(mCatalogue, "2-2")["points"][0]["y"].IsString());
}

TEST_F(SuperGridCatalogueTest, EveryLayoutCoversTheFrameOnce) {
    // The cells' areas at rest (before any inset) add up to the frame's: no gap, no overlap
    // (each cell has a positive area). "1-2" is a single triangle of half the frame.
    const SuperGridLayoutManager& manager = SuperGridLayoutManager::shared();
    // The area of each cell comes from the shoelace formula over its corner points, taken from a
    // model laid out at 1000 x 1000, so a full frame is 1000000.
    for (int index = 0; index < manager.getGridListSize(); ++index) {
        auto model = manager.createGridLayout(index, {1000.0f, 1000.0f});
        ASSERT_NE(model, nullptr);
        SCOPED_TRACE(model->id());
        double total = 0.0;
        for (size_t i = 0; i < model->numPolygons(); ++i) {
            const SuperGridPolygonModel& cell = *model->polygon(i);
            std::vector<Vec2T<float>> points;
            for (const std::string& id : cell.pointIds()) {
                // Reset for each point, so a valid result for one point can't stand in for the
                // next.
                bool valid = false;
                ASSERT_NE(model->getPointById(id), nullptr) << id;
                points.push_back(model->getPointById(id)->getPosition(valid));
                EXPECT_TRUE(valid) << id;
            }
            double area = 0.0;
            // The modulo joins the last corner to the first. The left cell of "2-1", (0,0),
            // (500,0), (500,1000), (0,1000), sums to 500000 + 500000, half of which is its area of
            // 500000.
            for (size_t k = 0; k < points.size(); ++k) {
                const Vec2T<float>& a = points[k];
                const Vec2T<float>& b = points[(k + 1) % points.size()];
                area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            }
            // The sign of the sum depends on the winding: "1-2" runs (0,0), (500,1000), (1000,0)
            // and gives -1000000, hence the absolute value. The lower bound, 0.1 percent of the
            // frame, rejects collapsed cells.
            EXPECT_GT(std::fabs(area) / 2.0, 1000.0) << cell.id();
            total += std::fabs(area) / 2.0;
        }
        // The slack of 2000 is 0.2 percent of the full frame and absorbs rounding in the points'
        // positions.
        EXPECT_NEAR(total, model->id() == "1-2" ? 500000.0 : 1000000.0, 2000.0);
    }
}
