/*
 * Keeps face stickers on layers by reconciling records with the tree. Adding and removing only
 * edit the records under the mutex; update does the tree work, so a change shows only after its
 * next run. For each record it finds the target layers, puts on or takes off effects and collects
 * the keys of the sources behind those layers. The collected set then decides which sources keep a
 * landmark claim made in this manager's name.
 */
#include "Camera/FaceStickerManager.h"

#include <algorithm>
#include <utility>

#include "Camera/CameraTemplateManager.h"
#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Effects/Face/FaceSticker.h"
#include "Render/Foundation/Unique.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

template <typename T>
bool holds(const std::vector<T>& list, const T& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

FaceStickerManager::FaceStickerManager(RenderManager* context, CameraTemplateManager* camera)
    : mContext(context), mCamera(camera) {}

// The effects belong to their layers, which the tree deletes; the claims on landmark graphs go
// with the manager.
FaceStickerManager::~FaceStickerManager() {
    // Claims are remembered by source key, not by pointer, so a source that has left the tree is
    // simply not found. The context must still be alive here.
    for (const std::string& key : mDetecting) {
        if (AVSource* source = mContext->source(key)) source->releaseFaceLandmarks(this);
    }
}

std::string FaceStickerManager::add(const std::string& uiKey, const std::string& json,
                                    const std::string& folder) {
    // Parsed here only to reject and check the description. The record keeps the text, and
    // makeEffect parses it again for each effect.
    JsonDocument doc;
    if (!JsonReader::ParseObject(json, doc)) {
        ZELogError("face sticker: the description is not a JSON object");
        return std::string();
    }
    // Added all the same (the application may mean it so), but what keeps it from showing is
    // said once, here.
    const std::string problem = FaceSticker::descriptionProblem(doc);
    if (!problem.empty()) ZELogWarn("face sticker: %s; it does not show", problem.c_str());
    Record record;
    record.uiKey = uiKey;
    record.json = json;
    // A non-empty folder always ends in a slash: "a/b" becomes "a/b/", while an empty one stays
    // empty.
    record.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string id = Unique::GenerateID();
    std::lock_guard<std::mutex> lock(mMutex);
    mRecords.emplace(id, std::move(record));
    return id;
}

bool FaceStickerManager::remove(const std::string& id) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mRecords.find(id);
    // A second remove of the same id returns false, even while the record still waits for update
    // to erase it.
    if (found == mRecords.end() || found->second.removed) return false;
    // Only a mark, since taking effects off layers needs the draw lock. The record must survive
    // until update, because it holds the placements to undo.
    found->second.removed = true;
    return true;
}

size_t FaceStickerManager::count() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<size_t>(std::count_if(
        mRecords.begin(), mRecords.end(), [](const auto& entry) { return !entry.second.removed; }));
}

void FaceStickerManager::update() {
    // The draw lock comes before the mutex. Taking them the other way round could deadlock with a
    // thread that holds the draw lock and waits for the mutex.
    DrawLockHold hold(mContext);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mRecords.empty() && mDetecting.empty()) return;
    const std::vector<RenderAVLayer*> cameraLayers = mCamera->cameraLayers();
    std::set<std::string> wanted;
    for (auto it = mRecords.begin(); it != mRecords.end();) {
        Record& record = it->second;
        const std::vector<RenderAVLayer*> targets = targetsOf(record, cameraLayers);
        apply(record, targets);
        // Checked once per record, and not before it has a layer to show on, so the warning is not
        // repeated at each update.
        if (!record.looked && !targets.empty()) {
            // Faces come from the landmark library: without one the sticker never shows.
            record.looked = true;
            if (faceLandmarkFunctions().createGraph == nullptr)
                ZELogWarn(
                    "face sticker: no face-landmark library is loaded, so no face is found and "
                    "the sticker does not show");
        }
        // Erased only after apply has taken its effects off. Skipping the loop below keeps its
        // sources out of the wanted set, so their claims lapse unless another record wants them.
        if (record.removed) {
            it = mRecords.erase(it);
            continue;
        }
        for (RenderAVLayer* layer : targets) {
            if (AVSource* source = layer->layerSource()) wanted.insert(source->key());
        }
        ++it;
    }
    updateDetection(std::move(wanted));
}

