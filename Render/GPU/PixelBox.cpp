#include "Render/GPU/PixelBox.h"

#include <cmath>

namespace Tolvane::Core {

PixelBox ProjectedPixelBox(const Mat4T<float>& mvp, const float* xy, size_t count, size_t stride,
                           bool flipY, int width, int height, int margin) {
    const PixelBox whole = PixelBox::Whole(width, height);
    if (count == 0 || xy == nullptr) return PixelBox{};
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float x = xy[i * stride], y = xy[i * stride + 1];
        const float pw = mvp.at(3, 0) * x + mvp.at(3, 1) * y + mvp.at(3, 3);
        if (!(pw > 0.0f)) return whole;
        const float px = (mvp.at(0, 0) * x + mvp.at(0, 1) * y + mvp.at(0, 3)) / pw;
        float py = (mvp.at(1, 0) * x + mvp.at(1, 1) * y + mvp.at(1, 3)) / pw;
        if (flipY) py = -py;
        if (!std::isfinite(px) || !std::isfinite(py)) return whole;
        const float wx = (px + 1.0f) * 0.5f * static_cast<float>(width);
        const float wy = (py + 1.0f) * 0.5f * static_cast<float>(height);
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

}  // namespace Tolvane::Core
