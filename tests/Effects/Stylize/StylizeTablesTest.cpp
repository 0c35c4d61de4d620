// The constant tables of the stylize effects against their published values, the fill's
// colour stops (kept in ascending order, a stop at a position already held replacing that
// stop's colour, at most eleven), the pattern's program pieces per key and its grid. No GL.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Render/Effects/Generate/SuperPattern.h"
#include "Render/Effects/Generate/ZEFill.h"
#include "Render/Effects/Stylize/GameScreenEffect.h"
#include "Render/Effects/Stylize/GameScreenShaderLib.h"
#include "Render/Effects/Stylize/MoneyFilter.h"

using namespace Tolvane::Core;

TEST(StylizeTables, GameScreenTables) {
    const uint8_t bayer[8][8] = {
        {0, 118, 30, 151, 15, 126, 36, 160},  {185, 56, 220, 85, 194, 64, 230, 93},
        {41, 168, 18, 133, 48, 177, 24, 143}, {240, 100, 203, 70, 248, 108, 212, 77},
        {17, 129, 38, 164, 10, 122, 33, 154}, {199, 67, 235, 96, 190, 60, 226, 89},
        {54, 181, 26, 146, 46, 171, 21, 138}, {255, 113, 216, 80, 244, 105, 207, 75},
    };
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            EXPECT_EQ(GameScreenEffect::kBayerColors[row * 8 + column], bayer[row][column])
                << row << "," << column;
        }
    }
    const int dither[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};
    const int thresholds[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(GameScreenShaderLib::kEightBitDither[x][y], dither[x][y]) << x << "," << y;
            EXPECT_EQ(GameScreenShaderLib::kZXSpectrumThresholds[x][y], thresholds[x][y])
                << x << "," << y;
        }
    }
    const uint8_t palette[4][3] = {{8, 24, 32}, {52, 104, 86}, {136, 192, 112}, {224, 248, 208}};
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(GameScreenShaderLib::kGameBoyPalette[i][c], palette[i][c]);
    }
}

TEST(StylizeTables, MoneyFilterLevels) {
    const MoneyFilter::Level levels[] = {{-45, 0.0f, 0.9f, 0.5f}, {0, 0.3f, 0.3f, 1.0f},
                                         {0, 0.5f, 0.3f, 1.8f},   {90, 0.6f, 0.2f, 3.0f},
                                         {90, 0.7f, 0.0f, 4.0f},  {0, 0.8f, 0.0f, 5.0f}};
    for (int i = 0; i < MoneyFilter::kLevelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(MoneyFilter::kLevels[i].angleDegrees, levels[i].angleDegrees);
        EXPECT_FLOAT_EQ(MoneyFilter::kLevels[i].luminance, levels[i].luminance);
        EXPECT_FLOAT_EQ(MoneyFilter::kLevels[i].strength, levels[i].strength);
        EXPECT_FLOAT_EQ(MoneyFilter::kLevels[i].thickness, levels[i].thickness);
    }
}

TEST(StylizeTables, FillStopsSortAndCollapse) {
    ZEFill fill(nullptr);
    const ColorT<float> red(1, 0, 0, 1);
    const ColorT<float> green(0, 1, 0, 1);
    const ColorT<float> blue(0, 0, 1, 0.5f);
    fill.insertColorRecord(0.7f, red);
    fill.insertColorRecord(0.2f, green);
    fill.insertColorRecord(0.7f, blue);
    ASSERT_EQ(fill.stopCount(), 2);
    EXPECT_FLOAT_EQ(fill.stopPosition(0), 0.2f);
    EXPECT_FLOAT_EQ(fill.stopColor(0).g, 1.0f);
    EXPECT_FLOAT_EQ(fill.stopPosition(1), 0.7f);
    // The later colour at 0.7 replaced the first.
    EXPECT_FLOAT_EQ(fill.stopColor(1).r, 0.0f);
    EXPECT_FLOAT_EQ(fill.stopColor(1).b, 1.0f);
    EXPECT_FLOAT_EQ(fill.stopColor(1).a, 0.5f);
    fill.clearColorRecords();
    for (int i = 0; i < ZEFill::kMaxStops + 3; ++i) {
        fill.insertColorRecord(1.0f - 0.05f * static_cast<float>(i), red);
    }
    ASSERT_EQ(fill.stopCount(), ZEFill::kMaxStops);
    for (int i = 1; i < fill.stopCount(); ++i) {
        EXPECT_LT(fill.stopPosition(i - 1), fill.stopPosition(i));
    }
}

