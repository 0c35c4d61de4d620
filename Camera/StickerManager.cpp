/*
 * Keeps the stickers shown over a render tree, each as one layer of the sticker group whose source
 * is the template's main composition. Placing a sticker builds its compositions and sources once
 * and records them, so that freeSticker can take down just those. While a frame is drawn, the main
 * composition asks setStickerCurrentTime which of its frames to show. Removals, replacement JSON
 * and the unloading of replaced sources are only noted by the other calls; clearRemovedSticker
 * carries them out. The draw lock guards the stickers and the tree, mMutex the two queues; where
 * both are taken, the draw lock comes first.
 */
#include "Camera/StickerManager.h"

#include <algorithm>
#include <utility>

#include "Camera/OverlayLimits.h"
#include "Camera/OverlayTemplateId.h"
#include "Camera/StickerMainComp.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/PrivateTempFile.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/StickerData.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/Model/ZeReplaceableAssetInfo.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVFileType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// Stands in for a template without a sticker description. It has static lifetime because
// descriptionOf returns a reference to it.
const StickerData kDefaultStickerData;

const StickerData& descriptionOf(const Config& config) {
    const StickerData* data = config.stickerData();
    return data != nullptr ? *data : kDefaultStickerData;
}

// The point of a w x h sticker that its anchor code names (1..9 row by row from the top left;
// any other code the centre).
Vec2T<double> anchorPoint(int32_t code, double w, double h) {
    // Code 5 needs no case of its own: the default already gives the centre.
    switch (code) {
        case 1:
            return {0, 0};
        case 2:
            return {w / 2, 0};
        case 3:
            return {w, 0};
        case 4:
            return {0, h / 2};
        case 6:
            return {w, h / 2};
        case 7:
            return {0, h};
        case 8:
            return {w / 2, h};
        case 9:
            return {w, h};
        default:
            return {w / 2, h / 2};
    }
}

// Without a painter of the caller's, replaced texts are drawn by the engine into a new file of
// the private temporary folder.
std::pair<std::string, bool> engineTextPaint(const std::string&) {
    return {PrivateTempFile::Create("sticker-text-", ".png"), false};
}

}  // namespace

StickerManager::StickerManager(RenderManager* context, OverlayTemplateBuilder builder)
    : mContext(context), mBuilder(std::move(builder)) {}

StickerManager::~StickerManager() {
    // The tree is being taken down on the drawing thread: nothing else draws or changes it.
    freeAll();
}

// Takes no lock: the callers hold the draw lock. The pointer is good until the sticker's entry is
// erased, so it must not be kept past that lock.
StickerManager::Sticker* StickerManager::find(const std::string& id) {
    auto found = mStickers.find(id);
    return found != mStickers.end() ? &found->second : nullptr;
}

const StickerManager::Sticker* StickerManager::find(const std::string& id) const {
    auto found = mStickers.find(id);
    return found != mStickers.end() ? &found->second : nullptr;
}

// The four ways of adding differ only in the Placing they pass; the index or the neighbour that a
// way does not use goes in as 0 or an empty string.
std::string StickerManager::add(const std::shared_ptr<Config>& config, int64_t startFrame,
                                bool atFront) {
    return place(config, startFrame, atFront ? Placing::Front : Placing::Back, 0, std::string());
}

std::string StickerManager::insertAt(const std::shared_ptr<Config>& config, int64_t startFrame,
                                     uint64_t index) {
    return place(config, startFrame, Placing::Index, index, std::string());
}

std::string StickerManager::insertAbove(const std::shared_ptr<Config>& config, int64_t startFrame,
                                        const std::string& other) {
    return place(config, startFrame, Placing::Above, 0, other);
}

std::string StickerManager::insertBelow(const std::shared_ptr<Config>& config, int64_t startFrame,
                                        const std::string& other) {
    return place(config, startFrame, Placing::Below, 0, other);
}

