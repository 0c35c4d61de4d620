/*
 * Finds which pixels of a nested composition's picture are needed by taking the parent's visible
 * rectangle back through the inverse of the layer's placement. Needed boxes the four mapped
 * corners and lets fitSide turn each axis into a range of whole pixels. Units converts such a box
 * back to composition units, and Projection maps those units to clip space. No state is kept
 * between calls: RenderComp stores the window and passes the result of Units on to Projection.
 */
#include "Render/Tree/Compositions/CompWindow.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

// One side of the window: [low, high) of whole pixels within [0, whole), grown to a multiple of
// the step where the picture allows. Empty (low == high) when nothing of it lies within.
void fitSide(double low, double high, int whole, int& start, int& length) {
    // With low 100.3, high 130.2 and whole 1000, first is 98 and last is 133. Both are clamped to
    // the picture, so the casts below stay in range.
    const double first = std::max(0.0, std::floor(low) - CompWindow::kMarginPixels);
    const double last =
        std::min(static_cast<double>(whole), std::ceil(high) + CompWindow::kMarginPixels);
    if (!(last > first)) {
        start = 0;
        length = 0;
        return;
    }
    start = static_cast<int>(first);
    length = static_cast<int>(last) - start;
    const int step = CompWindow::kSizeStep;
    const int grown = std::min(whole, (length + step - 1) / step * step);
    // Rounding up may run past the far edge, so the range slides back: [988, 1000) of 1000 grows
    // from 12 to 16 pixels and starts at 984. As grown is at most whole, start stays at 0 or
    // above.
    start = std::min(start, whole - grown);
    length = grown;
}

}  // namespace

PixelBox CompWindow::Needed(const Figures& figures) {
    const PixelBox whole = PixelBox::Whole(figures.drawn.x, figures.drawn.y);
    const PixelBox corner{0, 0, 1, 1};
    if (whole.empty() || !(figures.size.x > 0.0f) || !(figures.size.y > 0.0f)) return whole;
    const Mat4T<float>& m = figures.placement;
    // A placement that divides by w (a perspective) is not a 2D layer's: the whole is drawn.
    if (m.at(3, 0) != 0.0f || m.at(3, 1) != 0.0f || m.at(3, 3) != 1.0f) return whole;
    const double a = m.at(0, 0), b = m.at(0, 1), tx = m.at(0, 3);
    const double c = m.at(1, 0), d = m.at(1, 1), ty = m.at(1, 3);
    const double det = a * d - b * c;
    // Flattened to a line or a point, the layer shows nothing.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return corner;
    const Vec2T<float>& parentScale = figures.parentPixelsPerUnit;
    if (!(parentScale.x > 0.0f) || !(parentScale.y > 0.0f)) return whole;
    const RectT<float>& view = figures.parentView;
    const double marginX = kMarginPixels / static_cast<double>(parentScale.x);
    const double marginY = kMarginPixels / static_cast<double>(parentScale.y);
    const double xs[2] = {view.x - marginX, view.x + view.width + marginX};
    const double ys[2] = {view.y - marginY, view.y + view.height + marginY};
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (double px : xs) {
        for (double py : ys) {
            // The inverse of the 2 x 2 part, applied after the translation is taken off. For a
            // scale of 2 and tx = 100, parent x 300 gives 2 * 200 / 4 = 100. All four corners are
            // needed because a rotation can put an extreme at any of them.
            const double x = (d * (px - tx) - b * (py - ty)) / det;
            const double y = (a * (py - ty) - c * (px - tx)) / det;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom))
        return whole;
    const double pixelsX = figures.drawn.x / static_cast<double>(figures.size.x);
    const double pixelsY = figures.drawn.y / static_cast<double>(figures.size.y);
    PixelBox window;
    fitSide(left * pixelsX, right * pixelsX, figures.drawn.x, window.x, window.width);
    fitSide(top * pixelsY, bottom * pixelsY, figures.drawn.y, window.y, window.height);
    if (window.empty()) return corner;
    return window;
}

RectT<float> CompWindow::Units(const PixelBox& window, const Vec2T<float>& size,
                               const Vec2i& drawn) {
    const double unitsX = drawn.x > 0 ? size.x / static_cast<double>(drawn.x) : 0.0;
    const double unitsY = drawn.y > 0 ? size.y / static_cast<double>(drawn.y) : 0.0;
    return RectT<float>(
        static_cast<float>(window.x * unitsX), static_cast<float>(window.y * unitsY),
        static_cast<float>(window.width * unitsX), static_cast<float>(window.height * unitsY));
}

Mat4T<float> CompWindow::Projection(const RectT<float>& view) {
    constexpr float kNear = -1.0f;
    constexpr float kFar = 100.0f;
    Mat4T<float> ortho;
    ortho.elements[0] = 2.0f / view.width;
    ortho.elements[5] = 2.0f / view.height;
    ortho.elements[10] = -2.0f / (kFar - kNear);
    ortho.elements[14] = -(kFar + kNear) / (kFar - kNear);
    // The shift acts on points before the scale: for a view from x = 100 with width 200, x = 100
    // becomes -100 and then -1, and x = 300 becomes 1.
    ortho.translate(-view.width / 2.0f - view.x, -view.height / 2.0f - view.y, 0.0f);
    return ortho;
}

}  // namespace Tolvane::Core
