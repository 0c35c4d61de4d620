/*
 * Draws a layer's picture through a colour table taken from another layer's picture. The
 * constructor builds one pass per table layout; drawSelf finds the table layer with getLayer,
 * obtains its texture, picks the pass and draws. The layout is remembered in mLayout from the
 * first draw until unprepare, while intensity follows each prepareForFrame. generateSourceTime
 * uses the same layer lookup to pass time requests on to the table layer.
 */
#include "Render/Effects/Color/LookUpImageEffect.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_LookUpVertex_glsl[];
extern const char Render_Effects_Color_LookUpFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<LookUpImageEffect> LookUpImageEffectHelper(LookUpImageEffect::kMatchName);

// The layouts' constants: blue levels - 1, tiles per side, table side.
const char* const kLayoutDefines[LookUpImageEffect::kLayoutCount] = {
    "#define LEVELS 63.0\n#define GRID 8.0\n#define SIZE 512.0\n",
    "#define LEVELS 15.0\n#define GRID 4.0\n#define SIZE 64.0\n",
};

// Both layouts share one fragment source and differ in the defines put before it. The number in
// the name, _0 or _1, keeps the two programs apart.
EffectPass layoutPass(int layout) {
    return EffectPass(
        std::string(LookUpImageEffect::kMatchName) + "_" + std::to_string(layout),
        std::string(kLayoutDefines[layout]) + Render_Effects_Color_LookUpFragment_glsl,
        EffectPassNaming::kA, Render_Effects_Color_LookUpVertex_glsl);
}

}  // namespace

const ParameterTable<LookUpImageEffect>& LookUpImageEffect::Parameters() {
    using Row = ParameterTable<LookUpImageEffect>::Row;
    static const ParameterTable<LookUpImageEffect> table({
        Row::Integer(1, "Look Up Type", &LookUpImageEffect::mTypeCode, 1),
        Row::Layer(2, "Look Up Layer", &LookUpImageEffect::mLayerId),
        Row::Percent(3, "Intensity", &LookUpImageEffect::mIntensity, 100.0),
    });
    return table;
}

LookUpImageEffect::LookUpImageEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mPasses{layoutPass(0), layoutPass(1)} {
    Parameters().create(*mStreamGroup, mParameters);
    // A type code and a layer id are choices, not quantities: a blend of two keyframes would name
    // neither, so these streams hold each value until the next key.
    for (size_t row : {kType, kLayer}) {
        if (const auto& stream = mParameters.stream(row)) stream->setHoldOnly(true);
    }
    // Both programs are registered because the type code is not settled until the first draw.
    for (const EffectPass& pass : mPasses) pass.registerProgram(layer);
}

// mLayout is left out, so a copy picks its own layout at its first draw. The type code and
// intensity start at their defaults until prepareForFrame loads them.
LookUpImageEffect::LookUpImageEffect(const LookUpImageEffect& other)
    : RenderEffect(other),
      mPasses(other.mPasses),
      mLayerIndex(other.mLayerIndex),
      mLayerId(other.mLayerId) {}

int LookUpImageEffect::layoutOf(int32_t code) {
    if (code == 2) return 1;
    if (code != 1) {
        mUnknownType.warn(
            "ZE_Look_Up_Image: Look Up Type %d names no table layout; the 512 "
            "layout is used",
            static_cast<int>(code));
    }
    return 0;
}

RenderLayer* LookUpImageEffect::getLayer() {
    // Reads the id at 0 ms whatever the frame time, replacing the one prepareForFrame loaded.
    KeyframeStream::LoadValueForTime(mParameters.stream(kLayer), 0, mLayerId);
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = own != nullptr ? own->parentComp() : nullptr;
    if (comp == nullptr) return nullptr;
    // A non-empty id decides alone: if the composition has no such layer, the index is not tried.
    if (!mLayerId.empty()) return comp->layer(mLayerId);
    const size_t count = comp->layerCount();
    if (mLayerIndex < 0 || static_cast<size_t>(mLayerIndex) >= count) return nullptr;
    // The list is counted from its end, since index 0 means the top layer: with 5 layers, index 0
    // gives entry 4 and index 4 gives entry 0. The range check above also covers an empty list, so
    // the subtraction cannot wrap.
    return comp->layers()[count - 1 - static_cast<size_t>(mLayerIndex)];
}

bool LookUpImageEffect::hasAnimation() {
    for (size_t row : {kIntensity, kLayer}) {
        const auto& stream = mParameters.stream(row);
        if (stream && stream->hasAnimation()) return true;
    }
    return false;
}

void LookUpImageEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

bool LookUpImageEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* table = getLayer();
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (!input || table == nullptr || own == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = own->glGlobalSettings();
    if (!settings) return false;
    std::shared_ptr<GLTexture> picture;
    auto* av = dynamic_cast<RenderAVLayer*>(table);
    if (av != nullptr && table->hasContent()) {
        if (table != own) {
            // The time is local to the effect's own layer, so it is converted to the parent's
            // time, which the two layers share, before the table layer is prepared.
            av->prepareForFrameForce(own->localTimeToParentTime(time));
            picture = av->getPureSourceTexture();
        } else {
            picture = own->isAdjustmentLayer() ? input : av->getPureSourceTexture();
        }
    }
    // This is a reference, so picture and settings must stay in scope until the draw is done; they
    // own what it points to.
    const GLTexture& lookUp = picture ? *picture : settings->mTransparentTexture;

    if (!mLayout) mLayout = layoutOf(mTypeCode);
    EffectPass& pass = mPasses[static_cast<size_t>(*mLayout)];
    GLShader* program = pass.begin(mParent, *input);
    if (program == nullptr) return false;
    // The signs tell the shader which way up each texture is stored; input and table can differ.
    program->setUniform1f("flip_previous", input->upsideDown ? -1.0f : 1.0f);
    program->setUniform1f("flip_source", lookUp.upsideDown ? -1.0f : 1.0f);
    pass.bindTexture("lookUpTexture", lookUp.id, 1);
    program->setUniform1f("intensity", mIntensity);
    pass.draw();
    return true;
}

// Clearing mLayout lets a changed Look Up Type take effect at the next draw. Both passes are
// released, whichever one was in use.
void LookUpImageEffect::unprepare() {
    for (EffectPass& pass : mPasses) pass.release();
    mLayout.reset();
    RenderEffect::unprepare();
}

void LookUpImageEffect::generateSourceTime(const TimeUnit& time,
                                           std::map<std::string, std::vector<double>>& sourceTimes,
                                           std::set<std::string>& visited) {
    RenderLayer* table = getLayer();
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    // Stops when the table is the effect's own layer, so the request is not sent back to the layer
    // that holds the effect.
    if (table == nullptr || own == nullptr || table == own) return;
    auto* av = dynamic_cast<RenderAVLayer*>(table);
    if (av != nullptr && table->visibleAt(time) && table->hasContent()) {
        av->generateSourceTime(time, sourceTimes, visited);
    }
}

}  // namespace Tolvane::Core
