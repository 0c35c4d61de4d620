// Copies of RenderComp and the programmatic building of compositions.
#include "Render/Tree/Compositions/RenderComp.h"

#include <algorithm>

#include "Render/Foundation/Unique.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/LayerAssembly.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

namespace Tolvane::Core {

// Makes compositions out of a model composition or out of direct calls. Both copying constructors
// follow one path: register with the manager, take over size and duration, copy the layers through
// copyLayers, then announce the content as loaded. They differ in the map from source key to
// replacement key: the first passes none, the second fills it before copying. The add members
// share another path: create a layer spanning the composition, fill it, then let placeBuiltLayer
// position it and add it.
RenderComp::RenderComp(const RenderComp& other)
    : RenderLayer(other),
      LayerManager(),
      mCompKind(other.mCompKind),
      mFrameRate(other.mFrameRate),
      mCompName(Unique::GenerateID()),
      mCurrentCompTime(static_cast<int64_t>(0), other.mFrameRate),
      mOrthoProjectionMatrix(other.mOrthoProjectionMatrix),
      mBackgroundColor(other.mBackgroundColor),
      mOITBlend(other.mOITBlend),
      mUseFlipVerticalPass(other.mUseFlipVerticalPass) {
    // Without a manager the copy is still built in full, only unregistered.
    if (RenderManager* root = manager()) root->addComp(this);
    setCompSize(other.compWidth(false), other.compHeight(false));
    setCompDuration(TimeUnit(other.duration(), mFrameRate), false);
    // With no map, AV layers go through their plain copy constructor.
    copyLayers(other, nullptr);
    // Must follow copyLayers, because contentLoaded passes the call on to the layers present at
    // that moment.
    contentLoaded();
}

// The map is both input and output: entries already there are reused, and those added here remain
// for the caller. The model is dereferenced in the initialiser list, so it must not be null.
RenderComp::RenderComp(RenderComp* other, std::map<std::string, std::string>& sourceIds)
    : RenderLayer(*other),
      LayerManager(),
      mCompKind(other->mCompKind),
      mFrameRate(other->mFrameRate),
      mCompName(Unique::GenerateID()),
      mCurrentCompTime(static_cast<int64_t>(0), other->mFrameRate),
      mOrthoProjectionMatrix(other->mOrthoProjectionMatrix),
      mBackgroundColor(other->mBackgroundColor),
      mOITBlend(other->mOITBlend),
      mUseFlipVerticalPass(other->mUseFlipVerticalPass) {
    RenderManager* root = manager();
    if (root != nullptr) root->addComp(this);
    setCompSize(other->compWidth(false), other->compHeight(false));
    setCompDuration(TimeUnit(other->duration(), mFrameRate), false);
    // One duplicate per source of the model, entered in the shared map so that every layer at
    // any depth that showed one source shows one and the same duplicate.
    for (RenderLayer* layer : other->layers()) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        AVSource* source = av != nullptr ? av->boundSource() : nullptr;
        // Two layers showing the same source produce one duplicate: the first enters the key, the
        // second finds it and is skipped. Without a manager nothing is entered, and layers whose
        // source is unmapped fall back to their own copy constructor.
        if (source == nullptr || root == nullptr || sourceIds.count(source->key()) != 0) continue;
        std::string copyKey;
        if (source->sourceType() == kAVSourceTypeComp && source->sourceComp() != nullptr) {
            // The same map travels down with the nested composition, while the entry for this
            // source is written only after the call returns.
            const std::string name =
                root->duplicateCompWithReusedSource(source->sourceComp(), sourceIds);
            RenderComp* duplicate = root->comp(name);
            // A composition that shows itself keeps showing the original at the point of
            // re-entry, which ends the copying.
            if (duplicate != nullptr)
                copyKey = root->createCompSource(duplicate, Unique::GenerateID(), "");
        } else {
            copyKey = root->duplicateSource(source->key());
        }
        // An empty key means no duplicate came about. The source is then mapped to itself, so its
        // layers share the original and later layers do not try again.
        sourceIds[source->key()] = copyKey.empty() ? source->key() : copyKey;
    }
    copyLayers(*other, &sourceIds);
    contentLoaded();
}