// Builds the sticker, or takes up the one already there under the same template id, then starts
// its timing afresh and puts its layer where asked. A template is thus in the tree at most once:
// adding it again moves it and returns the same id. An empty string means that nothing was placed.
std::string StickerManager::place(const std::shared_ptr<Config>& config, int64_t startFrame,
                                  Placing how, uint64_t index, const std::string& other) {
    if (!config || (config->templateType() & TemplateTypeSticker) == 0) {
        ZELogError("StickerManager: not a sticker template");
        return std::string();
    }
    DrawLockHold hold(mContext);
    const std::string id = OverlayTemplateId(*config);
    // The neighbour is looked up before anything is built, so an unknown id leaves the tree as it
    // was.
    RenderLayer* reference = nullptr;
    if (how == Placing::Above || how == Placing::Below) {
        const Sticker* next = find(other);
        if (next == nullptr) {
            ZELogError("StickerManager: no sticker %s to place %s by", other.c_str(), id.c_str());
            return std::string();
        }
        reference = next->layer;
    }
    Sticker* sticker = find(id);
    const bool loaded = sticker == nullptr;
    if (sticker != nullptr) {
        // Asked again before a queued removal was carried out: the sticker stays.
        std::lock_guard<std::mutex> lock(mMutex);
        mRemovalQueue.erase(std::remove(mRemovalQueue.begin(), mRemovalQueue.end(), id),
                            mRemovalQueue.end());
    } else {
        // The template is measured before it is built, and the tree again further down, once the
        // new layer is in it.
        if (!OverlayLimits::templateFits(*config, "sticker")) return std::string();
        sticker = loadStickerTemplate(config, id);
        if (sticker == nullptr) {
            ZELogError("StickerManager: the sticker template %s could not be built", id.c_str());
            return std::string();
        }
    }
    // This runs for a sticker that was already there too, so its start, position, scale and
    // rotation go back to the description and its layer is disabled.
    createStickerMainLayer(*sticker, startFrame);
    RenderAVLayer* layer = sticker->layer;
    switch (how) {
        case Placing::Front:
        case Placing::Back:
            mContext->addLayer(layer, how == Placing::Front, GroupSticker);
            break;
        case Placing::Index:
            // A layer that is already placed is taken out first, so the index counts the other
            // layers.
            mContext->removeLayer(layer);
            mContext->insertLayerAt(layer, index, GroupSticker);
            break;
        case Placing::Above:
            // A sticker asked to go above or below itself keeps its place.
            if (reference != layer) mContext->insertLayerAbove(layer, reference);
            break;
        case Placing::Below:
            if (reference != layer) mContext->insertLayerBelow(layer, reference);
            break;
    }
    // Only a sticker built by this call is taken down again when the tree has grown too large; one
    // that was there before stays.
    if (loaded && !OverlayLimits::treeFits(*mContext, "sticker")) {
        freeSticker(*sticker);
        mStickers.erase(id);
        return std::string();
    }
    layer->contentLoaded();
    return id;
}

