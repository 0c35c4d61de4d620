/*
 * Draws the slicer effect in one shader pass and reports which times of the custom layer it needs.
 * prepareForFrame copies the parameter streams into the members, and drawSelf then reads only
 * those members, so it must run after prepareForFrame for the same frame. drawSelf limits the
 * values, binds the layer's picture and the custom layer's picture, and hands the slicing itself
 * to the fragment program. generateSourceTime works apart from this path and reads its stream
 * directly.
 */
#include "Render/Effects/Geometric/Slicer.h"

#include <algorithm>

#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Effects/Geometric/EffectPictures.h"
#include "Render/Effects/Transition/WipeCorners.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Geometric_SlicerFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<Slicer> SlicerEffect(Slicer::kMatchName);

// Edge modes 0 (transparent beyond the layer) to 3 (the texture's own edge).
constexpr int kLastEdgeType = 3;

// Scales an integer seed to the small float the program hashes, so 1 becomes 0.0001 and 25000
// becomes 2.5. The division is done in double and rounded to float once.
float seed(int32_t value) { return static_cast<float>(static_cast<double>(value) / 10000.0); }

}  // namespace

const ParameterTable<Slicer>& Slicer::Parameters() {
    using Row = ParameterTable<Slicer>::Row;
    using E = Slicer;
    // Row order must match the Parameter enum, because streams are fetched by enum position and
    // not by the row's number: kLayerOpacity is 8 although its row is numbered 11. The Edge Type
    // menu counts from 1 while mEdgeType counts from 0.
    static const ParameterTable<Slicer> table({
        Row::Integer(1, "Slices", &E::mSlices, 30),
        Row::Number(2, "Angle", &E::mAngle, 0.0),
        Row::Percent(3, "Size Random", &E::mSizeRandom, 0.0),
        Row::Integer(4, "Size Random Seed", &E::mSizeRandomSeed, 1),
        Row::Percent(5, "Offset Random", &E::mOffsetRandom, 0.0),
        Row::Integer(6, "Offset Random Seed", &E::mOffsetRandomSeed, 0),
        Row::Checkbox(7, "Offset Both Direction", &E::mBothDirections, false),
        Row::Layer(8, "Custom Layer", &E::mCustomLayer),
        // Declared before 0009 in the templates' order.
        Row::Percent(11, "LayerOpacity", &E::mLayerOpacity, 100.0),
        Row::Integer(9, "Layer Random Seed", &E::mLayerRandomSeed, 0),
        Row::Scalar(ParameterKind::kMenu, 10, "Edge Type", &E::mEdgeType, 1, {}, {}),
    });
    return table;
}

void Slicer::CalculateCorner(GLShader& shader, float degrees, float width, float height,
                             const char* startName, const char* cornerName) {
    WipeCorners::Compute(WipeCornerTable::kBlinds, degrees, width, height)
        .apply(shader, startName, cornerName);
}

Slicer::Slicer(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Geometric_SlicerFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// Parameter members are not copied: they start at the header's defaults until the copy's own
// prepareForFrame loads them. The two warnings start fresh as well.
Slicer::Slicer(const Slicer& other) : RenderEffect(other), mPass(other.mPass) {}

void Slicer::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

bool Slicer::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr) return false;
    std::shared_ptr<GLTexture> custom = EffectLayerPictureOrClear(*this, mCustomLayer, time, input);
    // The limited count stays in a local so that the warning can print the value as set: 2000 is
    // drawn as 512, and 0 or a negative count as 1.
    const int slices = std::clamp(mSlices, 1, kMaxSlices);
    if (slices != mSlices) {
        mSlicesWarning.warn("ZE_Slicer: %d slices are drawn as %d", mSlices, slices);
    }
    const int edge = std::clamp(mEdgeType, 0, kLastEdgeType);
    if (edge != mEdgeType) {
        // Both numbers are printed one higher to match the menu: a stored 7 is reported as 8, with
        // 4 used.
        mEdgeWarning.warn("ZE_Slicer: Edge Type %d is out of range; %d is used", mEdgeType + 1,
                          edge + 1);
    }
    const Vec2i size = EffectDrawPixels(*this);
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);
    GLShader* shader = mPass.begin(layer, *input, true, false, "t0");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewSize", width, height);
    shader->setUniform1f("t0_flip", input->upsideDown ? -1.0f : 1.0f);
    // The second sampler is bound in either case; without a custom picture it gets the input again
    // and hasCustomLayer is 0. The flip below must come from the picture bound here, since the two
    // pictures may be stored in different orientations.
    const std::shared_ptr<GLTexture>& laid = custom ? custom : input;
    shader->setUniform1f("hasCustomLayer", custom ? 1.0f : 0.0f);
    mPass.bindTexture("t1", laid->id, 1);
    shader->setUniform1f("t1_flip", laid->upsideDown ? -1.0f : 1.0f);
    CalculateCorner(*shader, mAngle, width, height, "startPoint", "corner");
    shader->setUniform1f("angle", mAngle);
    shader->setUniform1f("count", static_cast<float>(slices));
    shader->setUniform1f("offsetRandom", mOffsetRandom);
    shader->setUniform1f("sizeRandom", mSizeRandom);
    shader->setUniform1f("offsetRandomSeed", seed(mOffsetRandomSeed));
    shader->setUniform1f("sizeRandomSeed", seed(mSizeRandomSeed));
    shader->setUniform1f("layerRandomSeed", seed(mLayerRandomSeed));
    shader->setUniform1f("bothDirection", mBothDirections ? 1.0f : 0.0f);
    shader->setUniform1f("layerAlpha", mLayerOpacity);
    shader->setUniform1i("edgeType", edge);
    mPass.draw();
    return true;
}

void Slicer::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

void Slicer::generateSourceTime(const TimeUnit& time,
                                std::map<std::string, std::vector<double>>& sourceTimes,
                                std::set<std::string>& visited) {
    std::string id;
    // Reads the stream at the requested time instead of mCustomLayer, which holds the value of the
    // last prepared frame and may name another layer.
    KeyframeStream::LoadValueForTime(mParameters.stream(kCustomLayer), time.millSeconds(), id);
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    // Each early return leaves sourceTimes and visited as they were, so an effect with no custom
    // layer, or with one that is hidden or empty, requests nothing.
    if (id.empty() || own == nullptr) return;
    RenderLayer* layer = getLayerFromParam(id, own->localTimeToParentTime(time));
    if (layer == nullptr || !layer->visibleAt(time) || !layer->hasContent()) return;
    EffectLayerSourceTime(*this, layer, time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
