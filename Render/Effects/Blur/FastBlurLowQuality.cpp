/*
 * Blurs in two passes of one program, down the columns into a temporary texture and then along the
 * rows into the caller's destination. The step count is compiled into the shader text, while the
 * step distance is a uniform, so only a new count costs a new program. Set the count before
 * calling setBlurSize, which divides by it and does not run again when the count changes later.
 */
#include "Render/Effects/Blur/FastBlurLowQuality.h"

#include <cmath>
#include <string>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Blur_FastBlurLowQualityVertex_glsl[];
extern const char Render_Effects_Blur_FastBlurLowQualityFragment_glsl[];

namespace Tolvane::Core {

FastBlurLowQuality::FastBlurLowQuality(RenderLayer* layer) : RenderEffect(layer, kMatchName) {}

// mProgramCount is not copied and starts at 0, so the copy sets up a program in its own pass at
// its first draw.
FastBlurLowQuality::FastBlurLowQuality(const FastBlurLowQuality& other)
    : RenderEffect(other), mBlurStep(other.mBlurStep), mStepCount(other.mStepCount) {}

void FastBlurLowQuality::setBlurStepCount(unsigned int count) {
    if (count > kMaxStepCount) {
        ZELogWarn("%s: %u steps asked, %u drawn", kMatchName, count, kMaxStepCount);
        count = kMaxStepCount;
    }
    mStepCount = count;
}

void FastBlurLowQuality::setBlurSize(unsigned int size) {
    // The count stays 0 afterwards, so a later size above 0 draws nothing until setBlurStepCount
    // is called again.
    if (size == 0 || mStepCount == 0) {
        mStepCount = 0;
        return;
    }
    // Size 10 with 4 steps gives 2.5, rounded to 3; size 2 with 7 steps rounds to 0 and is raised
    // to 1.
    const float step = std::round(static_cast<float>(size) / static_cast<float>(mStepCount));
    mBlurStep = step < 1.0f ? 1u : static_cast<unsigned int>(step);
}

bool FastBlurLowQuality::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mStepCount == 0 || mBlurStep == 0 || mParent == nullptr) return false;
    if (mProgramCount != mStepCount) {
        const std::string steps = "#define BLUR_STEPS " + std::to_string(mStepCount) + "\n";
        const std::string vertex = steps + Render_Effects_Blur_FastBlurLowQualityVertex_glsl;
        const std::string fragment = steps + Render_Effects_Blur_FastBlurLowQualityFragment_glsl;
        // The key is made from both texts, which differ with the count through the define at their
        // head.
        mPass.setProgram(mParent, EffectPass::GeneratedKey(kMatchName, vertex, fragment), fragment,
                         vertex);
        mProgramCount = mStepCount;
    }
    const Vec2i size = EffectScaledWorkingSize(*this);
    std::shared_ptr<GLTexture> temp = EffectTempTexture(mParent, size.x, size.y);
    if (!temp) return false;
    const float step = static_cast<float>(mBlurStep);
    const bool down = WithTempTarget(mParent, temp, [&] {
        GLShader* shader = mPass.begin(mParent, *input, true, false, "inputTexture");
        if (shader == nullptr) return false;
        shader->setUniform1f("texelWidthOffset", 0.0f);
        // Offsets are fractions of the picture: a step of 3 at height 1080 is 3/1080.
        shader->setUniform1f("texelHeightOffset", step / static_cast<float>(size.y));
        mPass.draw();
        return true;
    });
    if (!down) return false;
    GLShader* shader = mPass.begin(mParent, *temp, true, false, "inputTexture");
    if (shader == nullptr) return false;
    shader->setUniform1f("texelWidthOffset", step / static_cast<float>(size.x));
    shader->setUniform1f("texelHeightOffset", 0.0f);
    mPass.draw();
    return true;
}

void FastBlurLowQuality::unprepare() {
    mPass.release();
    // The pass has just given up its program, so 0 forces the next drawSelf to set it again even
    // for an unchanged count.
    mProgramCount = 0;
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
