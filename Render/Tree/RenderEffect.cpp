/*
 * Holds what effects share: copying, the animation test, the OpenGL support check and the lookup
 * of other layers by position or id. Three virtual hooks have neutral defaults, so a subclass
 * overrides just those it needs. The support check relies on deviceDetect and on the GL settings
 * reached through the parent layer, and the layer lookups go through that layer's composition.
 */
#include "Render/Tree/RenderEffect.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/GPU/GLBase.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// GL version codes: 1, 2 OpenGL ES 1 and 2; 3 to 5 OpenGL ES 3.x; 20 to 30 desktop GL below
// 3.3; 31 desktop 3.3 and above.
bool codeRunsES3Effects(int code) { return code > 2 && !(code >= 20 && code <= 30); }

}  // namespace

RenderEffect::RenderEffect(RenderLayer* layer, const std::string& matchName)
    : RenderPass(layer, matchName, 0, 0) {}

// The support answer is left out, so the copy works it out again for the layer it ends up on.
RenderEffect::RenderEffect(const RenderEffect& other)
    : RenderPass(other),
      mIsSubEffect(other.mIsSubEffect),
      mDefineVersion(other.mDefineVersion),
      mOriginalDataRatio(other.mOriginalDataRatio) {
    // Must target the copy's own root group, so that the two effects don't share keyframes.
    mParameters.copyFrom(other.mParameters, *mStreamGroup);
}

RenderEffect::~RenderEffect() = default;

bool RenderEffect::hasAnimation() {
    for (const std::shared_ptr<BaseStream>& member : mStreamGroup->streams()) {
        // The type test is what makes the static_cast below valid.
        if (!member || member->streamType() != BaseStream::kKeyframeStream) continue;
        if (static_cast<const KeyframeStream&>(*member).hasAnimation()) return true;
    }
    return false;
}

bool RenderEffect::willExtendLayerSize(LayerSizeExtendData&, const TimeUnit&) { return false; }

void RenderEffect::generateSourceTime(const TimeUnit&, std::map<std::string, std::vector<double>>&,
                                      std::set<std::string>&) {}

bool RenderEffect::deviceDetect() { return false; }

const std::string& RenderEffect::matchName() const { return mStreamGroup->matchName(); }

// An effect without special needs passes before any GL query. For the others the first definite
// answer is kept for the life of the object, which also limits the log line to once. Codes 3 and
// 31 pass; 2 and 25 do not.
bool RenderEffect::supported() {
    if (!deviceDetect()) return true;
    if (mSupportedCache) return *mSupportedCache;
    std::shared_ptr<GLGlobalSettings> settings = mParent ? mParent->glGlobalSettings() : nullptr;
    int code = settings ? settings->glVersion() : 0;
    // The tree's settings come first; the GL query is the fallback for an effect without settings
    // or with version 0.
    if (code == 0) code = GLBase::GetOpenGLVersion();
    // Without a current context there is nothing to draw with, and nothing to remember yet.
    if (code == 0) return false;
    const bool answer = codeRunsES3Effects(code);
    if (!answer) ZELogError("%s effect requires Opengl ES3 or higher.", matchName().c_str());
    mSupportedCache = answer;
    return answer;
}

RenderLayer* RenderEffect::getLayerFromParam(int index, const TimeUnit& time) const {
    RenderLayer* parentLayer = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = parentLayer ? parentLayer->parentComp() : nullptr;
    if (comp == nullptr || index < 0) return nullptr;
    const std::vector<RenderLayer*> layers = comp->layers();
    if (static_cast<size_t>(index) >= layers.size()) return nullptr;
    // The list is in drawing order, so the top layer is last: with 5 layers, index 0 gives element
    // 4 and index 4 gives element 0.
    RenderLayer* candidate = layers[layers.size() - 1 - static_cast<size_t>(index)];
    return candidate->visibleAt(time) ? candidate : nullptr;
}

RenderLayer* RenderEffect::getLayerFromParam(const std::string& layerId,
                                             const TimeUnit& time) const {
    if (layerId.empty()) return nullptr;
    RenderLayer* parentLayer = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = parentLayer ? parentLayer->parentComp() : nullptr;
    RenderLayer* layer = comp ? comp->layer(layerId) : nullptr;
    return layer != nullptr && layer->visibleAt(time) ? layer : nullptr;
}

}  // namespace Tolvane::Core
