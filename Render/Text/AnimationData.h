// The animated state of one laid-out character for the current frame, folded from the text
// animators' properties. Offsets are in layout pixels, angles in degrees; the colours start
// unset (negative channels).
#pragma once

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

struct AnimationData {
    Vec2T<float> anchor{0, 0};
    Vec2T<float> position{0, 0};
    Vec2T<float> scale{1, 1};
    Vec2T<float> skew{0, 0};  // skew angle, skew axis angle
    float rotation = 0;
    float opacity = 1;
    ColorT<float> fillColor{-1, -1, -1, -1};
    ColorT<float> strokeColor{-1, -1, -1, -1};
    double strokeWidth = 0;
    Vec2T<float> tracking{0, 0};  // space before and after the character
    Vec2T<float> lineSpacing{0, 0};
};

}  // namespace Tolvane::Core
