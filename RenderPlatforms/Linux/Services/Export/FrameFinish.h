// What is left to do to a picture read back from GL before it can be encoded: lay the template's
// background under it and turn GL's bottom-up rows top first. The export's render thread reads a
// frame and says here what remains; the encoder thread applies it, so that this pass over every
// pixel runs beside the drawing of the next frame instead of holding it up.
#pragma once

#include <cstdint>
#include <vector>

#include "RenderPlatforms/Linux/Services/Export/BackgroundUnderlay.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

struct FrameFinish {
    bool pending = false;      // false: the picture is final as it stands
    bool bottomFirst = false;  // the picture's first row is its bottom one
    BackgroundUnderlay underlay{ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)};

    // Does what is pending to picture in place (scratch is a row's worth of memory kept between
    // calls); nothing is pending afterwards.
    void apply(PixelBuffer& picture, std::vector<uint8_t>& scratch);
};

}  // namespace Tolvane::Core
