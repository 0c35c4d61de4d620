// The source and composition registries of RenderManager, their copies and the factories.
#include "Render/Tree/Compositions/RenderManager.h"

#include <algorithm>

#include "Render/Foundation/Unique.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

// --- Sources ---

void RenderManager::noteMissingMedia(const std::string& name) {
    // Each name is recorded and reported once. It is stored before the listener runs, so a
    // listener that leads back here with the same name returns at once and does not recurse.
    if (std::find(mMissingMedia.begin(), mMissingMedia.end(), name) != mMissingMedia.end()) return;
    mMissingMedia.push_back(name);
    if (mMissingMediaListener) mMissingMediaListener(name);
}

void RenderManager::noteLostMedia(const std::string& name, const std::string& why) {
    // Makes the same check as noteMissingMedia, which does the recording, so that the warning too
    // appears only once per name. For a name that is already listed, the new reason is dropped.
    if (std::find(mMissingMedia.begin(), mMissingMedia.end(), name) != mMissingMedia.end()) return;
    ZELogWarn("%s %s: left out of the frames from here on", name.c_str(), why.c_str());
    noteMissingMedia(name);
}

void RenderManager::noteUndrawnItem(const std::string& kind) {
    // Kinds share mUndrawnItems with the single items of noteItemLeftOut, so a text noted by
    // either method silences the same text from the other.
    if (std::find(mUndrawnItems.begin(), mUndrawnItems.end(), kind) != mUndrawnItems.end()) return;
    mUndrawnItems.push_back(kind);
    ZELogWarn("%s are not drawn", kind.c_str());
    if (mUndrawnItemListener) mUndrawnItemListener(kind);
}

void RenderManager::noteItemLeftOut(const std::string& item) {
    // Works as noteUndrawnItem does but writes no warning; the listener is the only one told.
    if (std::find(mUndrawnItems.begin(), mUndrawnItems.end(), item) != mUndrawnItems.end()) return;
    mUndrawnItems.push_back(item);
    if (mUndrawnItemListener) mUndrawnItemListener(item);
}

void RenderManager::addSource(AVSource* source) {
    if (!mValid || source == nullptr) return;
    std::lock_guard<std::mutex> lock(mSourcesMutex);
    // emplace leaves an existing entry alone. The lookup after it runs only when the key is
    // present, so it cannot insert an empty entry. Registering the same object twice is silent; a
    // different object under a taken key gets a warning and stays out of the registry.
    if (!mSources.emplace(source->key(), source).second && mSources[source->key()] != source) {
        ZELogWarn("Source key %s is taken; the new source is not registered",
                  source->key().c_str());
    }
}

AVSource* RenderManager::source(const std::string& key) const {
    // The lock covers the map lookup, not the object: the returned pointer is good only until the
    // source is deleted. std::mutex is not recursive, so this must not be called with
    // mSourcesMutex already held.
    std::lock_guard<std::mutex> lock(mSourcesMutex);
    auto it = mSources.find(key);
    return it == mSources.end() ? nullptr : it->second;
}

// With destroy false the source only leaves the registry and stays alive for the caller, as
// replaceAVSource needs. An unknown key changes nothing.
void RenderManager::removeSource(const std::string& key, bool destroy) {
    if (!mValid || key.empty()) return;
    AVSource* removed = nullptr;
    {
        std::lock_guard<std::mutex> lock(mSourcesMutex);
        auto it = mSources.find(key);
        if (it == mSources.end()) return;
        removed = it->second;
        mSources.erase(it);
    }
    // Deleted outside the lock: a source's destructor may look into the registry.
    if (destroy) delete removed;
}

// Leaves the registry as it is: the source keeps its key and can still be found.
void RenderManager::unloadSource(AVSource* source) {
    if (source != nullptr) source->forceUnload(true, true);
}

