// Identity, tree access and the effect list of RenderLayer.
#include "Render/Tree/Layers/RenderLayer.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

namespace {

const char* rootMatchNameOfKind(int kind) {
    switch (kind) {
        case RenderLayer::kKindComposition:
            return "None Layer";
        case RenderLayer::kKindLight:
            return "ADBE Light Layer";
        case RenderLayer::kKindCamera:
            return "ADBE Camera Layer";
        case RenderLayer::kKindText:
            return "ADBE Text Layer";
        case RenderLayer::kKindShape:
            return "ADBE Vector Layer";
        default:
            return "ADBE AV Layer";
    }
}

}  // namespace

RenderLayer::RenderLayer(RenderComp* comp, int kind)
    : RenderPass(comp, "ADBE AV Layer", 0, 0),
      mParentComp(comp),
      mLayerID("ze_" + Unique::getUniqueCounter()),
      mLayerKind(kind) {
    // The base class was given the AV name whatever the kind; the root group gets the name that
    // fits the kind here.
    mStreamGroup->setMatchName(rootMatchNameOfKind(kind));
    mTransformManager = std::make_shared<TransformManager>(this);
    mTimeRemapStream = std::make_shared<KeyframeStream>("ADBE Time Remapping", "Time Remap",
                                                        PropertyValue::kNumber);
    mEffectParade = std::make_shared<IndexedGroupStream>("ADBE Effect Parade", "Effects");
    attachStreams();
    // The times are zeroes counted at the composition's frame rate, so without a composition they
    // keep their defaults.
    if (comp != nullptr) {
        const TimeUnit zero(static_cast<int64_t>(0), comp->frameRate());
        mStartTime = zero;
        mInPoint = zero;
        mDuration = zero;
    }
}

// The copy keeps the layer ID, the linked ID and the parent composition of the other layer.
// Streams, time extension data and effects are duplicated, so that changing the copy does not
// reach into the original.
RenderLayer::RenderLayer(const RenderLayer& other)
    : RenderPass(other),
      mParentComp(other.mParentComp),
      mUIKey(other.mUIKey),
      mSuppressCollapse(other.mSuppressCollapse),
      mLayerID(other.mLayerID),
      mLinkedLayerID(other.mLinkedLayerID),
      mLayerKind(other.mLayerKind),
      mLayerFlags(other.mLayerFlags),
      mStretch(other.mStretch),
      mStartTime(other.mStartTime),
      mInPoint(other.mInPoint),
      mDuration(other.mDuration),
      mUnextendedLocalIn(other.mUnextendedLocalIn),
      mUnextendedLocalDuration(other.mUnextendedLocalDuration),
      mResampleMode(other.mResampleMode),
      mLayerLocalTransform(other.mLayerLocalTransform),
      mExtendShift(other.mExtendShift) {
    // The two stretch streams and the extension data are optional: where the other layer has none,
    // the copy has none.
    if (other.mStretchStream)
        mStretchStream = std::make_shared<KeyframeStream>(*other.mStretchStream);
    if (other.mInverseStretchStream) {
        mInverseStretchStream = std::make_shared<KeyframeStream>(*other.mInverseStretchStream);
    }
    if (other.mTimeExtendData) {
        mTimeExtendData = std::make_shared<LayerTimeExtendData>(*other.mTimeExtendData);
    }
    mTimeRemapStream = std::make_shared<KeyframeStream>(*other.mTimeRemapStream);
    // The new transform manager is bound to this layer, not to the one it is copied from.
    mTransformManager = std::make_shared<TransformManager>(this, *other.mTransformManager);
    mEffectParade = std::make_shared<IndexedGroupStream>(*other.mEffectParade);
    attachStreams();
    // Clones are added in list order, so the effects run in the same order as before; one that
    // cannot be cloned is skipped and the rest move up.
    for (RenderEffect* effect : other.mEffects) {
        RenderEffect* clone = RenderEffectManager::cloneEffect(effect, this);
        if (clone == nullptr) {
            ZELogWarn("Layer %s: effect %s could not be copied and is left out", mLayerID.c_str(),
                      effect->matchName().c_str());
            continue;
        }
        addEffect(clone);
    }
}

