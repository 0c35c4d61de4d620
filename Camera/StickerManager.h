// The sticker templates laid over a render context's main composition (its sticker band). Each
// sticker is a sticker template (type bit 0x80) built into the tree, its main composition (a
// StickerMainComp, whose clock follows the host through the sticker's looping rules,
// StickerTimeline.h) shown through a composition source on one layer of the sticker band. A
// sticker is known by its id, the name of its main composition (OverlayTemplateId.h); it is
// placed so that the anchor point its description names lands on its position.
//
// The render context makes one manager with the builder of overlay templates, calls
// clearRemovedSticker(false) at the start of every draw (after the filter manager, before the
// camera-template manager), on the drawing thread and outside the draw lock, and deletes it
// second of the three managers. Removals asked for by the application only disable a sticker
// and queue it; clearRemovedSticker frees what is queued and applies queued replacement
// descriptions (everything with true), taking the draw lock itself for its changes of the tree.
//
// Threads: every call but setStickerCurrentTime and clearRemovedSticker comes from the
// application's thread and takes the render manager's draw lock, so that nothing changes in
// the middle of a frame; the removal and replacement queues are guarded by the manager's mutex
// as well (taken after the draw lock), since an expiring sticker queues itself while a frame is
// drawn. The manager shares each sticker's description with its caller and keeps it until the
// sticker is freed, so that the caller may let go of it at any time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Camera/OverlayTemplateBuilder.h"
#include "Camera/StickerTimeline.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class RenderAVLayer;

class StickerManager {
public:
    // The JSON of one replaced text in, (image path, painted by the caller) out; when the caller
    // only names the file, the engine draws the text into it.
    using TextPaintFunction = std::function<std::pair<std::string, bool>(const std::string&)>;

    StickerManager(RenderManager* context, OverlayTemplateBuilder builder);
    virtual ~StickerManager();
    StickerManager(const StickerManager&) = delete;
    StickerManager& operator=(const StickerManager&) = delete;

    // Builds the sticker (disabled) starting at host frame startFrame and puts it at the bottom
    // (atFront) or the top of the sticker band. A sticker of the same id already held is placed
    // anew from its own description and moved (and taken off the removal queue); the
    // description passed is then not kept. The id, or "" (nothing placed) for a description that
    // is null, not of the sticker kind, not valid, past the table of limits (OverlayLimits: its
    // size, rate and length, or the layers a frame of the tree would draw with it) or cannot be
    // built.
    std::string add(const std::shared_ptr<Config>& config, int64_t startFrame, bool atFront);
    // The same at an index of the sticker band.
    std::string insertAt(const std::shared_ptr<Config>& config, int64_t startFrame, uint64_t index);
    // The same directly above or below another sticker; "" when there is no such sticker.
    std::string insertAbove(const std::shared_ptr<Config>& config, int64_t startFrame,
                            const std::string& other);
    std::string insertBelow(const std::shared_ptr<Config>& config, int64_t startFrame,
                            const std::string& other);
    // Disables the sticker and queues it for the next clearRemovedSticker.
    void remove(const std::string& id);
    void removeAll();
    void swap(const std::string& id, const std::string& other);
    // Null for an id of no sticker.
    RenderAVLayer* layer(const std::string& id) const;
    void setEnable(const std::string& id, bool enable);

    // --- Placement of the sticker's layer ---
    void setTranslate(const std::string& id, float x, float y);
    void setAnchor(const std::string& id, float x, float y);
    void setScale(const std::string& id, float x, float y);
    void setRotation(const std::string& id, float degrees);
    // (0, 0, 0), or (1, 1, 1) for the scale, for an id of no sticker.
    Vec3T<float> position(const std::string& id) const;
    Vec3T<float> anchor(const std::string& id) const;
    Vec3T<float> rotation(const std::string& id) const;
    Vec3T<float> scale(const std::string& id) const;
    // The layer's box on the output; empty for an id of no sticker.
    RectT<float> boundingBox(const std::string& id) const;
    // Back to the place the description gives, unrotated and unscaled.
    void resetTransform(const std::string& id);
    // The sticker's centre on the output's centre.
    void moveToCenter(const std::string& id);

    // --- Play state ---
    // Unpaused, its repetitions counted from the start again.
    void restart(const std::string& id);
    // A paused sticker keeps its frame; resumed, it goes on at the frame of the host time.
    void pause(const std::string& id);
    void resume(const std::string& id);
    bool paused(const std::string& id) const;

