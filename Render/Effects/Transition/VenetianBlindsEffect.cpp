/*
 * Wipes a layer away in parallel stripes whose direction, width and feather are parameters.
 * prepareForFrame loads the values that drawSelf uses, so it has to run first. drawSelf settles
 * the cases that need no shader before it begins the pass: nothing wiped yet, no usable width, and
 * fully wiped. Otherwise CalculateCorner sets the corner uniforms on the running shader and the
 * pass draws.
 */
#include "Render/Effects/Transition/VenetianBlindsEffect.h"

#include <cmath>

#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Effects/Transition/WipeCorners.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Transition_VenetianBlindsFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<VenetianBlindsEffect> VenetianBlinds(VenetianBlindsEffect::kMatchName);

// Completions this near 0 or 1 count as exactly that.
constexpr float kCompletionEpsilon = 1e-6f;

}  // namespace

// The shader must come from a begun pass, as the corner points are written straight into its
// uniforms. The size is in drawn pixels.
void CalculateCorner(GLShader& shader, float degrees, const Vec2i& size, const char* startName,
                     const char* cornerName) {
    WipeCorners::Compute(WipeCornerTable::kBlinds, degrees, static_cast<float>(size.x),
                         static_cast<float>(size.y))
        .apply(shader, startName, cornerName);
}

const ParameterTable<VenetianBlindsEffect>& VenetianBlindsEffect::Parameters() {
    using Row = ParameterTable<VenetianBlindsEffect>::Row;
    using E = VenetianBlindsEffect;
    static const ParameterTable<VenetianBlindsEffect> table({
        Row::Percent(1, "Transition Completion", &E::mCompletion, 0.0),
        Row::Number(2, "Direction", &E::mDirection, 0.0),
        Row::Number(3, "Width", &E::mWidth, 0.0),
        Row::Number(4, "Feather", &E::mFeather, 0.0),
    });
    return table;
}

VenetianBlindsEffect::VenetianBlindsEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Transition_VenetianBlindsFragment_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The copy's loaded values start at their defaults, and prepareForFrame fills them.
VenetianBlindsEffect::VenetianBlindsEffect(const VenetianBlindsEffect& other)
    : RenderEffect(other), mPass(other.mPass) {}

void VenetianBlindsEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

// Returns true only when the destination holds the result. Width is tested before the fully closed
// case, so a width of 0 skips the effect even at completion 1.
bool VenetianBlindsEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr || std::fabs(mCompletion) <= kCompletionEpsilon) return false;
    std::shared_ptr<RenderSettings> settings = layer->renderSettings();
    const float width = settings ? settings->convertByResolutionRatio(mWidth) : mWidth;
    // Written as a negation so that a NaN width is caught as well as zero and negative ones.
    if (!(width > 0.0f)) {
        mWidthWarning.warn(
            "ADBE Venetian Blinds: a width of %g has no stripes; the effect is "
            "skipped",
            mWidth);
        return false;
    }
    // Fully closed: the cleared destination is the result.
    if (std::fabs(mCompletion - 1.0f) <= kCompletionEpsilon) {
        // No program is needed here, so this path works without beginning the pass.
        std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
        if (!destinations) return false;
        destinations->useCurrentDestination(true);
        return true;
    }
    const Vec2i size = EffectDrawPixels(*this);
    GLShader* shader = mPass.begin(layer, *input);
    if (shader == nullptr) return false;
    CalculateCorner(*shader, mDirection, size, "startPoint", "corner");
    shader->setUniform1f("completion", mCompletion);
    // The same angle that CalculateCorner received; the two have to agree for the stripes to line
    // up with the corner points.
    shader->setUniform1f("angle", mDirection);
    shader->setUniform1f("width", width);
    // Feather is converted like the width, which keeps their proportion: at half resolution a
    // width of 40 and a feather of 10 become 20 and 5. Without settings both stay as loaded.
    shader->setUniform1f("feather",
                         settings ? settings->convertByResolutionRatio(mFeather) : mFeather);
    mPass.draw();
    return true;
}

void VenetianBlindsEffect::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
