// Lays a background colour under rows of straight (not premultiplied) RGBA pixels, as the
// template's final pass does on the GPU: with s the pixel and c the colour (both straight, in
// 0..1), alpha = s.a + c.a (1 - s.a) and colour = (1 - w) c.rgb + w s.rgb with w = s.a / alpha;
// where both are fully transparent the result is transparent black. Results are rounded to the
// nearest of 256 levels. An opaque colour takes an integer path; a transparent one copies the
// pixels, zeroing those of no alpha.
#pragma once

#include <cstdint>

#include "Render/Foundation/Math/ColorT.h"

namespace Tolvane::Core {

class BackgroundUnderlay {
public:
    explicit BackgroundUnderlay(const ColorT<float>& colour);

    // Writes `width` pixels of src laid over the colour to dst (src and dst may not overlap).
    void composeRow(const uint8_t* src, uint8_t* dst, int width) const;
    // Fills `width` pixels of dst with the colour alone (the result over a transparent row).
    void fillRow(uint8_t* dst, int width) const;

    bool opaque() const { return mOpaque; }

private:
    float mColour[4];
    uint8_t mLevels[4];  // the colour rounded to 8 bits
    bool mOpaque;
};

}  // namespace Tolvane::Core