    // --- Media of the sticker's replaceable assets (by index in the description's list) ---
    // Shows the media file in every layer of asset `index`, through a composition of the old
    // media's size that the new media covers (its crop layer); with continuous, a replaced video
    // or GIF runs on across the sticker's repetitions instead of starting again with each.
    // False, with everything made for it taken out again, for no such sticker or asset, or
    // media that cannot be opened. The old media is let go of at the next housekeeping.
    bool replaceSource(const std::string& id, const std::string& path, int index, bool continuous);
    // The same with the media shown directly, without a crop composition.
    bool replaceSourceWithNoCrop(const std::string& id, const std::string& path, int index);
    // The layer of the crop composition of asset `index`; null when none.
    RenderAVLayer* getCropLayer(const std::string& id, int index) const;
    // Runs use on the crop layer of asset `index` under the draw lock (its composition is marked
    // changed when changes is set); false when there is none.
    bool withCropLayer(const std::string& id, int index,
                       const std::function<void(RenderAVLayer&)>& use, bool changes);
    // The crop layer of asset `index` as matrices (anchored layer transforms, column by column):
    // local is its place in the crop composition, world the same on the output (the sticker's
    // layer, then the first layer of the asset inside the sticker at the sticker's time 0, then
    // local). False, both left alone, when there is no crop layer.
    bool getCropLayerTransform(const std::string& id, int index, Mat4T<float>& local,
                               Mat4T<float>& world) const;
    // Places the crop layer of asset `index` by a local matrix: position and scale as they come
    // out of it about the layer's anchor, and only its turn about z (any x and y turn is
    // dropped). False when there is no crop layer.
    bool setCropLayerTransform(const std::string& id, int index, const Mat4T<float>& matrix);
    // Asset index to the path that replaced it.
    std::map<int, std::string> getReplacedSourcePaths(const std::string& id) const;
    // The number of replaceable assets of the sticker's description (0 for no sticker).
    unsigned getReplaceableAssetCount(const std::string& id) const;
    // The uppermost sticker whose layer holds the output point; "" when none does.
    std::string getStickerAtPoint(float x, float y) const;
    // A replacement description (a JSON array, as for templates) applied to the sticker at the
    // next clearRemovedSticker; a later one for the same id takes its place.
    void setReplaceJson(const std::string& id, const std::string& json);
    // Paints the replaced texts; without one the engine draws them.
    void setTextPaintFun(TextPaintFunction function);

    // Drawing thread, while the frame is drawn: the clock of a sticker's main composition.
    // False when the composition is no sticker's.
    bool setStickerCurrentTime(RenderComp* comp, const TimeUnit& time);
    // Drawing thread: frees the stickers queued for removal and applies the queued replacement
    // descriptions (with all: frees every sticker).
    void clearRemovedSticker(bool all);

private:
    struct Sticker {
        RenderAVLayer* layer = nullptr;
        RenderComp* main = nullptr;
        std::shared_ptr<Config> config;
        std::vector<std::string> compNames;
        // The composition source first, then the template's and replacements' sources.
        std::vector<std::string> sourceIds;
        StickerClock clock;
        // The layers inside the sticker showing each replaceable asset, by asset index.
        std::map<int, std::vector<RenderAVLayer*>> assetLayers;
        std::map<int, RenderAVLayer*> cropLayers;
        std::map<int, std::string> replacedPaths;
        // Composition sources of replaced videos and GIFs that run on across repetitions.
        std::map<int, std::string> continuousSources;
    };
    enum class Placing { Front, Back, Index, Above, Below };

    std::string place(const std::shared_ptr<Config>& config, int64_t startFrame, Placing how,
                      uint64_t index, const std::string& other);
    // Builds the template into the tree; null, with everything built taken out again, when no
    // main composition or no composition source could be made.
    Sticker* loadStickerTemplate(const std::shared_ptr<Config>& config, const std::string& id);
    // Places the sticker's layer from its description (disabled, timed from startFrame).
    void createStickerMainLayer(Sticker& sticker, int64_t startFrame);
    // Anchor and position from the description's anchor code and authored position.
    void placeByDescription(Sticker& sticker);
    Sticker* find(const std::string& id);
    const Sticker* find(const std::string& id) const;
    // Queues the id (the manager's mutex only: the frame may hold the draw lock).
    void queueRemoval(const std::string& id);
    void freeSticker(Sticker& sticker);
    void freeAll();
    void applyReplacements();
    bool replaceMedia(const std::string& id, const std::string& path, int index, bool continuous,
                      bool crop);

    RenderManager* mContext;
    OverlayTemplateBuilder mBuilder;
    std::map<std::string, Sticker> mStickers;
    std::deque<std::string> mRemovalQueue;
    std::map<std::string, std::string> mReplaceQueue;
    // Sources replaced by replaceSource, let go of at the next housekeeping.
    std::vector<std::string> mOldSources;
    mutable std::mutex mMutex;
    TextPaintFunction mTextPaint;
};

}  // namespace Tolvane::Core
