// A separable box blur, rgb only (the alpha stays): a vertical pass into a pooled texture and a
// horizontal one into the destination, each averaging the centre with N taps on either side,
// one blur step apart. Not a template effect (no match name in the registry, no parameters):
// code that wants it constructs it on a layer, sets the step and count and adds it to the
// layer's effects. N is at most kMaxStepCount (the varyings of an OpenGL ES 2 vertex stage);
// N 0 or step 0 draws nothing. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class FastBlurLowQuality : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Fast_Blur_Low_Quality";
    static constexpr unsigned int kMaxStepCount = 7;

    explicit FastBlurLowQuality(RenderLayer* layer);
    FastBlurLowQuality(const FastBlurLowQuality& other);

    void setBlurStep(unsigned int step) { mBlurStep = step; }
    // Counts above kMaxStepCount are taken as kMaxStepCount, with a log line.
    void setBlurStepCount(unsigned int count);
    // Spreads the taps over about size pixels: step = max(round(size / count), 1); size 0 (or a
    // count of 0) sets the count to 0.
    void setBlurSize(unsigned int size);
    unsigned int blurStep() const { return mBlurStep; }
    unsigned int blurStepCount() const { return mStepCount; }

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    unsigned int mBlurStep = 1;
    unsigned int mStepCount = 2;
    // The count the pass's program was made for; 0 before the first draw.
    unsigned int mProgramCount = 0;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
