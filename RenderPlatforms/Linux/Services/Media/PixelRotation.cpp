/*
 * Turns a rotation in degrees into a count of quarter turns and moves pixels accordingly. No turn
 * copies rows, a half turn mirrors both axes, and the two odd turns share a tiled loop that swaps
 * width and height.
 */
#include "RenderPlatforms/Linux/Services/Media/PixelRotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tolvane::Core {

namespace {
// Pixels are moved in square tiles so that both the reads and the scattered writes of a
// quarter turn stay in cache.
constexpr int kTile = 32;

// Going through memcpy moves a pixel as one 32-bit value without aliasing or alignment trouble;
// channel order is irrelevant.
inline uint32_t load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
}  // namespace

int quarterTurnsForRotation(double clockwiseDegrees) {
    if (!std::isfinite(clockwiseDegrees)) return 0;
    const long turns = std::lround(clockwiseDegrees / 90.0);
    // The remainder of a negative number is negative in C++, hence the added 4: -90 degrees gives
    // -1, then 3, and 450 gives 5, then 1.
    return static_cast<int>(((turns % 4) + 4) % 4);
}

bool rotatePixelsClockwise(const PixelBuffer& src, int quarterTurns, PixelBuffer& dst) {
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    const int w = src.width();
    const int h = src.height();
    const bool swap = quarterTurns % 2 == 1;
    // The destination must be a different buffer from src, since it is resized before any pixel is
    // read. An empty src fails here too.
    if (!dst.allocate(swap ? h : w, swap ? w : h, src.format())) return false;
    if (quarterTurns == 0) {
        for (int y = 0; y < h; ++y) std::memcpy(dst.row(y), src.row(y), static_cast<size_t>(w) * 4);
        return true;
    }
    if (quarterTurns == 2) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src.row(y);
            // Starts at the last pixel of the mirrored row and steps backwards, so (x, y) lands at
            // (w - 1 - x, h - 1 - y).
            uint8_t* d = dst.row(h - 1 - y) + static_cast<size_t>(w - 1) * 4;
            for (int x = 0; x < w; ++x, s += 4, d -= 4) store(d, load(s));
        }
        return true;
    }
    // Tiles at the right and bottom edges are clipped: a width of 100 gives tiles starting at 0,
    // 32, 64 and 96, the last 4 pixels wide.
    for (int ty = 0; ty < h; ty += kTile) {
        const int yEnd = std::min(h, ty + kTile);
        for (int tx = 0; tx < w; tx += kTile) {
            const int xEnd = std::min(w, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                const uint8_t* s = src.row(y) + static_cast<size_t>(tx) * 4;
                for (int x = tx; x < xEnd; ++x, s += 4) {
                    // One quarter clockwise: (x, y) -> (h - 1 - y, x); three: (x, y) -> (y, w - 1 -
                    // x).
                    if (quarterTurns == 1)
                        store(dst.row(x) + static_cast<size_t>(h - 1 - y) * 4, load(s));
                    else
                        store(dst.row(w - 1 - x) + static_cast<size_t>(y) * 4, load(s));
                }
            }
        }
    }
    return true;
}

}  // namespace Tolvane::Core
