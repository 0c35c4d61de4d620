// The two look-up pictures of the beauty effect's complexion pass, made in code:
//   - the gray curve, 256 x 1: entry i lifts level i by a few levels in the middle tones;
//   - the colour table, 64 x 64: 4 x 4 tiles of 16 x 16; the tile (row by row from the top left)
//     is the blue level, inside a tile the column is the red level and the row from the tile's
//     top the green level (levels 0..15 for 0..1). It lightens towards a fair skin tone: black
//     stays, white becomes (242, 249, 251), red (251, 5, 23), green (10, 233, 37), blue
//     (48, 57, 229), and on average red rises by about 17, green 19 and blue 27 levels.
// RGBA bytes, top row first, alpha 255.
#pragma once

#include <cstdint>
#include <vector>

namespace Tolvane::Core {

constexpr int kBeautyTableSide = 64;
constexpr int kBeautyTableLevels = 16;

std::vector<uint8_t> BeautyGrayCurve();
std::vector<uint8_t> BeautyColourTable();

}  // namespace Tolvane::Core
