// A render manager bound to a template: constructing one builds the tree that the Config
// describes, and it keeps which source shows each replaceable asset and binds the tree's output
// around reading a frame back. Built, drawn and destroyed on the thread that owns its GL context.
//
// It owns the three managers of the camera mode, which splice templates of their own into the
// main composition: the filter manager, the sticker manager and the camera-template manager,
// made in that order (after the render manager is set up, before the template is loaded), each
// given the builder of overlay templates (OverlayTemplateConstructor). Every draw starts with
// their housekeeping, in the same order, on the drawing thread: clearRemovedFilter(false),
// clearRemovedSticker(false), checkTemplateChange(); each manager takes the draw lock itself for
// its changes of the tree. The destructor deletes them in the same order, before the render
// manager's teardown. A fourth, the face-sticker manager, puts the application's face stickers on
// layers (the camera's among them): it is made last, updated after the camera-template check and
// deleted first.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicConstructResult.h"

namespace Tolvane::Core {

class AVSource;
class CameraTemplateManager;
class Config;
class DynamicComp;
class DynamicSegmentComp;
class DynamicSourceComp;
class FaceStickerManager;
class FilterManager;
class RenderAVLayer;
class StickerManager;

class RenderContext : public RenderManager {
public:
    // With a GL context: the decode cache (when the settings switch it on) is made, the template
    // loaded and the cache started. A failed load leaves the tree invalid with duration 0.
    RenderContext(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                  int outputFramebuffer);
    // The same without a GL context and without a decode cache.
    RenderContext(Config* config, bool flip, unsigned int outputTexture, int outputFramebuffer);
    ~RenderContext() override;

    // Builds the tree from the Config: true for a blank canvas (nothing to build) and a normal
    // ZE2, ZE1 or Bodymovin template that was built (a dynamic one laid out over the user's
    // files); false for a missing or invalid Config, for a dynamic layout that fails and for a
    // tree whose frames would draw more than WorkLimits::kMaxLayerInstances layers, with a log
    // line.
    bool loadTemplate();
    // Why the last loadTemplate refused the template (a data file past its bound, a tree too
    // heavy to draw); empty when it was built or failed for another reason.
    const std::string& refusal() const { return mRefusal; }

    using RenderManager::draw;
    // The camera-mode managers' housekeeping, then the frame.
    void draw() override;

    // The managers of the camera mode; never null.
    FilterManager* filterManager() const { return mFilterManager.get(); }
    StickerManager* stickerManager() const { return mStickerManager.get(); }
    CameraTemplateManager* cameraTemplateManager() const { return mCameraTemplateManager.get(); }
    FaceStickerManager* faceStickerManager() const { return mFaceStickerManager.get(); }

    // Bind and unbind the tree's output destination (the custom output when one was given at
    // construction, else the main composition's own) around presenting or reading a frame.
    void beginReadContent();
    void endReadContent();

    // Makes the sources of a ZE1 template's assets in the manager, in key order, through the
    // shared asset step; the ids made. Empty for a Config not read by the ZE1 reader.
    static std::vector<std::string> loadTemplateAsset(RenderManager* manager, Config* config);

    // Applies the Config's replacement description: the dynamic form through its own pass, every
    // other template as the render manager does.
    std::vector<ReplaceOutcome> handleConfigReplaceJson(const ReplaceTextPainter& painter);

    // Replaceable-asset key to the source registered under it (null when none).
    const std::map<std::string, AVSource*>& getReplaceSourceMap() const { return mReplaceSources; }

