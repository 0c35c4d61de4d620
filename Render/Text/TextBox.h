// The paragraph box of box text and the scale at which the text is fitted into it.
#pragma once

#include <climits>
#include <cstdint>

#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class TextBox {
public:
    TextBox() = default;
    TextBox(int32_t x, int32_t y, uint32_t width, uint32_t height, bool isAdapt)
        : leftTop(x, y), width(width), height(height), isAdapt(isAdapt) {}

    Vec2i getLeftTopPosition() const { return leftTop; }
    // (x + trunc(scale * width), y), also kept in rightTop.
    Vec2i getRightTopPosition() {
        rightTop = Vec2i(leftTop.x + getBoxWidth(), leftTop.y);
        return rightTop;
    }
    // (x, y + trunc(scale * height)), also kept in leftBottom.
    Vec2i getLeftBottomPosition() {
        leftBottom = Vec2i(leftTop.x, leftTop.y + getBoxHeight());
        return leftBottom;
    }
    // Products truncated toward zero and held within the 32-bit range.
    int32_t getBoxWidth() const { return Scaled(scale, width); }
    int32_t getBoxHeight() const { return Scaled(scale, height); }
    static int32_t Scaled(float scale, uint32_t size) {
        const double value = static_cast<double>(scale) * size;
        if (!(value > INT32_MIN)) return value != value ? 0 : INT32_MIN;
        return value < INT32_MAX ? static_cast<int32_t>(value) : INT32_MAX;
    }
    bool getIsAdapt() const { return isAdapt; }
    float getScale() const { return scale; }
    void setScale(float value) { scale = value; }

    Vec2i leftTop;
    Vec2i rightTop;
    Vec2i leftBottom;
    uint32_t width = 0;
    uint32_t height = 0;
    bool isAdapt = true;
    float scale = 1.0f;
};

}  // namespace Tolvane::Core
