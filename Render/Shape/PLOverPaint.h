// Paints shapes straight over the picture a destination holds, each pixel once per paint
// (PLShape::drawOver, by the destination's depth buffer): with GL's source-over blend of
// straight colour, which is exact where the picture is opaque (the caller paints only over
// opaque pixels), or with the paint programs laying each paint over or under the pixel they read
// back (framebuffer fetch), exact over any picture. Usage: begin with the number of paints,
// paint each in order, end. Drawing thread only.
#pragma once

#include "Render/Shape/PLPaintBatch.h"
#include "Render/Shape/PLPatternShader.h"

namespace Tolvane::Core {

class GLRenderDestination;
class PLGroup;
class PLShape;

class PLOverPaint {
public:
    PLOverPaint() = default;
    PLOverPaint(const PLOverPaint&) = delete;
    PLOverPaint& operator=(const PLOverPaint&) = delete;
    ~PLOverPaint() { end(); }

    // Binds the destination with its depth buffer, takes depth levels for count paints (as
    // many as it has, the rest when they come) and switches blending on; false, with nothing
    // changed, when the destination has no depth buffer or count is not positive.
    // With a matte, every paint's alpha is also cut by it; the matte is kept until end. Every
    // paint's alpha is taken times opacity.
    bool begin(GLRenderDestination& destination, int count,
               PLPaintBlend blend = PLPaintBlend::kPlain, const PLPaintMatte* matte = nullptr,
               float opacity = 1.0f);
    // Paints the shape over what is painted so far; false when it drew nothing or the count
    // given to begin is used up. Consecutive solid paints laid by GL's blend are drawn together
    // (PLPaintBatch), when the next paint that cannot join them comes, at passOnlyWithin,
    // passEverywhere or end, or when the depth levels are taken anew.
    bool paint(PLShape& shape);
    // Within the scissor box the caller set: lets the next paints through only where the
    // shapes of area last painted (PLGroup::drawPaintedArea; the nearest depth across the box,
    // the farthest over that area, which every level lies nearer than), or opens the box to
    // every later paint again.
    void passOnlyWithin(PLGroup& area);
    void passEverywhere();
    // Switches blending off and leaves the depth buffer to be switched off at the next bind.
    void end();

private:
    // Levels for the next paints, up to mPaintsLeft; false without a depth buffer.
    bool takeLevels();

    GLRenderDestination* mDestination = nullptr;
    int mLevel = 0;
    // Paints the levels taken last still cover, and paints still to come.
    int mLevelsLeft = 0;
    int mPaintsLeft = 0;
    PLPaintBlend mBlend = PLPaintBlend::kPlain;
    const PLPaintMatte* mMatte = nullptr;
    float mOpacity = 1.0f;
    PLPaintBatch mBatch;
};

}  // namespace Tolvane::Core
