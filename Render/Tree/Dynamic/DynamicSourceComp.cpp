#include "Render/Tree/Dynamic/DynamicSourceComp.h"

#include "Render/Foundation/Unique.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

RenderAVLayer* withContent(RenderLayer* layer) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    return av != nullptr && av->hasContent() ? av : nullptr;
}

}  // namespace

DynamicSourceComp::DynamicSourceComp(RenderComp* parent, const std::string& name)
    : DynamicComp(parent, name, kDynamicElementSource) {}

DynamicSourceComp::DynamicSourceComp(RenderComp* parent, int width, int height, int frames,
                                     const std::string& name)
    : DynamicComp(parent, width, height, frames, name, kDynamicElementSource) {}

DynamicSourceComp::DynamicSourceComp(const DynamicSourceComp& other)
    : DynamicComp(other), mFillType(other.mFillType), mAnimated(other.mAnimated) {}

DynamicSourceComp::DynamicSourceComp(DynamicSourceComp* other,
                                     std::map<std::string, std::string>& sourceIds)
    : DynamicComp(other, sourceIds), mFillType(other->mFillType), mAnimated(other->mAnimated) {}

RenderComp* DynamicSourceComp::duplicateWithSources(std::map<std::string, std::string>& sourceIds) {
    return new DynamicSourceComp(this, sourceIds);
}

RenderAVLayer* DynamicSourceComp::getReplaceableLayer() const {
    if (mLayers.empty()) return nullptr;
    RenderLayer* source = getLayerByUIKey(kSourceImageKey);
    if (source != nullptr && source->hasContent()) return withContent(source);
    RenderLayer* dynamic = getLayerByUIKey(kDynamicImageKey);
    return withContent(dynamic != nullptr ? dynamic : mLayers.front());
}

RenderAVLayer* DynamicSourceComp::setNewSourceFile(const ZeReplaceableAssetInfo& file,
                                                   const TimeUnit&) {
    mSourceFile = file.path;
    mAnimated = false;
    RenderManager* root = manager();
    if (root == nullptr) return nullptr;
    RenderLayer* target = getLayerByUIKey(kSourceImageKey);
    if (target == nullptr) target = getLayerByUIKey(kDynamicImageKey);
    if (target == nullptr && !mLayers.empty()) target = mLayers.front();
    auto* layer = dynamic_cast<RenderAVLayer*>(target);
    if (layer == nullptr) return nullptr;
    const std::string id =
        root->createAVFileSource(file.path, Unique::GenerateID(), 0.0, std::string(), true);
    layer->setSourceID(id, true);
    if (AVSource* source = layer->boundSource()) {
        source->setSourceExtraAttribute(file);
        mAnimated = source->fileType() == kAVFileTypeVideo || source->fileType() == kAVFileTypeGif;
    }
    return layer;
}

}  // namespace Tolvane::Core
