// How an effect that draws outside its layer writes the layer's LayerSizeExtendData, the same
// way however often it is asked in a frame. The layer asks from each effect's prepareForFrame and
// again when it works out its final size; an effect asked twice on the same record must leave it
// as after the first call, although the record then already holds its own growth. So the effect
// remembers what it wrote: a record that is exactly that result is taken as the record before
// it, and the effect grows from the offset found then.
//
// Sizes are clamped before they are written: each side to the largest texture the driver makes
// (GL_MAX_TEXTURE_SIZE, divided by the tree's resolution ratio when that enlarges), and the whole
// to kMaxGrownLayerPixels, so that a corner pulled far away cannot ask for a picture without
// bound. A size with a side of 0 or less (a quad collapsed to a point, an output size of 0) is not
// written: the effect is skipped for the frame and its input passes on.
//
//     const Vec2T<float> before = mGrowth.begin(data);
//     ... work out size and offset from data.inputSize and before ...
//     return mGrowth.grow(data, size, offset, before, ratio, "ADBE Tile");   // or mGrowth.none()
#pragma once

#include <string>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Tree/Layers/LayerSizeExtendData.h"

namespace Tolvane::Core {

// The most pixels a grown layer texture may hold, in layer pixels before the resolution ratio:
// 32 Mpx, 128 MiB as RGBA bytes.
constexpr double kMaxGrownLayerPixels = 32.0 * 1024.0 * 1024.0;

class LayerGrowth {
public:
    // size with each side at most maxSide and the area at most maxPixels (both sides scaled
    // down alike, each kept at least 1); sides of 0 or less are returned as they are.
    static Vec2i Clamp(const Vec2i& size, int maxSide, double maxPixels);
    // The side limit of a grown texture at the resolution ratio.
    static int MaxSide(float resolutionRatio);

    // Starts a call: the offset the record had before this effect grew it.
    Vec2T<float> begin(const LayerSizeExtendData& data);
    // No growth this call: the record is left alone and the effect draws.
    bool none();
    // Writes the clamped size, the offset and stepOffset = offset - before; true. A side of 0 or
    // less writes nothing, logs once per effect and answers false; skipped() is then true.
    bool grow(LayerSizeExtendData& data, Vec2i size, const Vec2T<float>& offset,
              const Vec2T<float>& before, float resolutionRatio, const std::string& effectName);

    // The last call found no picture to draw.
    bool skipped() const { return mSkipped; }

private:
    bool mRemembered = false;
    Vec2i mInputSize;
    Vec2i mSize;
    Vec2T<float> mOffset;
    Vec2T<float> mStepOffset;
    Vec2T<float> mBefore;
    bool mSkipped = false;
    bool mEmptyLogged = false;
    bool mClampLogged = false;
};

}  // namespace Tolvane::Core