TEST(StylizeTables, PatternPiecesFollowTheKey) {
    // The regular polygons: start angle, side angle and inradius.
    const struct {
        int type;
        double turn;
        double sector;
        double radius;
    } polygons[] = {{5, 1.0471975511965976, 2.0943951023931953, 0.25},
                    {7, 0.5235987755982988, 1.0471975511965976, 0.4},
                    {8, 0.39269908169872414, 0.7853981633974483, 0.4}};
    for (const auto& p : polygons) {
        bool found = false;
        for (const SuperPattern::Piece& piece : SuperPattern::Pieces()) {
            if (piece.role != SuperPattern::kContentPiece || piece.choice != p.type) continue;
            found = true;
            EXPECT_DOUBLE_EQ(piece.turn, p.turn);
            EXPECT_DOUBLE_EQ(piece.sector, p.sector);
            EXPECT_DOUBLE_EQ(piece.radius, p.radius);
        }
        EXPECT_TRUE(found) << p.type;
    }
    // Each key gets the body of its mode, content, affect and colour, in that order.
    const struct {
        SuperPattern::ProgramKey key;
        std::vector<std::string> marks;
    } cases[] = {
        {{1, 1, false, true},
         {"min(shapeSize.x / textureSize.x", "0.5 - edge, 0.5", "affectRand(center)",
          "pixelStrength(getUVS(s))"}},
        {{2, 3, true, true},
         {"max(shapeSize.x / textureSize.x", "0.47572011286185856", "pointToLineLength(center",
          "pixelStrength(getUVS(s))"}},
        {{3, 8, false, true},
         {"(m - s.sampleRectOrigin) / shapeSize", "0.392699082", "affectRand(center)", "getUVS"}},
        {{4, 11, false, false},
         {"/\n           viewPort", "texture2D(videoTexture", "affectRand(center)",
          "fract(getUV(s))"}},
        {{4, 5, true, false},
         {"s.grid * gridSpace", "2.0943951", "pointToLineLength(center", "fract(getUV(s))"}},
    };
    for (const auto& c : cases) {
        const std::string text = SuperPattern::FragmentSource(c.key);
        size_t at = text.find("void main()");
        ASSERT_NE(at, std::string::npos);
        for (const std::string& mark : c.marks) {
            const size_t next = text.find(mark, at);
            EXPECT_NE(next, std::string::npos) << mark;
            if (next != std::string::npos) at = next;
        }
        EXPECT_EQ(text.find("SECTOR"), std::string::npos);
    }
    // Content Type outside 1..11 or Content Mode outside 1..4 names no program.
    for (const SuperPattern::ProgramKey& key :
         {SuperPattern::ProgramKey{0, 1, false, true}, SuperPattern::ProgramKey{5, 1, false, true},
          SuperPattern::ProgramKey{1, 0, false, true},
          SuperPattern::ProgramKey{1, 12, true, true}}) {
        EXPECT_TRUE(SuperPattern::FragmentSource(key).empty());
    }
}