// An empty key stands for the camera layers. Any other key gives one layer, or none when nothing
// is found or the layer is of another kind; the sticker then waits for a later update.
std::vector<RenderAVLayer*> FaceStickerManager::targetsOf(
    const Record& record, const std::vector<RenderAVLayer*>& cameraLayers) const {
    if (record.uiKey.empty()) return cameraLayers;
    std::vector<RenderAVLayer*> targets;
    if (auto* layer = dynamic_cast<RenderAVLayer*>(mContext->getLayerByUIKey(record.uiKey)))
        targets.push_back(layer);
    return targets;
}

// Brings the placements in line with the targets: stale ones are dropped first, then missing ones
// made. With placements on A and B and targets B and C, A's entry is forgotten without touching A,
// B keeps its effect and C gets a new one. A removed record loses all its placements and gets no
// new ones.
void FaceStickerManager::apply(Record& record, const std::vector<RenderAVLayer*>& targets) {
    // remove_if asks once per placement, so an effect is taken off its layer at most once.
    const auto dropped = [&record, &targets](const Placed& placed) {
        // Only a layer that is still a target is known to exist; its effect may have been
        // cleared by the camera-template manager meanwhile.
        if (!holds(targets, placed.layer)) return true;
        // Runs after the target test because it dereferences the layer. The effect pointer is only
        // compared here, so one already deleted does no harm; the cast gives both arguments the
        // same element type.
        if (!holds(placed.layer->effects(), static_cast<RenderEffect*>(placed.effect))) return true;
        if (record.removed) placed.layer->removeEffect(placed.effect, true);
        return record.removed;
    };
    record.placed.erase(std::remove_if(record.placed.begin(), record.placed.end(), dropped),
                        record.placed.end());
    if (record.removed) return;
    for (RenderAVLayer* layer : targets) {
        const bool placed = std::any_of(record.placed.begin(), record.placed.end(),
                                        [layer](const Placed& p) { return p.layer == layer; });
        if (placed) continue;
        // A failed attempt records no placement, so the next update tries this layer again.
        if (FaceSticker* effect = makeEffect(*layer, record))
            record.placed.push_back(Placed{layer, effect});
    }
}

FaceSticker* FaceStickerManager::makeEffect(RenderAVLayer& layer, const Record& record) const {
    JsonDocument doc;
    if (!JsonReader::ParseObject(record.json, doc)) return nullptr;
    auto* effect = new FaceSticker(&layer);
    effect->loadItems(doc, record.folder);
    // An accepted effect belongs to the layer from here on; a refused one is still ours to delete.
    if (!layer.addEffect(effect)) {
        delete effect;
        return nullptr;
    }
    return effect;
}

// Claims come before releases, and sources wanted both before and now are never released in
// between. With a and b held and b and c wanted, b and c are claimed, a is released, and the
// stored set becomes b and c.
void FaceStickerManager::updateDetection(std::set<std::string> wanted) {
    // A claim held already changes nothing; a source put in under a wanted key gets one.
    for (const std::string& key : wanted) {
        if (AVSource* source = mContext->source(key))
            source->claimFaceLandmarks(this, CameraTemplateManager::kLandmarkGraphFlag,
                                       CameraTemplateManager::kLandmarkGraphMode);
    }
    for (const std::string& key : mDetecting) {
        if (wanted.count(key) != 0) continue;
        if (AVSource* source = mContext->source(key)) source->releaseFaceLandmarks(this);
    }
    mDetecting.swap(wanted);
}

}  // namespace Tolvane::Core