// Builds the template's compositions and sources and stores the finished sticker under its id.
// Everything made is written into the local sticker before the first failure is handled, so
// freeSticker can undo a half-built one. The layer it creates is not in the layer order yet; place
// adds it.
StickerManager::Sticker* StickerManager::loadStickerTemplate(const std::shared_ptr<Config>& config,
                                                             const std::string& id) {
    if (!config->isValid() || id.empty() || !mBuilder) return nullptr;
    StickerMainComp* main = nullptr;
    // The builder calls this to make the main composition, which has to be a StickerMainComp for
    // the sticker's clock to apply. The pointer is caught in main, since the builder's result is
    // only read for names and source ids.
    OverlayMainCompFactory factory = [this, &main](RenderManager* manager,
                                                   const std::string& name) -> RenderComp* {
        auto* comp = new StickerMainComp(this, manager, name);
        if (manager->comp(name) != comp) {
            // A composition of that name is in the tree already: this one would be unowned.
            delete comp;
            return nullptr;
        }
        main = comp;
        return comp;
    };
    OverlayTemplate built;
    mBuilder(config.get(), factory, built);
    Sticker sticker;
    sticker.config = config;
    for (const auto& entry : built.comps) sticker.compNames.push_back(entry.first);
    // The main composition is added when the builder did not list it; otherwise freeSticker would
    // leave it in the tree.
    if (main != nullptr && std::find(sticker.compNames.begin(), sticker.compNames.end(),
                                     main->name()) == sticker.compNames.end()) {
        sticker.compNames.push_back(main->name());
    }
    const std::string source =
        main != nullptr ? mContext->createCompSource(main, Unique::GenerateID(), std::string())
                        : std::string();
    // The main composition's source goes first in the list, and freeSticker removes the sources in
    // list order.
    if (!source.empty()) sticker.sourceIds.push_back(source);
    sticker.sourceIds.insert(sticker.sourceIds.end(), built.sourceIds.begin(),
                             built.sourceIds.end());
    // Without a source for the main composition there is nothing for the layer to show. The
    // sticker has no layer at this point, which freeSticker allows for.
    if (source.empty()) {
        freeSticker(sticker);
        return nullptr;
    }
    for (const std::string& name : sticker.compNames) {
        if (RenderComp* comp = mContext->comp(name)) comp->contentLoaded();
    }
    sticker.main = main;
    sticker.layer = new RenderAVLayer(mContext);
    sticker.layer->setLayerId("ze_sticker_" + Unique::getUniqueCounter());
    sticker.layer->setSourceID(source, true);
    // The loop count is copied into the clock because the clock's copy changes as the sticker
    // plays; restart fills it again from the description.
    sticker.clock.remaining = descriptionOf(*config).loopNum;
    // Notes which layers show each replaceable asset, keyed by the asset's position in the
    // template's list, the index the replace calls take. An asset that has no source or no user
    // still gets an entry, an empty one, and replaceMedia refuses it.
    const std::vector<TemplateAsset> assets = config->replaceableAssets();
    for (size_t i = 0; i < assets.size(); ++i) {
        std::vector<RenderAVLayer*>& users = sticker.assetLayers[static_cast<int>(i)];
        if (AVSource* media = mContext->source(assets[i].key)) {
            for (RenderAVLayer* user : media->passesUseThisSource()) users.push_back(user);
        }
    }
    return &mStickers.emplace(id, std::move(sticker)).first->second;
}

// Sets the sticker's timing and its default transform. The layer runs from the start frame to the
// end of the host: with a host of 300 frames and a start at 30 it lasts 270.
void StickerManager::createStickerMainLayer(Sticker& sticker, int64_t startFrame) {
    sticker.clock.startFrame = startFrame;
    sticker.clock.lastFrame = -1;
    RenderAVLayer* layer = sticker.layer;
    const double rate = mContext->frameRate();
    layer->setLayerStartTime(TimeUnit(startFrame, rate));
    layer->setLayerInPoint(TimeUnit(startFrame, rate));
    layer->setLayerDuration(
        TimeUnit(static_cast<int64_t>(mContext->durationFrame()) - startFrame, rate));
    layer->setRotation(Vec3T<float>(0, 0, 0));
    layer->setScale(Vec3T<float>(1, 1, 1));
    placeByDescription(sticker);
    // The sticker stays hidden until setEnable shows it, which leaves the caller time to move it
    // or replace its media first.
    layer->setEnabled(false);
}