// Puts newSource in the place of oldSource by swapping their keys, then deletes oldSource. With
// the old source under "a" and the new one under "b", newSource ends up registered under "a", and
// nothing is registered under "b". Whoever refers to "a" by key therefore finds the new source
// without being changed.
void RenderManager::replaceAVSource(AVSource* oldSource, AVSource* newSource) {
    // On an invalid tree the registry cannot change: deleting the old source would leave it
    // registered.
    if (!mValid || oldSource == nullptr || newSource == nullptr || oldSource == newSource) return;
    // Both keys are copied up front, since the setKey calls below change what key() returns.
    const std::string oldKey = oldSource->key();
    const std::string newKey = newSource->key();
    if (mSourceManager != nullptr) mSourceManager->deleteSource(newKey);
    // Both entries go before the keys change, because the map files a source under the key it had
    // when it was added. Neither object is destroyed here, as both are still needed.
    removeSource(oldKey, false);
    removeSource(newKey, false);
    newSource->setKey(oldKey);
    oldSource->setKey(newKey);
    // Must follow setKey, since addSource reads the key from the source, and must follow the
    // removal of oldKey, or the key would count as taken.
    addSource(newSource);
    if (mSourceManager != nullptr) {
        // The new source is known to the cache under the key it takes over.
        mSourceManager->addSource(newSource);
        mSourceManager->timeChanged();
    }
    // The users get the same key again, which source() now resolves to newSource. This comes
    // before the delete because the list of users is read from oldSource.
    for (RenderAVLayer* user : oldSource->passesUseThisSource()) user->setSourceID(oldKey, true);
    // By now oldSource carries newKey, which is no longer registered, so a removal by its own key
    // would not hit the new source.
    delete oldSource;
}

// Deletes the sources that nothing uses and, if asked, the compositions they show. Suppose s2
// shows a composition whose layer is the only user of s1: the first pass finds s1 in use and
// deletes s2 with its composition, and the second pass then finds s1 unused. Without the restart
// s1 would be left behind.
void RenderManager::clearUnusedSource(bool alsoCompositions) {
    bool restart = true;
    while (restart) {
        restart = false;
        // Keys of a snapshot: deleting a source changes the map.
        std::vector<std::string> keys;
        for (const auto& entry : mSources) keys.push_back(entry.first);
        for (const std::string& key : keys) {
            // Looked up afresh, since an earlier deletion in this pass may have removed the key
            // from the registry.
            AVSource* unused = source(key);
            if (unused == nullptr || !unused->noneUseThisSource()) continue;
            // With alsoCompositions false the shown composition is kept, so its layers go on using
            // their sources and no further pass is needed.
            RenderComp* shown = alsoCompositions ? unused->sourceComp() : nullptr;
            if (shown != nullptr) removeComp(shown->name(), true);
            removeSource(key, true);
            // The deleted composition's layers may have left further sources without users.
            if (shown != nullptr) {
                restart = true;
                break;
            }
        }
    }
}

// Returns the key of the copy, or an empty string when the tree is invalid or the key is unknown.
std::string RenderManager::duplicateSource(const std::string& key) {
    if (!mValid) return std::string();
    AVSource* model = source(key);
    if (model == nullptr) return std::string();
    // The copy registers itself under a fresh unique key.
    return (new AVSource(*model))->key();
}

// --- Compositions ---

void RenderManager::addComp(RenderComp* comp) {
    // The tree is itself a composition but is kept out of its own map, so comp() does not find it
    // through this map and ownsComp has to test for it separately.
    if (!mValid || comp == nullptr || comp == this) return;
    std::lock_guard<std::mutex> lock(mCompsMutex);
    // As in addSource, the first holder of a name keeps it, and adding the same object again is
    // silent.
    if (!mComps.emplace(comp->name(), comp).second && mComps[comp->name()] != comp) {
        ZELogWarn("Composition name %s is taken; the new composition is not registered",
                  comp->name().c_str());
    }
}

RenderComp* RenderManager::comp(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mCompsMutex);
    auto it = mComps.find(name);
    return it == mComps.end() ? nullptr : it->second;
}

// Compares addresses and does not read through the pointer, so it can be asked about a composition
// that may already be gone. It searches the values rather than looking up a name, which would need
// the object.
bool RenderManager::ownsComp(const RenderComp* comp) const {
    if (comp == nullptr) return false;
    if (comp == this) return true;
    std::lock_guard<std::mutex> lock(mCompsMutex);
    for (const auto& entry : mComps) {
        if (entry.second == comp) return true;
    }
    return false;
}

void RenderManager::removeComp(const std::string& name, bool destroy) {
    if (!mValid || name.empty()) return;
    RenderComp* removed = nullptr;
    {
        std::lock_guard<std::mutex> lock(mCompsMutex);
        auto it = mComps.find(name);
        if (it == mComps.end()) return;
        removed = it->second;
        mComps.erase(it);
    }
    // Deleted after the lock is released: a destructor that came back to comp() or removeComp()
    // would otherwise block on mCompsMutex for good.
    if (destroy) delete removed;
}

void RenderManager::getCompForUIKey(const std::string& uiKey,
                                    std::vector<RenderComp*>& comps) const {
    // An empty key matches nothing; without this test it would collect every composition that has
    // no UI key. Matches are appended to comps, and several compositions may share one key.
    if (uiKey.empty()) return;
    std::lock_guard<std::mutex> lock(mCompsMutex);
    for (const auto& entry : mComps) {
        if (entry.second->uiKey() == uiKey) comps.push_back(entry.second);
    }
}

