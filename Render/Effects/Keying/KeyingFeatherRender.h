// The edge-feather pass of the keying effects: a separable Gaussian blur of the alpha alone,
// vertical into a pooled picture, then horizontal into the current destination, the second pass
// putting the blurred alpha under the unblurred colour of the input. The kernel (radius rule,
// weights, paired taps) is the shared GaussianBlurKernel's; the program is generated from it and
// rebuilt only when the rounded blur size changes. A kernel without taps (radius 0) copies the
// input, so the destination is always written.
//
// Drawing thread of the tree only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Effects/Blur/GaussianBlurKernel.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class RenderPassOwner;

class KeyingFeatherRender {
public:
    KeyingFeatherRender();

    // Radius and sigma from a blur size in texels (GaussianBlurKernel::setFromPixel); the
    // rounded size becomes the last request. Returns the radius before it was floored.
    float calculateSampleRadiusAndSigmaFromPixel(float size);
    // Recomputes the kernel and marks the program for rebuilding when round(size) differs from
    // the last request.
    void setBlurScale(float size);
    int64_t radius() const { return mKernel.sampleRadius; }
    float sigma() const { return mKernel.sigma; }

    std::string getVertexFunction() const;
    std::string getFragmentFunction() const;

    // Blurs the alpha of input (stored upright) into the owner's current destination, keeping the
    // input's colour; textureSize is the pixel size of the picture. False when a program does not
    // build or no temporary picture can be had.
    bool draw(const RenderPassOwner* owner, const Vec2i& textureSize,
              const std::shared_ptr<GLTexture>& input);
    // Forgets the program; the next draw fetches or builds it again.
    void unprepare();

private:
    GaussianBlurKernel mKernel;
    float mLastRequest;
    bool mRebuild = true;
    EffectPass mBlur;
    EffectPass mCopy;
};

}  // namespace Tolvane::Core