// Puts the sticker so that the point its anchor code names lies on the described position. On a
// 720 x 1280 host, 50 and 50 percent give (360, 640); a 200 x 100 sticker with code 1 then has its
// centre at (460, 690) and its top left corner at (360, 640). With code 9 the centre is (260, 590)
// and the bottom right corner lies there.
void StickerManager::placeByDescription(Sticker& sticker) {
    const StickerData& data = descriptionOf(*sticker.config);
    // Percent positions are converted from the authored values each time, never stored.
    double x = data.position.x;
    double y = data.position.y;
    if (!data.absolute) {
        x = mContext->width(false) / 100.0 * x;
        y = mContext->height(false) / 100.0 * y;
    }
    const double w = sticker.config->mainCompWidth();
    const double h = sticker.config->mainCompHeight();
    const Vec2T<double> a = anchorPoint(data.anchor, w, h);
    // The layer's own anchor is the centre whatever the code says, so scale and rotation work
    // about the middle; the code only shifts the position.
    sticker.layer->setAnchor(
        Vec3T<float>(static_cast<float>(w / 2), static_cast<float>(h / 2), 0.0f));
    sticker.layer->setPosition(Vec3T<float>(static_cast<float>(x + w / 2 - a.x),
                                            static_cast<float>(y + h / 2 - a.y), 0.0f));
}

// Takes mMutex itself, so a caller must not hold it. An id is queued once, however often the
// sticker expires or is removed before the queue is carried out.
void StickerManager::queueRemoval(const std::string& id) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (std::find(mRemovalQueue.begin(), mRemovalQueue.end(), id) == mRemovalQueue.end())
        mRemovalQueue.push_back(id);
}

void StickerManager::remove(const std::string& id) {
    DrawLockHold hold(mContext);
    Sticker* sticker = find(id);
    if (sticker == nullptr) return;
    // Disabling hides the sticker at once; its layer, sources and compositions live on until
    // clearRemovedSticker runs. Until then, adding the template again takes the id off the queue.
    sticker->layer->setEnabled(false);
    queueRemoval(id);
}

void StickerManager::removeAll() {
    DrawLockHold hold(mContext);
    for (auto& entry : mStickers) {
        entry.second.layer->setEnabled(false);
        queueRemoval(entry.first);
    }
}

void StickerManager::swap(const std::string& id, const std::string& other) {
    DrawLockHold hold(mContext);
    Sticker* a = find(id);
    Sticker* b = find(other);
    if (a != nullptr && b != nullptr && a != b) mContext->swapLayer(b->layer, a->layer);
}

RenderAVLayer* StickerManager::layer(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->layer : nullptr;
}

void StickerManager::setEnable(const std::string& id, bool enable) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) sticker->layer->setEnabled(enable);
}

void StickerManager::setTranslate(const std::string& id, float x, float y) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) sticker->layer->setPosition(Vec3T<float>(x, y, 0));
}

void StickerManager::setAnchor(const std::string& id, float x, float y) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) sticker->layer->setAnchor(Vec3T<float>(x, y, 0));
}

void StickerManager::setScale(const std::string& id, float x, float y) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) sticker->layer->setScale(Vec3T<float>(x, y, 1));
}

void StickerManager::setRotation(const std::string& id, float degrees) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) sticker->layer->setRotation(Vec3T<float>(0, 0, degrees));
}

// The four transform getters answer for an unknown id with the values of an unmoved layer: zeros
// here, and 1 on each axis for the scale.
Vec3T<float> StickerManager::position(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->layer->position() : Vec3T<float>(0, 0, 0);
}

Vec3T<float> StickerManager::anchor(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->layer->anchor() : Vec3T<float>(0, 0, 0);
}

Vec3T<float> StickerManager::rotation(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->layer->rotation() : Vec3T<float>(0, 0, 0);
}

Vec3T<float> StickerManager::scale(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->layer->scale() : Vec3T<float>(1, 1, 1);
}

RectT<float> StickerManager::boundingBox(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->layer->getLayerBoundingBox(false) : RectT<float>();
}

// Goes back to the template's own placing and drops what the setters changed, except whether the
// layer is enabled. The anchor is reset too, by placeByDescription.
void StickerManager::resetTransform(const std::string& id) {
    DrawLockHold hold(mContext);
    Sticker* sticker = find(id);
    if (sticker == nullptr) return;
    sticker->layer->setRotation(Vec3T<float>(0, 0, 0));
    sticker->layer->setScale(Vec3T<float>(1, 1, 1));
    placeByDescription(*sticker);
}

