// A gradient's colours laid out once in a 1024 x 1 texture (its ramp), so that the paint
// programs look a fragment's colour up with one texture read instead of blending every stop for
// every fragment. Texel i holds the gradient at t = tMin + (tMax - tMin) i / 1023, where
// [tMin, tMax] is [0, 1] grown to the outermost stop: the colour stops blended piecewise
// linearly (two stops at one position make a hard edge), the colour's alpha times the opacity
// stops blended the same way. The texels are read without filtering: a texel is 1/1023 of the
// range, so over a blend between stops at 0 and 1 the nearest texel is within an eighth of a
// colour level of the exact blend, and a hard edge stays hard; a filtered read costs llvmpipe
// nearly twice as much per fragment. Outside the range the end texels hold, as the end stops do.
//
// The ramp is rebuilt and uploaded only when the stops differ from those it was built from, so a
// gradient whose stops do not move costs nothing per frame. Owned by a painter; used on the
// drawing thread of its tree.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class PLGradientPattern;

class PLGradientRamp {
public:
    PLGradientRamp() = default;
    ~PLGradientRamp();
    PLGradientRamp(const PLGradientRamp&) = delete;
    PLGradientRamp& operator=(const PLGradientRamp&) = delete;

    // Brings the texture up to date with the pattern's stops; false when no texture could be
    // made. Logs once per process when stops beyond kMaxStops are left out.
    bool update(const PLGradientPattern& pattern);
    GLuint texture() const { return mTexture; }
    // The texture coordinate of parameter t is t * scale + offset.
    float scale() const { return mScale; }
    float offset() const { return mOffset; }
    // Deletes the texture; the next update makes it again.
    void release();

    // The texels of the stops (positions ascending), RGBA bytes, kWidth of them; scale and
    // offset receive the mapping of t to the texture coordinate.
    static std::vector<uint8_t> Build(const std::vector<ColorT<float>>& colors,
                                      const std::vector<float>& colorPositions,
                                      const std::vector<float>& opacities,
                                      const std::vector<float>& opacityPositions, float& scale,
                                      float& offset);

    static constexpr int kWidth = 1024;
    // Stops read per list; more are left out (the first kMaxStops - 1 and the last are kept).
    static constexpr size_t kMaxStops = 256;

private:
    GLuint mTexture = 0;
    float mScale = 1.0f;
    float mOffset = 0.0f;
    bool mUploaded = false;
    std::vector<ColorT<float>> mColors;
    std::vector<float> mColorPositions;
    std::vector<float> mOpacities;
    std::vector<float> mOpacityPositions;
};

}  // namespace Tolvane::Core