RenderLayer::~RenderLayer() {
    // The layer owns its effects. The list is emptied before they are deleted, so that nothing run
    // by an effect's destructor finds a half-deleted list in the layer.
    std::vector<RenderEffect*> effects;
    effects.swap(mEffects);
    for (RenderEffect* effect : effects) delete effect;
}

// Both constructors call this once the three streams exist; the order of the calls is the order in
// which the root group receives them.
void RenderLayer::attachStreams() {
    mStreamGroup->addStream(mTransformManager->streamGroup());
    mStreamGroup->addStream(mTimeRemapStream);
    mStreamGroup->addStream(mEffectParade);
}

void RenderLayer::markCompDirty() {
    if (mParentComp != nullptr) mParentComp->markContentDirty(true);
}

// --- Overridable defaults ---

void RenderLayer::preparePropertyForFrame(const TimeUnit&) {}

Mat4T<float> RenderLayer::mvpMatrix() { return Mat4T<float>(); }

void RenderLayer::setParentComp(RenderComp* comp) {
    // The pointer is changed before the marking, so it is the new composition that is marked
    // dirty.
    mParentComp = comp;
    setParent(comp);
    markCompDirty();
}

RenderManager* RenderLayer::manager() const {
    return mParentComp != nullptr ? mParentComp->manager() : nullptr;
}

void RenderLayer::noteNotDrawn(const std::string& item) {
    if (RenderManager* root = manager()) root->noteItemLeftOut(drawingName() + ": " + item);
}

std::shared_ptr<GLGlobalSettings> RenderLayer::glGlobalSettings() const {
    RenderManager* root = manager();
    return root != nullptr ? root->glGlobalSettings() : nullptr;
}

// True as soon as one effect is animated, whether or not that effect is enabled; the transform is
// asked last.
bool RenderLayer::hasAnimation() {
    for (RenderEffect* effect : mEffects) {
        if (effect->hasAnimation()) return true;
    }
    return mTransformManager->hasAnimation(true);
}

// --- Identity ---

RenderLayer* RenderLayer::linkedLayer() const {
    // The parent is looked up by ID at each call and no pointer is kept, so a parent removed from
    // the composition or added later is seen at the next call.
    if (mParentComp == nullptr || mLinkedLayerID.empty()) return nullptr;
    RenderLayer* linked = mParentComp->layer(mLinkedLayerID);
    if (linked != this) return linked;
    // The flag is shared with walkParent and never cleared by either, so a layer with a bad link
    // logs one warning instead of one per frame.
    if (!mLinkProblemReported) {
        mLinkProblemReported = true;
        ZELogWarn("Layer %s is linked to itself; taken as having no parent", mLayerID.c_str());
    }
    return nullptr;
}

RenderLayer* RenderLayer::collapseCompLayer() const {
    if (mParentComp == nullptr) return nullptr;
    // The owner is the layer through which the composition is currently being shown. It counts as
    // a parent only while it collapses; otherwise the layers inside end at their own composition.
    RenderLayer* owner = mParentComp->currentOwner();
    return owner != nullptr && owner->isCollapse() ? owner : nullptr;
}

void RenderLayer::setEnabled(bool enabled) {
    if (enabled) {
        mLayerFlags |= kFlagEnabled;
    } else {
        mLayerFlags &= ~kFlagEnabled;
    }
    markCompDirty();
}