void StickerManager::moveToCenter(const std::string& id) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) {
        // The position is where the layer's anchor goes. The sticker is therefore centred as long
        // as its anchor is its middle, as placeByDescription sets it; after setAnchor, that other
        // point lands in the centre of the host.
        sticker->layer->setPosition(Vec3T<float>(0.5f * static_cast<float>(mContext->width(false)),
                                                 0.5f * static_cast<float>(mContext->height(false)),
                                                 0.0f));
    }
}

// Lifts a pause and gives back the full number of loops. The start frame is left alone, so the
// sticker keeps its place on the host's timeline.
void StickerManager::restart(const std::string& id) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) {
        sticker->clock.paused = false;
        sticker->clock.remaining = descriptionOf(*sticker->config).loopNum;
    }
}

void StickerManager::pause(const std::string& id) {
    DrawLockHold hold(mContext);
    // Only the clock is marked: the layer stays enabled, and the flag reaches StickerTimelineStep
    // with the clock at the next frame.
    if (Sticker* sticker = find(id)) sticker->clock.paused = true;
}

void StickerManager::resume(const std::string& id) {
    DrawLockHold hold(mContext);
    if (Sticker* sticker = find(id)) sticker->clock.paused = false;
}

bool StickerManager::paused(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr && sticker->clock.paused;
}

bool StickerManager::replaceSource(const std::string& id, const std::string& path, int index,
                                   bool continuous) {
    return replaceMedia(id, path, index, continuous, true);
}

// The file is shown directly, without a cropping composition between it and the layers, so this
// call gives the asset no crop layer and no running on across loops.
bool StickerManager::replaceSourceWithNoCrop(const std::string& id, const std::string& path,
                                             int index) {
    return replaceMedia(id, path, index, false, false);
}

// Makes a source for the file, wraps it in a cropping composition if asked, and points each layer
// that showed the asset to the result. The layers are switched only after the new source has
// proved valid, so a failed call removes what it made and the sticker goes on showing the old
// media.
bool StickerManager::replaceMedia(const std::string& id, const std::string& path, int index,
                                  bool continuous, bool crop) {
    DrawLockHold hold(mContext);
    Sticker* sticker = find(id);
    if (sticker == nullptr) return false;
    auto users = sticker->assetLayers.find(index);
    if (users == sticker->assetLayers.end() || users->second.empty()) return false;
    // The layers of one asset show the same source, so the first one's gives the size to crop to
    // and the key to unload later.
    AVSource* old = users->second.front()->layerSource();
    if (old == nullptr) return false;
    const std::string fileId =
        mContext->createAVFileSource(path, Unique::GenerateID(), 0.0, std::string(), true);
    AVSource* file = fileId.empty() ? nullptr : mContext->source(fileId);
    if (file == nullptr || !file->isValid()) {
        if (!fileId.empty()) mContext->removeSource(fileId, true);
        ZELogError("StickerManager: %s cannot be shown in sticker %s", path.c_str(), id.c_str());
        return false;
    }
    std::string shownId = fileId;
    if (crop) {
        // The composition has the size of the media it replaces, so the layers that show it keep
        // their transforms.
        RenderComp* cropComp =
            ReplaceSourceManager2::createCompToCrop(mContext, old->width(false), old->height(false),
                                                    file, ReplaceSourceManager2::kMediaAdaptCover);
        const std::string compSource =
            cropComp != nullptr ? mContext->createCompSource(cropComp, Unique::GenerateID(), "")
                                : std::string();
        AVSource* shown = compSource.empty() ? nullptr : mContext->source(compSource);
        if (shown == nullptr || !shown->isValid()) {
            // Undone from the outside in: the source that shows the composition, the composition,
            // then the file's source it uses.
            if (!compSource.empty()) mContext->removeSource(compSource, true);
            if (cropComp != nullptr) mContext->removeComp(cropComp->name(), true);
            mContext->removeSource(fileId, true);
            ZELogError("StickerManager: %s cannot be shown in sticker %s", path.c_str(),
                       id.c_str());
            return false;
        }
        ZeReplaceableAssetInfo extra = shown->sourceExtraAttribute();
        extra.loop = 1;
        shown->setSourceExtraAttribute(extra);
        // From here on the sticker owns the new sources and the composition, and freeSticker
        // removes them with the rest.
        sticker->sourceIds.push_back(fileId);
        sticker->sourceIds.push_back(compSource);
        sticker->compNames.push_back(cropComp->name());
        // The crop composition's first layer is the one the crop-layer calls move. Null is stored
        // when there is none or it is of another type, and those calls treat it like a missing
        // entry.
        const std::vector<RenderLayer*> inside = cropComp->layers();
        sticker->cropLayers[index] =
            inside.empty() ? nullptr : dynamic_cast<RenderAVLayer*>(inside.front());
        const AVFileType type = file->fileType();
        // Only moving media can run on from one loop to the next. Anything else drops the entry of
        // an earlier replacement, or setStickerCurrentTime would go on shifting that source's
        // time.
        if (continuous && (type == kAVFileTypeVideo || type == kAVFileTypeGif)) {
            sticker->continuousSources[index] = compSource;
            sticker->clock.cycle = 0;
        } else {
            sticker->continuousSources.erase(index);
        }
        shownId = compSource;
    } else {
        sticker->sourceIds.push_back(fileId);
    }
    for (RenderAVLayer* user : users->second) {
        user->setSourceID(shownId, true);
        if (RenderComp* parent = user->parentComp()) parent->markContentDirty(true);
    }
    sticker->replacedPaths[index] = path;
    // The old source is not unloaded here; its key waits for the next clearRemovedSticker.
    mOldSources.push_back(old->key());
    return true;
}

