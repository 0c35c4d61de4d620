// How the effects of a layer grow the layer's texture beyond the layer itself. Sizes are in
// unscaled layer pixels; offsets are where the layer's origin lies inside the extended texture.
//
// A growing effect's willExtendLayerSize sets size (computed from inputSize), adds its origin
// shift to offset, stores the same shift in stepOffset and answers true. Example: an effect that
// adds 10 pixels on every side of a 100 x 100 layer leaves size 120 x 120, offset (10, 10) and
// stepOffset (10, 10).
#pragma once

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

struct LayerSizeExtendData {
    // Current extended size of the layer texture.
    Vec2i size;
    // Accumulated position of the layer's origin inside the extended texture.
    Vec2T<float> offset;
    // Size of the texture the next effect receives.
    Vec2i inputSize;
    // The layer's unextended size.
    Vec2i baseSize;
    // Origin shift added by the most recent effect.
    Vec2T<float> stepOffset;

    // Every size becomes the given one and both offsets 0.
    void reset(const Vec2i& layerSize) {
        size = layerSize;
        inputSize = layerSize;
        baseSize = layerSize;
        offset = Vec2T<float>(0.0f, 0.0f);
        stepOffset = Vec2T<float>(0.0f, 0.0f);
    }
};

}  // namespace Tolvane::Core