// Chooses the concrete class by kind and flags, then confirms it with a cast. Null and adjustment
// layers also carry kKindSource, so their branches must stay ahead of the general source branch,
// which would otherwise take them first.
void RenderComp::copyLayers(const RenderComp& other,
                            const std::map<std::string, std::string>* sourceIds) {
    for (RenderLayer* layer : other.layers()) {
        RenderLayer* copy = nullptr;
        const int32_t kind = layer->layerKind();
        // A layer flagged null whose cast fails ends here without a copy, whereas an adjustment
        // layer whose cast fails goes on to the general source branch.
        if (kind == kKindSource && (layer->layerFlags() & kFlagNull) != 0) {
            if (auto* null = dynamic_cast<RenderNullLayer*>(layer))
                copy = new RenderNullLayer(*null);
        } else if (kind == kKindShape) {
            if (auto* shape = dynamic_cast<RenderShapeLayer*>(layer))
                copy = new RenderShapeLayer(*shape);
        } else if (kind == kKindText) {
            if (auto* text = dynamic_cast<RenderTextLayer*>(layer))
                copy = new RenderTextLayer(*text);
        } else if (kind == kKindSource && (layer->layerFlags() & kFlagAdjustment) != 0 &&
                   dynamic_cast<RenderAdjustmentLayer*>(layer) != nullptr) {
            copy = new RenderAdjustmentLayer(*static_cast<RenderAdjustmentLayer*>(layer));
        } else if (kind == kKindSource) {
            if (auto* av = dynamic_cast<RenderAVLayer*>(layer)) {
                // Without a map or a bound source this iterator belongs to no container and may
                // not be compared with end(), which is why the next condition repeats both tests
                // before comparing.
                auto mapped = sourceIds != nullptr && av->boundSource() != nullptr
                                  ? sourceIds->find(av->sourceID())
                                  : std::map<std::string, std::string>::const_iterator();
                if (sourceIds != nullptr && av->boundSource() != nullptr &&
                    mapped != sourceIds->end()) {
                    // The shared duplicate replaces the source at once: no duplicate of its own.
                    auto* copyAV = new RenderAVLayer(av, RenderAVLayer::ShareSource());
                    copyAV->setSourceID(mapped->second, true);
                    copy = copyAV;
                } else {
                    copy = new RenderAVLayer(*av);
                }
            }
        } else if (kind == kKindLight) {
            if (auto* light = dynamic_cast<RenderLightLayer*>(layer))
                copy = new RenderLightLayer(*light);
        } else if (kind == kKindCamera) {
            if (auto* camera = dynamic_cast<RenderCameraLayer*>(layer))
                copy = new RenderCameraLayer(*camera);
        }
        // Reached for an unlisted kind or a failed cast. The layer is left out and the walk
        // continues, so a copy can hold fewer layers than its model.
        if (copy == nullptr) {
            ZELogWarn("Composition %s: layer %s of kind %d is not copied", mCompName.c_str(),
                      layer->layerID().c_str(), kind);
            continue;
        }
        // The copy was made from a layer of the other composition, so it is tied to this one
        // before being added.
        copy->setParentComp(this);
        addLayer(copy, false, GroupContent);
    }
}

// --- Programmatic building ---

namespace {

// A layer spanning its composition that shows a source, anchored at the picture's centre and
// placed at the composition's centre.
class CentredSourceAssembly : public LayerAssembly {
public:
    // Keeps the source as a plain pointer without owning it; it must be non-null and outlive the
    // assemble call.
    CentredSourceAssembly(AVSource* source, const Vec3T<float>& centre)
        : mSource(source), mCentre(centre) {}

protected:
    void content(RenderAVLayer& layer) override { layer.setAVSource(mSource); }
    // A 1920 by 1080 source in a 1280 by 720 composition gets anchor (960, 540) and position (640,
    // 360), so the two centres coincide. The size is read from mSource, not from the layer.
    void transform(RenderAVLayer& layer) override {
        layer.setAnchor(
            Vec3T<float>(mSource->width(false) / 2.0f, mSource->height(false) / 2.0f, 0.0f));
        layer.setPosition(mCentre);
    }

private:
    AVSource* mSource;
    Vec3T<float> mCentre;
};

}  // namespace

// Last step of every add member. It overwrites any position the layer had before.
void RenderComp::placeBuiltLayer(RenderLayer* layer, const Vec3T<float>& position) {
    layer->setPosition(position);
    addLayer(layer, false, GroupContent);
}

