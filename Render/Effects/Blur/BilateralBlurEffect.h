// "ZE_Bilateral_Blur": an edge-preserving blur. Each pixel becomes the weighted mean of a square
// window of (2k + 1)^2 neighbours, k = (Blur Scale - 1) / 2 truncated, weighted by a spatial
// Gaussian (sigma 10) times a range Gaussian of the colour difference (exp(-|d|^2 / 0.02)), so
// flat areas blur and edges stay; the alpha is the centre pixel's. Blur Scale below 1 copies
// the input; k is at most kMaxHalfWindow (with one log line).
//
// Contract for owners that draw it themselves (face beauty, glass): construct it on the layer,
// setBlurScale, and for a size of its own setIsSubEffect(true) and setSize; then draw. The
// window is measured in pixels of that working size. The program is generated from the window
// and cached per tree by its text. Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

// 0.39894 exp(-x^2 / (2 sigma^2)) / sigma: the normal density the kernel is made of.
float normpdf(float x, float sigma);

class BilateralBlurEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Bilateral_Blur";
    // The largest half window: (2 x 10 + 1)^2 = 441 reads a pixel.
    static constexpr int kMaxHalfWindow = 10;
    static constexpr int kSpatialSigma = 10;
    enum Parameter { kBlurScale };
    static const ParameterTable<BilateralBlurEffect>& Parameters();

    explicit BilateralBlurEffect(RenderLayer* layer);
    BilateralBlurEffect(const BilateralBlurEffect& other);

    // The Blur Scale stream's default (its keyframes stay).
    void setBlurScale(float scale);
    // The fragment program for a window of kernelSize (the truncated blur scale) with the
    // spatial sigma.
    static std::string FragmentSource(int kernelSize, int sigma);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;

private:
    float mBlurScale = 0.0f;
    // The kernel size the pass's program was made for; -1 before the first draw.
    int mProgramSize = -1;
    bool mCapLogged = false;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
