#include "Render/GPU/PixelBox.h"

#include <cmath>
#include <vector>

namespace Tolvane::Core {

namespace {

// The window position of the point (x, y, 0, 1) taken to clip space by mvp (clip y negated first
// with flipY) on a width x height target; false behind the eye (w <= 0) or off any finite place.
bool ProjectToWindow(const Mat4T<float>& mvp, float x, float y, bool flipY, int width, int height,
                     float& wx, float& wy) {
    const float pw = mvp.at(3, 0) * x + mvp.at(3, 1) * y + mvp.at(3, 3);
    if (!(pw > 0.0f)) return false;
    const float px = (mvp.at(0, 0) * x + mvp.at(0, 1) * y + mvp.at(0, 3)) / pw;
    float py = (mvp.at(1, 0) * x + mvp.at(1, 1) * y + mvp.at(1, 3)) / pw;
    if (flipY) py = -py;
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    wx = (px + 1.0f) * 0.5f * static_cast<float>(width);
    wy = (py + 1.0f) * 0.5f * static_cast<float>(height);
    return true;
}

}  // namespace

PixelBox ProjectedPixelBox(const Mat4T<float>& mvp, const float* xy, size_t count, size_t stride,
                           bool flipY, int width, int height, int margin) {
    const PixelBox whole = PixelBox::Whole(width, height);
    if (count == 0 || xy == nullptr) return PixelBox{};
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        float wx = 0.0f, wy = 0.0f;
        if (!ProjectToWindow(mvp, xy[i * stride], xy[i * stride + 1], flipY, width, height, wx, wy))
            return whole;
        minX = i == 0 ? wx : std::min(minX, wx);
        maxX = i == 0 ? wx : std::max(maxX, wx);
        minY = i == 0 ? wy : std::min(minY, wy);
        maxY = i == 0 ? wy : std::max(maxY, wy);
    }
    const auto m = static_cast<float>(margin);
    const float left = std::max(0.0f, std::floor(minX) - m);
    const float bottom = std::max(0.0f, std::floor(minY) - m);
    const float right = std::min(static_cast<float>(width), std::ceil(maxX) + m);
    const float top = std::min(static_cast<float>(height), std::ceil(maxY) + m);
    if (!(right > left) || !(top > bottom)) return PixelBox{};
    return PixelBox{static_cast<int>(left), static_cast<int>(bottom),
                    static_cast<int>(right - left), static_cast<int>(top - bottom)};
}

bool ProjectedPolygonCovers(const Mat4T<float>& mvp, const float* xy, size_t count, bool flipY,
                            int width, int height) {
    // A corner on the outline counts as inside within this many pixels.
    constexpr double kTolerance = 1e-3;
    if (count < 3 || xy == nullptr || width <= 0 || height <= 0) return false;
    std::vector<double> window(count * 2);
    for (size_t i = 0; i < count; ++i) {
        float wx = 0.0f, wy = 0.0f;
        if (!ProjectToWindow(mvp, xy[i * 2], xy[i * 2 + 1], flipY, width, height, wx, wy))
            return false;
        window[i * 2] = wx;
        window[i * 2 + 1] = wy;
    }
    // The turn of every edge pair: all one way for a convex outline (straight runs aside).
    double turn = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double* a = &window[i * 2];
        const double* b = &window[((i + 1) % count) * 2];
        const double* c = &window[((i + 2) % count) * 2];
        const double cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        if (std::fabs(cross) <= 1e-9) continue;
        if (turn == 0.0) turn = cross;
        if ((cross > 0.0) != (turn > 0.0)) return false;
    }
    if (turn == 0.0) return false;
    const double corners[4][2] = {{0.0, 0.0},
                                  {static_cast<double>(width), 0.0},
                                  {static_cast<double>(width), static_cast<double>(height)},
                                  {0.0, static_cast<double>(height)}};
    for (const auto& corner : corners) {
        for (size_t i = 0; i < count; ++i) {
            const double* a = &window[i * 2];
            const double* b = &window[((i + 1) % count) * 2];
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            const double length = std::hypot(ex, ey);
            if (length <= 0.0) continue;
            // Signed distance of the corner from the edge, positive on the polygon's side.
            const double side = (ex * (corner[1] - a[1]) - ey * (corner[0] - a[0])) / length;
            if ((turn > 0.0 ? side : -side) < -kTolerance) return false;
        }
    }
    return true;
}

}  // namespace Tolvane::Core