RenderAVLayer* RenderComp::addAVLayer(AVSource* source) {
    if (source == nullptr) {
        ZELogWarn("Composition %s: no layer added for a missing source", mCompName.c_str());
        return nullptr;
    }
    const double fps = frameRate();
    auto* layer = new RenderAVLayer(this);
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    // The layer covers the whole composition: 150 frames at 30 fps give five seconds from time
    // zero.
    layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    const Vec3T<float> centre(compWidth(false) / 2.0f, compHeight(false) / 2.0f, 0.0f);
    CentredSourceAssembly(source, centre).assemble(*layer);
    // The assembly has already set this same centre, so here the call matters for adding the
    // layer.
    placeBuiltLayer(layer, centre);
    return layer;
}

RenderNullLayer* RenderComp::addNull() {
    const double fps = frameRate();
    auto* layer = new RenderNullLayer(this);
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    placeBuiltLayer(layer, Vec3T<float>(compWidth(false) / 2.0f, compHeight(false) / 2.0f, 0.0f));
    return layer;
}

RenderShapeLayer* RenderComp::addShape() {
    const double fps = frameRate();
    auto* layer = new RenderShapeLayer(this);
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    placeBuiltLayer(layer, Vec3T<float>(compWidth(false) / 2.0f, compHeight(false) / 2.0f, 0.0f));
    return layer;
}

// The document is used as given. A width of 1281 places the layer at 640, where the other members
// give 640.5.
RenderTextLayer* RenderComp::addText(const TextDocument& document) {
    const double fps = frameRate();
    auto* layer = new RenderTextLayer(this);
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    layer->provider()->setSourceTextDocument(document);
    // Halved in whole pixels, unlike the other members.
    placeBuiltLayer(layer, Vec3T<float>(static_cast<float>(width(false) / 2),
                                        static_cast<float>(height(false) / 2), 0.0f));
    return layer;
}

namespace {

// Shared starting values for the text members that take a string; fields not assigned here keep
// the defaults of TextDocument.
TextDocument documentOf(const std::string& content, const std::string& fontFile) {
    TextDocument document;
    document.content = content;
    document.fontSize = 40.0f;
    document.maxCount = 1000;
    document.fillColor = TextDocument::kOpaqueBlack;
    document.strokeColor = TextDocument::kOpaqueBlack;
    document.fontFile = fontFile;
    return document;
}

}  // namespace

RenderTextLayer* RenderComp::addText(const std::string& content, const std::string& fontFile) {
    const double fps = frameRate();
    auto* layer = new RenderTextLayer(this);
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    layer->provider()->setSourceTextDocument(documentOf(content, fontFile));
    placeBuiltLayer(layer, Vec3T<float>(compWidth(false) / 2.0f, compHeight(false) / 2.0f, 0.0f));
    return layer;
}

RenderTextLayer* RenderComp::addBoxText(const std::string& content, const std::string& fontFile,
                                        int width, int height) {
    const double fps = frameRate();
    auto* layer = new RenderTextLayer(this);
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    TextDocument document = documentOf(content, fontFile);
    document.boxText = 1;
    // The box is laid around the layer's origin, which sits at the composition's centre. A width
    // of 301 gives a left edge of -150 and so a right edge of 151, half a pixel off centre.
    document.boxX = -(width / 2);
    document.boxY = -(height / 2);
    // Clamped before the cast, since -20 converted to unsigned would become 4294967276.
    document.boxWidth = static_cast<uint32_t>(std::max(0, width));
    document.boxHeight = static_cast<uint32_t>(std::max(0, height));
    layer->provider()->setSourceTextDocument(document);
    placeBuiltLayer(layer, Vec3T<float>(compWidth(false) / 2.0f, compHeight(false) / 2.0f, 0.0f));
    return layer;
}

// The unnamed string has no effect. Each call creates a new source under a fresh identifier, even
// for equal colours and sizes.
RenderAVLayer* RenderComp::addSolid(const ColorT<float>& color, const std::string&, int width,
                                    int height) {
    RenderManager* root = manager();
    if (root == nullptr) return nullptr;
    const std::string id =
        root->createSolidSource(color, width, height, Unique::GenerateID(), std::string());
    // An empty identifier yields null quietly; a lookup that finds no source yields null through
    // addAVLayer, with its warning.
    return id.empty() ? nullptr : addAVLayer(root->source(id));
}

}  // namespace Tolvane::Core