RenderAVLayer* StickerManager::getCropLayer(const std::string& id, int index) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    if (sticker == nullptr) return nullptr;
    auto found = sticker->cropLayers.find(index);
    return found != sticker->cropLayers.end() ? found->second : nullptr;
}

// Runs the callback on the crop layer with the draw lock held, so no frame is drawn halfway
// through a change. False means that the callback did not run. With changes set, the layer's
// composition is marked dirty afterwards so that it is drawn anew.
bool StickerManager::withCropLayer(const std::string& id, int index,
                                   const std::function<void(RenderAVLayer&)>& use, bool changes) {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    if (sticker == nullptr) return false;
    auto found = sticker->cropLayers.find(index);
    if (found == sticker->cropLayers.end() || found->second == nullptr) return false;
    use(*found->second);
    if (changes) {
        if (RenderComp* parent = found->second->parentComp()) parent->markContentDirty(true);
    }
    return true;
}

// Gives the crop layer's own transform and its transform in the host. The second is put together
// from the inside out: the crop layer, the first layer that shows the asset, taken at time 0, and
// the sticker's layer.
bool StickerManager::getCropLayerTransform(const std::string& id, int index, Mat4T<float>& local,
                                           Mat4T<float>& world) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    if (sticker == nullptr || sticker->layer == nullptr) return false;
    auto crop = sticker->cropLayers.find(index);
    if (crop == sticker->cropLayers.end() || crop->second == nullptr) return false;
    local = crop->second->getAETransform(true);
    Mat4T<float> asset;
    auto users = sticker->assetLayers.find(index);
    if (users != sticker->assetLayers.end() && !users->second.empty()) {
        asset = users->second.front()->getWorldAETransformNoCollapse(
            TimeUnit(static_cast<int64_t>(0), 1.0), true);
    }
    world = sticker->layer->getAETransform(true) * asset * local;
    return true;
}