// One step up the chain of parents, null at its end. The linked layer wins; the collapsing owner
// is taken only when there is no link and the caller wants it. The walk is only consulted here, so
// recording the layers passed is up to the caller. If B is linked to A and the walk has already
// passed A, the step from B gives null and B is treated as the top.
const RenderLayer* RenderLayer::walkParent(LayerLinkWalk& walk, bool withCollapseOwner) const {
    const RenderLayer* next = linkedLayer();
    if (next == nullptr && withCollapseOwner) next = collapseCompLayer();
    if (next == nullptr) return nullptr;
    if (walk.passed(next) || walk.full()) {
        if (!mLinkProblemReported) {
            mLinkProblemReported = true;
            ZELogWarn("Layer %s: its chain of parents %s; taken as having no parent",
                      mLayerID.c_str(), walk.full() ? "is too deep" : "loops back to itself");
        }
        return nullptr;
    }
    return next;
}

// --- Tree services ---

std::shared_ptr<GLFrameBufferManager> RenderLayer::frameBufferManager() const {
    // This getter and the two after it give null when the layer has no composition or the
    // composition has no manager, so callers have to test the result.
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mFrameBufferManager : nullptr;
}

std::shared_ptr<GLTextureManager> RenderLayer::textureManager() const {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mTextureManager : nullptr;
}

std::shared_ptr<GLShaderManager> RenderLayer::shaderManager() const {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mShaderManager : nullptr;
}

std::shared_ptr<RenderSettings> RenderLayer::renderSettings() const {
    RenderManager* root = manager();
    return root != nullptr ? root->renderSettings() : nullptr;
}

int RenderLayer::containerWidth(bool scaled) const {
    return mParentComp != nullptr ? mParentComp->width(scaled) : 0;
}

int RenderLayer::containerHeight(bool scaled) const {
    return mParentComp != nullptr ? mParentComp->height(scaled) : 0;
}

RectT<float> RenderLayer::containerView() const {
    const RenderComp* real = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    // A composition that draws just a window of itself gives that window; in the other cases the
    // pass owner's answer stands.
    if (real != nullptr && real->windowed()) return real->viewRect();
    return RenderPassOwner::containerView();
}

Vec2T<float> RenderLayer::containerViewShare() const {
    const RenderComp* real = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    // Without a window the whole container is in view, hence a share of 1 on both axes.
    if (real == nullptr || !real->windowed()) return Vec2T<float>(1.0f, 1.0f);
    return RenderPassOwner::containerViewShare();
}

namespace {

// The draw scale of the composition whose picture the layer (or, for a composition, its layers)
// draws into: below 1 inside a precomposition shown smaller than its size.
float contentDrawScale(const RenderLayer& layer) {
    // A composition is itself a layer: its own scale counts here, not that of the composition it
    // is placed in. The cast relies on the kind being kKindComposition only for RenderComp
    // objects.
    const RenderComp* comp = layer.layerKind() == RenderLayer::kKindComposition
                                 ? static_cast<const RenderComp*>(&layer)
                                 : layer.parentComp();
    const RenderComp* real = comp != nullptr ? comp->realRenderComp() : nullptr;
    return real != nullptr ? real->drawScale() : 1.0f;
}

}  // namespace

float RenderLayer::resolutionRatio() const {
    std::shared_ptr<RenderSettings> settings = renderSettings();
    // The two scales multiply: a render at half resolution inside a precomposition drawn at half
    // size gives 0.25. Missing settings count as 1.
    return (settings ? settings->resolutionRatio() : 1.0f) * contentDrawScale(*this);
}

int RenderLayer::convertByResolutionRatio(int value) const {
    std::shared_ptr<RenderSettings> settings = renderSettings();
    // The value is scaled in two steps, settings first and draw scale second, each yielding a
    // whole number, so the result can differ slightly from value times resolutionRatio().
    const int scaled = settings ? settings->convertByResolutionRatio(value) : value;
    return RenderComp::ScaleByDrawScale(scaled, contentDrawScale(*this));
}

bool RenderLayer::mipmapEnabled() const {
    std::shared_ptr<RenderSettings> settings = renderSettings();
    return settings && settings->mipmapEnabled();
}

