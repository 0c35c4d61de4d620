#include "Render/Effects/Face/BeautyTables.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

// Lift of the gray curve: (last index of the range, lift), ranges in order from 0.
struct CurveStep {
    int last;
    int lift;
};
constexpr CurveStep kCurve[] = {{15, 0},  {37, 1},  {38, 2},  {39, 1},  {61, 2},
                                {71, 3},  {92, 4},  {100, 5}, {108, 6}, {110, 5},
                                {112, 6}, {176, 5}, {177, 4}, {178, 5}, {203, 4},
                                {212, 3}, {229, 2}, {246, 1}, {255, 0}};

// The colour cube's corners, index r + 2g + 4b: black, red, green, yellow, blue, magenta, cyan,
// white.
constexpr float kCorners[8][3] = {{0, 0, 0},     {251, 5, 23},  {10, 233, 37}, {255, 255, 0},
                                  {48, 57, 229}, {255, 0, 255}, {0, 255, 255}, {242, 249, 251}};
// The mean rise of each channel over the table.
constexpr float kMeanRise[3] = {17, 19, 27};

float trilinear(int channel, float r, float g, float b) {
    float value = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const float wr = (corner & 1) ? r : 1 - r;
        const float wg = (corner & 2) ? g : 1 - g;
        const float wb = (corner & 4) ? b : 1 - b;
        value += wr * wg * wb * kCorners[corner][channel];
    }
    return value;
}

}  // namespace

std::vector<uint8_t> BeautyGrayCurve() {
    std::vector<uint8_t> pixels(256 * 4, 255);
    int step = 0;
    for (int i = 0; i < 256; ++i) {
        while (i > kCurve[step].last) ++step;
        const auto value = static_cast<uint8_t>(i + kCurve[step].lift);
        pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = value;
    }
    return pixels;
}

std::vector<uint8_t> BeautyColourTable() {
    // The corners give the anchors; a lift k * 4t(1 - t) of each channel by its own level, which
    // is 0 at the corners, brings the table's mean rise to kMeanRise.
    const int n = kBeautyTableLevels;
    double cornerMean[3] = {};
    double bumpMean = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        bumpMean += 4 * t * (1 - t) / n;
    }
    for (int c = 0; c < 3; ++c) {
        for (int corner = 0; corner < 8; ++corner) cornerMean[c] += kCorners[corner][c] / 8.0;
    }
    float lift[3];
    for (int c = 0; c < 3; ++c) {
        lift[c] = static_cast<float>((127.5 + kMeanRise[c] - cornerMean[c]) / bumpMean);
    }
    std::vector<uint8_t> pixels(kBeautyTableSide * kBeautyTableSide * 4, 255);
    for (int b = 0; b < n; ++b) {
        const int tileX = (b % 4) * n;
        const int tileY = (b / 4) * n;
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                const float level[3] = {static_cast<float>(r) / (n - 1),
                                        static_cast<float>(g) / (n - 1),
                                        static_cast<float>(b) / (n - 1)};
                uint8_t* p = &pixels[4 * ((tileY + g) * kBeautyTableSide + tileX + r)];
                for (int c = 0; c < 3; ++c) {
                    const float t = level[c];
                    const float value =
                        trilinear(c, level[0], level[1], level[2]) + lift[c] * 4 * t * (1 - t);
                    p[c] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
                }
            }
        }
    }
    return pixels;
}

}  // namespace Tolvane::Core