namespace {

// A plain copy of the composition's own class: a part of a dynamic template stays one, so that
// a copied segment finds and fills its source compositions.
RenderComp* plainCopy(RenderComp& model) {
    auto* dynamic = dynamic_cast<DynamicComp*>(&model);
    if (dynamic == nullptr) return new RenderComp(model);
    // The element tag picks the branch and the cast confirms the class. Where the two disagree,
    // the break leads to the plain DynamicComp copy at the end.
    switch (dynamic->dynamicElement()) {
        case kDynamicElementSource:
            if (auto* source = dynamic_cast<DynamicSourceComp*>(dynamic))
                return new DynamicSourceComp(*source);
            break;
        case kDynamicElementSegment:
            if (auto* segment = dynamic_cast<DynamicSegmentComp*>(dynamic))
                return new DynamicSegmentComp(*segment);
            break;
        case kDynamicElementEntrance:
            if (auto* entrance = dynamic_cast<DynamicEntranceComp*>(dynamic))
                return new DynamicEntranceComp(*entrance);
            break;
        case kDynamicElementExit:
            if (auto* exit = dynamic_cast<DynamicExitComp*>(dynamic))
                return new DynamicExitComp(*exit);
            break;
        default:
            break;
    }
    return new DynamicComp(*dynamic);
}

}  // namespace

// The common path of the four duplicate methods. Without sourceIds the model is copied by its own
// class through plainCopy; with it, duplicateWithSources does the copying and gets the caller's
// map. Returns the name of the copy, or an empty string if none was made.
std::string RenderManager::copyComp(RenderComp* model,
                                    std::map<std::string, std::string>* sourceIds) {
    if (!mValid || model == nullptr) return std::string();
    // A composition that shows itself would be copied without end.
    if (!model->enterWalk(kWalkCopy)) return std::string();
    RenderComp* copy =
        sourceIds != nullptr ? model->duplicateWithSources(*sourceIds) : plainCopy(*model);
    // Pairs with enterWalk. A return added between the two would leave the model marked, and later
    // copies of it would be refused.
    model->leaveWalk(kWalkCopy);
    return copy->name();
}

std::string RenderManager::duplicateComp(const std::string& name) {
    // An unknown name gives a null model here, which copyComp answers with an empty string.
    return copyComp(comp(name), nullptr);
}

std::string RenderManager::duplicateComp(RenderComp* model) { return copyComp(model, nullptr); }

std::string RenderManager::duplicateCompWithReusedSource(
    const std::string& name, std::map<std::string, std::string>& sourceIds) {
    // The caller's own map is passed, not a copy, so entries written during one call are there for
    // the next.
    return copyComp(comp(name), &sourceIds);
}

std::string RenderManager::duplicateCompWithReusedSource(
    RenderComp* model, std::map<std::string, std::string>& sourceIds) {
    return copyComp(model, &sourceIds);
}

// --- Factories ---

bool RenderManager::canCreateSource(const std::string& id, const char* what) const {
    // Run by the factories before they construct anything, because addSource only warns about a
    // taken key and would leave the new object unregistered. An invalid tree is refused without a
    // log line.
    if (!mValid) return false;
    if (id.empty()) {
        ZELogWarn("No %s source made: its id is empty", what);
        return false;
    }
    if (source(id) != nullptr) {
        ZELogWarn("No %s source made: the id %s is taken", what, id.c_str());
        return false;
    }
    return true;
}

bool RenderManager::canCreateComp(const std::string& name) const {
    // Unlike canCreateSource this accepts an empty name, which is why the composition factories
    // return created->name() and not their argument.
    if (!mValid) return false;
    if (comp(name) != nullptr) {
        ZELogWarn("No composition made: the name %s is taken", name.c_str());
        return false;
    }
    return true;
}

std::string RenderManager::createAVFileSource(const std::string& path, const std::string& id,
                                              double frameRate, const std::string& assetJson,
                                              bool honourAssetSize) {
    if (!canCreateSource(id, "file")) return std::string();
    auto* created = new AVSource(id, this, path, frameRate);
    // The flag can only be switched off here: it stays on if it was on already and honourAssetSize
    // is true. It is settled before setConfigJson hands over the description.
    created->setSizeFromDescription(created->sizeFromDescription() && honourAssetSize);
    created->setConfigJson(assetJson);
    return id;
}