bool StickerManager::setCropLayerTransform(const std::string& id, int index,
                                           const Mat4T<float>& matrix) {
    return withCropLayer(
        id, index,
        [&matrix](RenderAVLayer& layer) {
            Vec3T<float> position;
            Vec3T<float> scale;
            QuaternionT<float> rotation;
            // The matrix is taken apart about the layer's present anchor, which stays as it is;
            // the position found is the one that gives the same matrix with that anchor.
            matrix.decompose(layer.anchor(), position, rotation, scale);
            Mat4T<float> turn;
            turn.setWithQuaternion(rotation);
            EulerT<float> angles;
            angles.setWithMat4(turn, EulerT<float>::ORDER_NONE);
            layer.setPosition(position);
            layer.setScale(scale);
            // Only the turn about z is kept, since the layer lies flat. The angle comes in radians
            // and the layer takes degrees: a quarter turn, about 1.571, becomes 90.
            layer.setRotation(Vec3T<float>(0.0f, 0.0f, angles.z * kRadiansToDegrees));
        },
        true);
}

std::map<int, std::string> StickerManager::getReplacedSourcePaths(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? sticker->replacedPaths : std::map<int, std::string>();
}

// Counts the assets the template lists, among them those no layer uses, so replaceSource can still
// refuse an index below this count.
unsigned StickerManager::getReplaceableAssetCount(const std::string& id) const {
    DrawLockHold hold(mContext);
    const Sticker* sticker = find(id);
    return sticker != nullptr ? static_cast<unsigned>(sticker->config->replaceableAssets().size())
                              : 0u;
}

std::string StickerManager::getStickerAtPoint(float x, float y) const {
    DrawLockHold hold(mContext);
    const std::pair<int32_t, int32_t> band = mContext->groupRange(GroupSticker);
    const std::vector<RenderLayer*> layers = mContext->layers();
    const Vec2T<float> point(x, y);
    // The range excludes its end, and the search goes down from the highest index: a group of {2,
    // 5} is tried as 4, 3, 2, and the first hit wins. An empty group runs no step.
    for (int32_t i = band.second - 1; i >= band.first; --i) {
        auto* layer = dynamic_cast<RenderAVLayer*>(layers[static_cast<size_t>(i)]);
        if (layer == nullptr || !layer->isPointInLayerTightBoundingBox(point, false)) continue;
        // A layer of the group that belongs to no sticker is passed over and the search goes on
        // below it.
        for (const auto& entry : mStickers) {
            if (entry.second.layer == layer) return entry.first;
        }
    }
    return std::string();
}

// Takes only mMutex, so the caller does not wait for a frame being drawn. A second JSON for the
// same sticker replaces one still waiting, and one whose sticker is not there when the queue is
// carried out is dropped.
void StickerManager::setReplaceJson(const std::string& id, const std::string& json) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReplaceQueue[id] = json;
}

void StickerManager::setTextPaintFun(TextPaintFunction function) {
    // The draw lock is enough for the painter, as applyReplacements reads it under the same lock.
    // An empty function brings the engine's own painter back.
    DrawLockHold hold(mContext);
    mTextPaint = std::move(function);
}

// Finds the sticker by its main composition, moves its clock on to the host frame and sets the
// frame that comes out. False means that no sticker has this composition.
bool StickerManager::setStickerCurrentTime(RenderComp* comp, const TimeUnit& time) {
    // The stickers change only under the draw lock, which the frame being drawn holds.
    for (auto& entry : mStickers) {
        Sticker& sticker = entry.second;
        if (sticker.main != comp) continue;
        const StickerTick tick = StickerTimelineStep(descriptionOf(*sticker.config), sticker.clock,
                                                     time.frame(false), comp->durationFrame());
        // Hidden now but freed later: the sticker cannot go while its own composition is being
        // timed and this loop walks the map.
        if (tick.expired) {
            sticker.layer->setEnabled(false);
            queueRemoval(entry.first);
        }
        if (tick.cycleChanged) {
            // Replaced videos that run on are asked for the time of the periods gone by.
            const double rate = sticker.config->frameRate();
            // The offset is the length of the loops gone by, pauses between them included. With 50
            // frames, an interval of 10 and 25 frames a second, cycle 2 gives 60 * 2 / 25 = 4.8
            // seconds.
            const double period = static_cast<double>(comp->durationFrame() +
                                                      descriptionOf(*sticker.config).interval);
            for (const auto& source : sticker.continuousSources) {
                AVSource* media = mContext->source(source.second);
                if (media != nullptr && rate > 0)
                    media->setTimeOffset(period * static_cast<double>(sticker.clock.cycle) / rate);
            }
        }
        // The base class is named on purpose: a plain virtual call would reach StickerMainComp's
        // override, which calls this method again without end.
        if (tick.changed)
            comp->RenderComp::setCurrentCompTime(TimeUnit(tick.frame, comp->frameRate()));
        return true;
    }
    return false;
}

