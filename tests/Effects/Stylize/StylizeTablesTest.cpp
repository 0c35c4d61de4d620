// The constant tables of the stylize effects against their published values, and the fill's
// colour stops: kept in ascending order, a stop at a position already held replacing that
// stop's colour, at most eleven. No GL.
#include <gtest/gtest.h>

#include <cstdint>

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