std::string RenderManager::createImageSequenceSource(const std::vector<std::string>& paths,
                                                     const std::string& id, double frameRate,
                                                     const std::string& assetJson) {
    // The input is tested before the id, so an empty list is reported as such even when the id is
    // taken as well.
    if (paths.empty()) {
        ZELogWarn("No image sequence made: it has no files");
        return std::string();
    }
    if (!canCreateSource(id, "image sequence")) return std::string();
    auto* created = new AVSource(id, this, paths, frameRate);
    created->setConfigJson(assetJson);
    return id;
}

std::string RenderManager::createTextureSource(const std::shared_ptr<GLTexture>& texture,
                                               ColorFormat format, int width, int height,
                                               const std::string& id) {
    if (!canCreateSource(id, "texture")) return std::string();
    // The pointer is not kept: the constructor gets the tree and the id, and callers reach the
    // source by that id.
    new AVSource(id, this, texture, format, width, height);
    return id;
}

std::string RenderManager::createSolidSource(const ColorT<float>& color, int width, int height,
                                             const std::string& id, const std::string& assetJson) {
    if (!canCreateSource(id, "solid")) return std::string();
    auto* created = new AVSource(id, this, color, width, height);
    created->setConfigJson(assetJson);
    return id;
}

std::string RenderManager::createCustomVideoProviderSource(
    const std::shared_ptr<BaseVideoSourceProvider>& provider, const std::string& id,
    double frameRate) {
    if (provider == nullptr) {
        ZELogWarn("No custom source made: it has no provider");
        return std::string();
    }
    if (!canCreateSource(id, "custom")) return std::string();
    new AVSource(id, this, provider, frameRate);
    return id;
}

std::string RenderManager::createTextSource(const std::shared_ptr<TextSourceProvider>& provider,
                                            const std::string& id, const std::string& assetJson) {
    if (provider == nullptr) {
        ZELogWarn("No text source made: it has no provider");
        return std::string();
    }
    if (!canCreateSource(id, "text")) return std::string();
    auto* created = new AVSource(id, this, provider);
    created->setConfigJson(assetJson);
    return id;
}

std::string RenderManager::createImageSourceFromMemory(const char* bytes, unsigned long length,
                                                       const std::string& id,
                                                       const std::string& assetJson) {
    if (!canCreateSource(id, "in-memory image")) return std::string();
    auto* created = new AVSource(id, this, bytes, length);
    created->setConfigJson(assetJson);
    return id;
}

std::string RenderManager::createCompSource(RenderComp* shown, const std::string& id,
                                            const std::string& assetJson) {
    if (shown == nullptr) {
        ZELogWarn("No composition source made: it has no composition");
        return std::string();
    }
    if (!canCreateSource(id, "composition")) return std::string();
    auto* created = new AVSource(id, this, shown);
    created->setConfigJson(assetJson);
    return id;
}

std::string RenderManager::createPreComp(int width, int height, unsigned long frames,
                                         double frameRate, const std::string& name) {
    if (!canCreateComp(name)) return std::string();
    auto* created = new RenderComp(this, width, height, frames, name);
    // The rate has to be set before the length, which is counted in frames: 60 frames last 2
    // seconds at 30 frames per second but 1 second at 60.
    created->setFrameRate(frameRate);
    // The length is that many frames at the composition's own rate.
    created->setCompDuration(frames, false);
    // Comes last, once size, rate and length are in place.
    created->contentLoaded();
    return created->name();
}

std::string RenderManager::createVideoSequenceSource(const VideoSequenceData& data,
                                                     const std::string& id,
                                                     VideoSequenceDelegate* delegate) {
    if (!canCreateSource(id, "video sequence")) return std::string();
    new AVSource(id, this, data, delegate);
    return id;
}

std::string RenderManager::createDynamicSourceComp(int width, int height, unsigned long frames,
                                                   uint32_t fillType, const std::string& name) {
    if (!canCreateComp(name)) return std::string();
    auto* created = new DynamicSourceComp(this, width, height, static_cast<int>(frames), name);
    created->setFillType(fillType);
    // Takes the tree's rate, as there is no rate parameter. The overload below converts its
    // duration with the same rate, so the two must stay in step.
    created->setFrameRate(frameRate());
    created->setCompDuration(frames, false);
    created->contentLoaded();
    return created->name();
}

std::string RenderManager::createDynamicSourceComp(int width, int height, const TimeUnit& duration,
                                                   uint32_t fillType, const std::string& name) {
    // A duration of 2 seconds in a tree at 30 frames per second becomes 60 frames. A negative
    // count is raised to 0 below, since casting it to unsigned long would give a huge length.
    const int64_t frames = duration.convertFrameByFps(frameRate());
    return createDynamicSourceComp(
        width, height, static_cast<unsigned long>(frames > 0 ? frames : 0), fillType, name);
}

}  // namespace Tolvane::Core