TEST(StylizeTables, PatternGridShiftsWrapsAndOrdersItsCells) {
    // (columns, rows, offset mode, offset, X and Y overlap mods, spaces) on a canvas; the cells'
    // top-left corners, column and row in the order they are drawn.
    struct Cell {
        float x, y;
        int column, row;
    };
    const struct {
        SuperPattern::GridValues grid;
        Vec2i canvas;
        std::vector<Cell> cells;
    } cases[] = {
        // Odd rows shift right by 250; column 3's shifted x is the wrap width and comes back at 0.
        {{4, 2, 1, 250, 0, 0, 0, 0},
         {1000, 1000},
         {{0, 0, 0, 0},
          {250, 0, 1, 0},
          {500, 0, 2, 0},
          {750, 0, 3, 0},
          {250, 500, 0, 1},
          {500, 500, 1, 1},
          {750, 500, 2, 1},
          {0, 500, 3, 1}}},
        // Odd columns shift down; both overlap mods run backward.
        {{2, 2, 2, 10, 1, 1, 0, 0},
         {100, 60},
         {{50, 40, 1, 1}, {0, 30, 0, 1}, {50, 10, 1, 0}, {0, 0, 0, 0}}},
        // Spacing: the wrap area grows by it, so nothing wraps.
        {{2, 1, 1, 0, 0, 0, 20, 0}, {100, 50}, {{0, 0, 0, 0}, {70, 0, 1, 0}}},
        // Negative spacing pulls the cells over each other.
        {{3, 1, 1, 0, 0, 0, -10, 0}, {90, 30}, {{0, 0, 0, 0}, {20, 0, 1, 0}, {40, 0, 2, 0}}},
        // No rows: no cells.
        {{4, 0, 1, 0, 0, 0, 0, 0}, {100, 100}, {}},
    };
    for (const auto& c : cases) {
        std::vector<SuperPattern::RectData> cells;
        SuperPattern::BuildCells(cells, c.grid, c.canvas);
        ASSERT_EQ(cells.size(), c.cells.size());
        const float w = static_cast<float>(c.canvas.x) / c.grid.columns;
        const float h = static_cast<float>(c.canvas.y) / std::max(c.grid.rows, 1);
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& e = c.cells[i];
            const float* v = cells[i].v;
            // The six vertices: (x, y) (x, y + h) (x + w, y + h) (x + w, y + h) (x + w, y) (x, y).
            const float dx[6] = {0, 0, w, w, w, 0};
            const float dy[6] = {0, h, h, h, 0, 0};
            for (int k = 0; k < 6; ++k) {
                const float* vertex = v + k * SuperPattern::kVertexFloats;
                EXPECT_FLOAT_EQ(vertex[0], e.x + dx[k]) << i << "/" << k;
                EXPECT_FLOAT_EQ(vertex[1], e.y + dy[k]) << i << "/" << k;
                EXPECT_EQ(vertex[2], e.column);
                EXPECT_EQ(vertex[3], e.row);
                EXPECT_EQ(vertex[4], e.x);
                EXPECT_EQ(vertex[5], e.y);
            }
        }
    }
    // 1080 pixels in 7 columns: quads 154.2857 wide.
    std::vector<SuperPattern::RectData> cells;
    SuperPattern::BuildCells(cells, {7, 1, 1, 0, 0, 0, 0, 0}, {1080, 100});
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_NEAR(cells[1].v[4], 154.2857, 1e-3);
}

TEST(StylizeTables, PatternWipeStartsAtTheCornerOfItsQuarter) {
    const struct {
        float angle;
        Vec2T<float> start;
        float corner[4];
    } cases[] = {
        {0, {0, 0}, {0, 0, 40, 20}},
        {89, {0, 0}, {0, 0, 40, 20}},
        {90, {40, 0}, {40, 0, 0, 20}},
        {180, {40, 20}, {0, 0, 40, 20}},
        {270, {0, 20}, {40, 0, 0, 20}},
        {359.5f, {0, 20}, {40, 0, 0, 20}},
        {360, {0, 0}, {0, 0, 40, 20}},
        {-90, {0, 20}, {40, 0, 0, 20}},
        // Angles that are not finite (a template's 1e308 read as a float) start at the first
        // corner instead of reading outside the table.
        {std::numeric_limits<float>::infinity(), {0, 0}, {0, 0, 40, 20}},
        {-std::numeric_limits<float>::infinity(), {0, 0}, {0, 0, 40, 20}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0}, {0, 0, 40, 20}},
    };
    for (const auto& c : cases) {
        Vec2T<float> start;
        float corner[4];
        SuperPattern::LineTransitionCorner(c.angle, {40, 20}, start, corner);
        EXPECT_EQ(start.x, c.start.x) << c.angle;
        EXPECT_EQ(start.y, c.start.y) << c.angle;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(corner[i], c.corner[i]) << c.angle;
    }
}