    // --- Dynamic templates ---
    // Lays the dynamic template's parts out for the user files: the entrance, copies of the
    // segments taken cyclically until every file has a place, the exit, then the background
    // and foreground tiled over the result, whose length becomes the main composition's. The
    // layout is the one the template's reader computes (DynamicFileDistribution). False, with
    // nothing placed, for a template that is not dynamic, without segments or without files,
    // for more files than WorkLimits::kMaxRecords or a layout whose frames would draw more than
    // WorkLimits::kMaxLayerInstances layers (the files and the placed parts checked before
    // anything is laid out, the background and foreground as they are tiled over the result);
    // false after the entrance when no segment takes a file.
    bool constructDynamicCompWithFiles(const std::vector<ZeReplaceableAssetInfo>& files);
    // Places a copy of the segment at the frame cursor (at the main composition's rate), giving
    // it the files; the cursor moves past the copy. The new layer of the main composition, or
    // null when no copy could be made.
    RenderAVLayer* addNewSegmentLayer(int64_t& cursor, DynamicSegmentComp* segment,
                                      const std::vector<ZeReplaceableAssetInfo>& files,
                                      std::vector<RenderAVLayer*>* outLayers);
    // The first template segment with exactly n replaceable sources; null when none.
    DynamicSegmentComp* getRandomSegmentSupportNumOfSource(uint64_t n) const;
    // The record at the index (a DynamicConstructResult), or null past the end.
    void* dynamicConstructResult(unsigned long index) override;
    const std::vector<DynamicConstructResult>& dynamicConstructResults() const {
        return mConstructResults;
    }

    DynamicSegmentComp* entranceComp() const { return mEntranceComp; }
    DynamicSegmentComp* exitComp() const { return mExitComp; }
    RenderComp* foregroundComp() const { return mForegroundComp; }
    RenderComp* backgroundComp() const { return mBackgroundComp; }
    const std::vector<DynamicSegmentComp*>& segmentComps() const { return mSegmentComps; }
    const std::vector<DynamicSegmentComp*>& placedSegments() const { return mPlacedSegments; }
    // The template's source composition of that name; null when none.
    RenderComp* dynamicSourceComp(const std::string& name) const;
    // Sets the template's parts (the constructor does it when it builds a dynamic template).
    void setDynamicParts(const std::vector<DynamicSourceComp*>& sources,
                         const std::vector<DynamicSegmentComp*>& segments,
                         DynamicSegmentComp* entrance, DynamicSegmentComp* exit,
                         RenderComp* foreground, RenderComp* background);

    // Lookups over the placed segments: the first showing the file, each once per source
    // composition showing it (appended), the source composition showing it, and the segment
    // whose run of user files holds the index.
    DynamicSegmentComp* segmentThatUsesFile(const std::string& path) const;
    void segmentsThatUsesFile(const std::string& path, std::vector<DynamicSegmentComp*>& out) const;
    DynamicSourceComp* sourceCompThatUsesFile(const std::string& path) const;
    DynamicSegmentComp* segmentThatUsesFileAt(int64_t index) const;

private:
    // Makes the three managers of the camera mode.
    void makeManagers();
    void loadOrInvalidate();
    // The tree the Config describes, without the bound on its size.
    bool buildTemplate();
    // A new layer of the main composition showing the composition from frame 0 for its length.
    RenderAVLayer* newCompLayer(RenderComp* comp);
    // Stacks a placed layer by its part's dynamic style.
    void stackPlacedLayer(RenderAVLayer* layer, int style);
    // Lays layers showing the composition back to back over the main composition's length,
    // when their layer instances fit into budget (which they then use up); false, with nothing
    // laid, when they do not.
    bool tile(RenderComp* comp, bool below, int64_t& budget);

    std::string mRefusal;
    std::unique_ptr<FilterManager> mFilterManager;
    std::unique_ptr<StickerManager> mStickerManager;
    std::unique_ptr<CameraTemplateManager> mCameraTemplateManager;
    std::unique_ptr<FaceStickerManager> mFaceStickerManager;
    std::map<std::string, AVSource*> mReplaceSources;
    DynamicSegmentComp* mEntranceComp = nullptr;
    DynamicSegmentComp* mExitComp = nullptr;
    RenderComp* mForegroundComp = nullptr;
    RenderComp* mBackgroundComp = nullptr;
    std::vector<DynamicSourceComp*> mDynamicSourceComps;
    std::vector<DynamicSegmentComp*> mSegmentComps;
    std::vector<DynamicSegmentComp*> mPlacedSegments;
    std::vector<DynamicConstructResult> mConstructResults;
};

}  // namespace Tolvane::Core