std::shared_ptr<GLTexture> RenderLayer::generateTexture(int width, int height) {
    std::shared_ptr<GLTextureManager> manager = textureManager();
    return manager ? manager->generateTexture(width, height) : nullptr;
}

// --- Effect list ---

bool RenderLayer::addEffect(RenderEffect* effect) {
    if (effect == nullptr) return false;
    // An effect listed twice would be deleted twice by the destructor.
    if (std::find(mEffects.begin(), mEffects.end(), effect) != mEffects.end()) {
        ZELogWarn("Layer %s: effect %s is in the list already", mLayerID.c_str(),
                  effect->matchName().c_str());
        return false;
    }
    mEffects.push_back(effect);
    mEffectParade->addStream(effect->streamGroup());
    markCompDirty();
    return true;
}

void RenderLayer::insertEffectAt(RenderEffect* effect, size_t index) {
    if (effect == nullptr) return;
    if (std::find(mEffects.begin(), mEffects.end(), effect) != mEffects.end()) return;
    // An index equal to the size is still a valid place, the end; anything larger is appended too.
    // With two effects, index 2 and index 7 both put the new one third.
    if (index <= mEffects.size()) {
        mEffects.insert(mEffects.begin() + static_cast<std::ptrdiff_t>(index), effect);
    } else {
        mEffects.push_back(effect);
    }
    // The parade keeps insertion order, not list order.
    mEffectParade->addStream(effect->streamGroup());
    markCompDirty();
}

void RenderLayer::removeEffect(RenderEffect* effect, bool destroy) {
    // remove moves the other effects forward in their order and returns the new end; an unchanged
    // end means the effect was not in the list. The return then comes before effect is
    // dereferenced, so null is harmless, and an effect that is not listed is not deleted even when
    // destroy is true.
    auto end = std::remove(mEffects.begin(), mEffects.end(), effect);
    if (end == mEffects.end()) return;
    mEffects.erase(end, mEffects.end());
    mEffectParade->removeStream(effect->streamGroup());
    markCompDirty();
    // Deletion comes last because the parade needs the effect's stream group above. With destroy
    // false the caller takes over the ownership.
    if (destroy) delete effect;
}

void RenderLayer::clearEffects() {
    std::vector<RenderEffect*> effects;
    // As in the destructor, the list is empty before the first effect is deleted.
    effects.swap(mEffects);
    for (RenderEffect* effect : effects) delete effect;
    mEffectParade->clear();
    markCompDirty();
}

RenderEffect* RenderLayer::getEffectByIndex(size_t index) const {
    return index < mEffects.size() ? mEffects[index] : nullptr;
}

RenderEffect* RenderLayer::getEffectByName(const std::string& matchName) const {
    // When several effects share a match name, the first in list order is returned, enabled or
    // not.
    for (RenderEffect* effect : mEffects) {
        if (effect->matchName() == matchName) return effect;
    }
    return nullptr;
}

int RenderLayer::numValidEffects() const {
    // The layer's effects switch overrides the effects' own: with it off the count is 0 even if
    // each of them is enabled.
    if ((mLayerFlags & kFlagEffects) == 0) return 0;
    int count = 0;
    for (RenderEffect* effect : mEffects) {
        if (effect->streamGroup()->enabled()) ++count;
    }
    return count;
}

RenderEffect* RenderLayer::lastValidEffect() const {
    if ((mLayerFlags & kFlagEffects) == 0) return nullptr;
    // Searched from the back, so the result is the enabled effect that comes last in the list;
    // null exactly when numValidEffects() is 0.
    for (auto it = mEffects.rbegin(); it != mEffects.rend(); ++it) {
        if ((*it)->streamGroup()->enabled()) return *it;
    }
    return nullptr;
}

bool RenderLayer::carriesTooManyEffects() const {
    // Disabled effects count towards the limit as well, and a list of exactly kMaxLayerEffects
    // still passes.
    return static_cast<int64_t>(mEffects.size()) > WorkLimits::kMaxLayerEffects;
}

}  // namespace Tolvane::Core
