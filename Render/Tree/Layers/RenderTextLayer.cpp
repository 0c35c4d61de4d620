#include "Render/Tree/Layers/RenderTextLayer.h"

#include <cstdint>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Masks/MaskGroup.h"

namespace Tolvane::Core {

namespace {}  // namespace

bool RenderTextLayer::carriesTooManyAnimators() const {
    if (!mProvider) return false;
    int64_t count = 0;
    for (const auto& group : mProvider->animatorGroups()) {
        if (group) count += group->animationSize();
    }
    return count > WorkLimits::kMaxTextAnimators;
}

RenderTextLayer::RenderTextLayer(RenderComp* comp) : RenderAVLayer(comp, kKindText) {
    addLayerFlags(kFlagCollapse);
    mProvider = std::make_shared<TextSourceProvider>(this, comp != nullptr ? comp->frameRate() : 0);
    registerTextSource();
    mStreamGroup->addStream(mProvider->streamGroup());
}

RenderTextLayer::RenderTextLayer(const RenderTextLayer& other) : RenderAVLayer(other) {
    // The base copy bound a duplicate of the other layer's source; the copy draws through a
    // text source of its own, so that duplicate would only linger in the registry.
    const std::string duplicate = sourceID();
    mProvider = std::make_shared<TextSourceProvider>(*other.mProvider);
    mProvider->setLayer(this);
    registerTextSource();
    mStreamGroup->addStream(mProvider->streamGroup());
    RenderManager* root = manager();
    AVSource* orphan = root != nullptr && !duplicate.empty() ? root->source(duplicate) : nullptr;
    if (orphan != nullptr && orphan->noneUseThisSource()) root->removeSource(duplicate, true);
}

RenderTextLayer::~RenderTextLayer() {
    // The provider may outlive the layer in its text source: its render object's passes belong
    // to this layer, so they go now, and the provider forgets the layer.
    if (mProvider && mProvider->layer() == this) {
        mProvider->unprepare();
        mProvider->setLayer(nullptr);
    }
    mProvider.reset();
}

void RenderTextLayer::registerTextSource() {
    RenderManager* root = manager();
    if (root == nullptr) return;
    const std::string id = root->createTextSource(mProvider, Unique::GenerateID(), std::string());
    setSourceID(id, true);
}

int RenderTextLayer::width(bool scaled) const {
    return mParentComp != nullptr ? mParentComp->width(scaled) : RenderAVLayer::width(scaled);
}

int RenderTextLayer::height(bool scaled) const {
    return mParentComp != nullptr ? mParentComp->height(scaled) : RenderAVLayer::height(scaled);
}

void RenderTextLayer::setAVSource(AVSource* source) {
    RenderAVLayer::setAVSource(source);
    AVSource* bound = boundSource();
    if (bound == nullptr || !bound->getTextProvider()) return;
    mProvider = bound->getTextProvider();
    // A text source made without a layer (an asset's own) draws for the first layer it gets.
    if (mProvider->layer() == nullptr) mProvider->setLayer(this);
}

RectT<float> RenderTextLayer::layerRect() {
    return mProvider ? mProvider->getPureTextRectWithoutAnim() : RectT<float>(0, 0, 0, 0);
}

void RenderTextLayer::prepareForFrame(const TimeUnit& time) {
    mSizeExtendData.baseSize = Vec2i(width(false), height(false));
    updateCompSpaceMVP(mMVP);
    RenderAVLayer::prepareForFrame(time);
}

bool RenderTextLayer::drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) {
    drawCompSpacePicture(getPureSourceTexture(), background, time, false);
    releaseMatte();
    return true;
}

}  // namespace Tolvane::Core