// Takes everything the sticker recorded out of the tree. It also serves a half-built sticker, and
// the cleared lists and null pointers make a second call do nothing. The entry in mStickers is
// left for the caller to erase.
void StickerManager::freeSticker(Sticker& sticker) {
    if (sticker.layer != nullptr) {
        mContext->removeLayer(sticker.layer);
        sticker.layer->removeSource();
        delete sticker.layer;
        sticker.layer = nullptr;
    }
    // The layers inside let go of their sources first, then the sources go (composition
    // sources among them, while the compositions they show exist), then the compositions.
    for (const std::string& name : sticker.compNames) {
        // Compositions are kept by name and looked up each time, so one that has already left the
        // tree is skipped.
        if (RenderComp* comp = mContext->comp(name)) comp->clearLayerSource();
    }
    for (const std::string& id : sticker.sourceIds) mContext->removeSource(id, true);
    for (const std::string& name : sticker.compNames) mContext->removeComp(name, true);
    sticker.compNames.clear();
    sticker.sourceIds.clear();
    sticker.main = nullptr;
}

void StickerManager::freeAll() {
    for (auto& entry : mStickers) freeSticker(entry.second);
    mStickers.clear();
    mOldSources.clear();
    std::lock_guard<std::mutex> lock(mMutex);
    mRemovalQueue.clear();
    mReplaceQueue.clear();
}

// Carries out the queued JSON; the caller holds the draw lock. The queue is swapped out under
// mMutex and worked through without it, so text painting does not block setReplaceJson, and JSON
// that arrives meanwhile waits for the next call.
void StickerManager::applyReplacements() {
    std::map<std::string, std::string> queued;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        queued.swap(mReplaceQueue);
    }
    if (queued.empty()) return;
    const ReplaceTextPainter painter =
        mTextPaint ? ReplaceTextPainter(mTextPaint) : ReplaceTextPainter(&engineTextPaint);
    for (const auto& entry : queued) {
        Sticker* sticker = find(entry.first);
        if (sticker == nullptr || sticker->main == nullptr) continue;
        ReplaceSourceManager2 replacer(sticker->main, sticker->sourceIds, sticker->config.get(),
                                       painter);
        replacer.replace(entry.second);
        // What the replacement made goes with the sticker.
        for (const std::string& id : replacer.getNewSources()) sticker->sourceIds.push_back(id);
        for (const std::string& name : replacer.getNewComps()) sticker->compNames.push_back(name);
    }
}

// Does the work the other calls put off. Removals come first, so no replacement is made for a
// sticker that is about to go, and no media is replaced in one. With all set, the stickers and
// both queues are simply emptied.
void StickerManager::clearRemovedSticker(bool all) {
    // The application's thread changes the stickers and the tree under the same lock.
    DrawLockHold hold(mContext);
    if (all) {
        freeAll();
        return;
    }
    std::deque<std::string> queued;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        queued.swap(mRemovalQueue);
    }
    for (const std::string& id : queued) {
        auto found = mStickers.find(id);
        if (found == mStickers.end()) continue;
        freeSticker(found->second);
        mStickers.erase(found);
    }
    // Looked up by key because a sticker freed just above may have taken its replaced source with
    // it.
    for (const std::string& id : mOldSources) {
        if (AVSource* old = mContext->source(id)) mContext->unloadSource(old);
    }
    mOldSources.clear();
    applyReplacements();
}

}  // namespace Tolvane::Core
