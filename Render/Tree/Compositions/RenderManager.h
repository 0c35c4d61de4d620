// The root of one render tree and its main composition: the object a template is built into,
// that owns every composition and media source of the tree, the tree's GPU state
// (GLGlobalSettings), its render settings (copied from the template's Config), its audio tracks
// and its decode cache, and through which a frame is drawn. Every layer and composition of the tree
// reaches it through manager().
//
// Registries: sources by key and compositions by name, each an ordered map the manager owns,
// each with its own mutex held by the single-entry operations. Registration is first-wins; the
// factories check the key first and construct nothing (with a warning) when it is taken, so no
// object is ever left unregistered and unowned. The main composition (the manager itself) is
// never in the composition registry.
//
// Validity: a tree is valid when its Config gives a usable main-composition size and a positive
// frame rate. On an invalid tree the draw, step, factory and registry operations do nothing and
// the factories return an empty id.
//
// Threads: one owning thread (the player's display thread, the exporter's render thread)
// constructs, draws, steps and destroys the tree. Other threads change it only while holding the
// draw lock (drawLock().wait() ... signal()), which the timed draw holds for a whole frame; the
// lock is not re-entrant, so nothing that runs inside drawing may wait on it.
//
// Teardown: the main composition is unprepared and its layers lose their sources; every
// registered composition, then every source, is deleted in key order; then the decode cache;
// the main composition's own layers go last, with the composition base.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Semaphore.h"
#include "Render/GPU/ColorFormat.h"
#include "Render/Sources/ReplaceTypes.h"
#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Audio {
class AudioTrackManager;
}  // namespace Tolvane::Audio

namespace Tolvane::Core {

class AVSource;
class BaseVideoSourceProvider;
class Config;
class ReplaceSourceManager;
class SourceManager;
class TextSourceProvider;
class VideoSequenceDelegate;
struct VideoSequenceData;

class RenderManager : public RenderComp {
public:
    using SourceMap = std::map<std::string, AVSource*>;

    // The config is not owned and must not be null; glContext is the platform context handle the
    // tree draws with (not owned). The final pass draws to outputTexture (0: none) or
    // outputFramebuffer (-1: none), flipped when flip differs from the drawn picture's orientation.
    RenderManager(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                  int outputFramebuffer);
    RenderManager(Config* config, bool flip, unsigned int outputTexture, int outputFramebuffer);
    ~RenderManager() override;

    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // --- Composition overrides ---
    int width(bool scaled) const override { return compWidth(scaled); }
    int height(bool scaled) const override { return compHeight(scaled); }
    RenderManager* manager() const override;
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override {
        return mGLGlobalSettings;
    }
    // A copy of the configuration's render settings (defaults without a configuration).
    std::shared_ptr<RenderSettings> renderSettings() const override { return mRenderSettings; }
    // The main composition's size, converted by the resolution ratio when scaled.
    int compWidth(bool scaled) const override;
    int compHeight(bool scaled) const override;
    // The decode cache's rate first, then the composition's.
    void setFrameRate(double fps) override;

    // --- Drawing ---
    // The main composition at a time (used unclamped as its current time), under the draw lock;
    // always true (nothing is drawn on an invalid tree).
    bool draw(const std::shared_ptr<GLTexture>& target, const TimeUnit& time) override;
    // The frame at the current time; the decode cache is told this frame and then the next.
    virtual void draw();
    // With redrawAll, every registered composition is marked dirty first.
    virtual void draw(bool redrawAll);
    // The result record of the dynamic assembly for the index; none on a plain manager.
    virtual void* dynamicConstructResult(unsigned long index);
    Semaphore& drawLock() { return mDrawLock; }
    // Counts the frames drawn (a frame's drawing sees the count of that frame): what is pulled
    // once per drawn frame (a live camera's picture) is pulled when the count moved.
    uint64_t drawnFrames() const { return mDrawnFrames; }
    // Builds the shader programs registered so far.
    void commit();
    // The tree is invalid or the current frame is the last one. Takes the draw lock, as the
    // steps do: the owning thread's time changes are serialised with those of other threads.
    bool isComeToEnd();
    // One frame on or back; false (time left at the last or first frame) at the ends.
    bool stepForward();
    bool stepBackward();

    bool valid() const { return mValid; }
    // Only the template-bound context changes validity after construction (a failed load).
    void setValid(bool valid) { mValid = valid; }
    Config* config() const { return mConfig; }
    // The tree's audio tracks, created on the first call when the render settings switch audio
    // on; empty when audio is off.
    std::shared_ptr<Audio::AudioTrackManager> audioManager();
    // One audio track per distinct range in which the main composition shows a video source
    // with sound (volume above 0, an audio stream in its file); the ids made are appended.
    // Nothing without an audio manager.
    void addAudiosOfVideo(std::vector<std::string>& audioIds);
    // The Config's audio tracks into the audio manager: each from its start for its duration (0:
    // to the end of the file); a file without readable sound is skipped with a log line.
    void pushAudioTrackToAudioManager();
    void* glContext() const { return mGLContext; }
    void setGLContext(void* context) { mGLContext = context; }
    bool enableAdvanceResample() const { return mAdvancedResample; }
    void setEnableAdvanceResample(bool enable) { mAdvancedResample = enable; }

    // --- Source registry ---
    // Enters the source under its key unless the key is taken or the pointer is null.
    void addSource(AVSource* source);
    // The source of that key, or null.
    AVSource* source(const std::string& key) const;
    // Erases the entry under the lock; deletes the source afterwards when asked.
    void removeSource(const std::string& key, bool destroy);
    // The map itself, for the owning thread to iterate.
    const SourceMap& allSources() const { return mSources; }
    // Drops the source's decoded frames and textures.
    void unloadSource(AVSource* source);
    // The new source takes the old one's key and users; the old one is deleted. Nothing on an
    // invalid tree.
    void replaceAVSource(AVSource* oldSource, AVSource* newSource);
    // Deletes every source no layer uses (and, when asked, the compositions such sources show,
    // repeating until nothing more goes).
    void clearUnusedSource(bool alsoCompositions);
    // A copy of the source under a fresh key; empty when no source has that key.
    std::string duplicateSource(const std::string& key);

    // --- Shape items a frame draws and readers build ---
    // Counts the shape items of a layer about to be painted in the frame being drawn (each
    // time it is painted): false, and the layer paints nothing, once they would pass
    // WorkLimits::kMaxTreeShapeItems; the frame is then refused (frameRefusal). Outside a
    // frame's drawing nothing is counted.
    bool admitShapeItems(const RenderLayer& layer, int64_t items);
    // Why the last frame drawn was refused (RenderComp::FrameShapeItemsProblem, the bounds of
    // composition pictures and drawing work, a picture the GL driver would not make:
    // PictureFailure); empty when it was drawn whole. A caller that hands the frame on fails it.
    const std::string& frameRefusal() const { return mFrameRefusal; }
    // --- Pictures the frame holds at once ---
    // A composition about to be drawn takes the bytes of the pictures it holds while it draws
    // (RenderComp::heldPictureBytes) onto those of the compositions being drawn around it, the
    // main one included: false, and it draws nothing, once they would pass
    // WorkLimits::kMaxFramePictureBytes or the frame was refused already; the frame is then
    // refused (frameRefusal names the bound and the composition). Each composition that took
    // its bytes gives them back once drawn (releaseCompPictures). Outside a frame's drawing
    // nothing is weighed.
    bool holdCompPictures(const RenderComp& comp, int64_t bytes);
    void releaseCompPictures(int64_t bytes);
    // Why a frame whose compositions' pictures pass the bound is refused.
    static std::string FramePicturesProblem(const RenderComp& comp, int depth);

    // Readers count each shape item they are about to build for the tree from the start of a
    // build (startShapeItemReading): false past WorkLimits::kMaxTemplateShapeItems, and the
    // reader builds no more; the tree is then refused (shapeItemsLeftOut).
    void startShapeItemReading();
    bool admitsShapeItemRead() { return ++mShapeItemsRead <= WorkLimits::kMaxTemplateShapeItems; }
    bool shapeItemsLeftOut() const { return mShapeItemsRead > WorkLimits::kMaxTemplateShapeItems; }

    // --- Media that could not be used ---
    // Notes a medium of the template (by the name the template gives it: a file name, or an
    // asset's id when it has no file) that is missing, refused or cannot be read, once each;
    // its layers show nothing. An application lists them so that a picture that comes out
    // empty is explained.
    void noteMissingMedia(const std::string& name);
    const std::vector<std::string>& missingMedia() const { return mMissingMedia; }
    // A medium that was usable when the tree was built but whose frames cannot be decoded while
    // a frame is drawn, even after what held memory was given back and the decode tried again:
    // noted with the missing media and named, with why, in one warning line (once per name);
    // its layers show nothing from then on. Drawing thread.
    void noteLostMedia(const std::string& name, const std::string& why);
    // Told of every name noted from now on, on the thread that notes it; null to stop.
    void setMissingMediaListener(std::function<void(const std::string&)> listener) {
        mMissingMediaListener = std::move(listener);
    }
    // Notes a kind of item of the template that is read but not drawn ("trim paths"), once
    // each, with one warning line; an application lists them beside the missing media.
    void noteUndrawnItem(const std::string& kind);
    // Notes an item a bound left out of a frame, by its layer and itself ("layer 3: fill over 3
    // paths"), already named in the caller's warning line: it joins the items not drawn, once.
    // Drawing thread.
    void noteItemLeftOut(const std::string& item);
    const std::vector<std::string>& undrawnItems() const { return mUndrawnItems; }
    // Told of every item not drawn noted from now on, on the thread that notes it; null to stop.
    void setUndrawnItemListener(std::function<void(const std::string&)> listener) {
        mUndrawnItemListener = std::move(listener);
    }

    // --- Composition registry ---
    // Enters the composition under its name unless the name is taken or the pointer is null.
    void addComp(RenderComp* comp);
    RenderComp* comp(const std::string& name) const;
    // The composition is this manager or registered here (the pointer is only compared, so a
    // deleted composition may be asked about).
    bool ownsComp(const RenderComp* comp) const;
    void removeComp(const std::string& name, bool destroy);
    // Appends, in name order, every registered composition with that UI key.
    void getCompForUIKey(const std::string& uiKey, std::vector<RenderComp*>& comps) const;
    // A copy of the composition under a fresh name; empty when no composition has that name.
    std::string duplicateComp(const std::string& name);
    std::string duplicateComp(RenderComp* comp);
    // The same with one duplicate per source, shared through sourceIds.
    std::string duplicateCompWithReusedSource(const std::string& name,
                                              std::map<std::string, std::string>& sourceIds);
    std::string duplicateCompWithReusedSource(RenderComp* comp,
                                              std::map<std::string, std::string>& sourceIds);

    // --- Factories: the new object's id or name, or empty when the tree is invalid or the key
    // is taken (nothing is made then) ---
    // honourAssetSize: the asset description's "size" may replace the decoded size when a
    // reduced-resolution variant of the file was picked.
    std::string createAVFileSource(const std::string& path, const std::string& id, double frameRate,
                                   const std::string& assetJson, bool honourAssetSize);
    std::string createImageSequenceSource(const std::vector<std::string>& paths,
                                          const std::string& id, double frameRate,
                                          const std::string& assetJson);
    std::string createTextureSource(const std::shared_ptr<GLTexture>& texture, ColorFormat format,
                                    int width, int height, const std::string& id);
    std::string createSolidSource(const ColorT<float>& color, int width, int height,
                                  const std::string& id, const std::string& assetJson);
    std::string createCustomVideoProviderSource(
        const std::shared_ptr<BaseVideoSourceProvider>& provider, const std::string& id,
        double frameRate);
    std::string createImageSourceFromMemory(const char* bytes, unsigned long length,
                                            const std::string& id, const std::string& assetJson);
    // A text source drawn by the provider.
    std::string createTextSource(const std::shared_ptr<TextSourceProvider>& provider,
                                 const std::string& id, const std::string& assetJson);
    std::string createCompSource(RenderComp* comp, const std::string& id,
                                 const std::string& assetJson);
    // An empty composition of the tree; returns its name.
    std::string createPreComp(int width, int height, unsigned long frames, double frameRate,
                              const std::string& name);
    // A source playing the videos of the description one after another; the delegate (which
    // may be null) hears the files opened and closed.
    std::string createVideoSequenceSource(const VideoSequenceData& data, const std::string& id,
                                          VideoSequenceDelegate* delegate);
    // An empty user-media composition of the tree at the main composition's rate, lasting the
    // frames (or the time, at that rate); returns its name.
    std::string createDynamicSourceComp(int width, int height, unsigned long frames,
                                        uint32_t fillType, const std::string& name);
    std::string createDynamicSourceComp(int width, int height, const TimeUnit& duration,
                                        uint32_t fillType, const std::string& name);

    // --- Decode cache ---
    // Made when the tree is valid, has none and its settings switch source caching on.
    void createSourceManager();
    void startSourceManager();
    void removeSourceManamger();
    SourceManager* sourceManager() const { return mSourceManager; }

    // --- Watermarks: image layers above the template (layer group 6) ---
    // position (x, y); timeRange (start, duration) in seconds (a duration of 0.001 or less
    // covers the whole composition); scale factors (x, y). Returns the source id, the handle
    // for removeWatermark; empty for an empty list.
    std::string addWatermark(const std::string& path, const Vec2T<float>& position,
                             const Vec2T<float>& timeRange, const Vec2T<float>& scale);
    std::string addWatermark(const std::vector<std::string>& paths, const Vec2T<float>& position,
                             const Vec2T<float>& timeRange, const Vec2T<float>& scale);
    // Removes and deletes the first AV layer showing the source, then the source.
    void removeWatermark(const std::string& id);

    // --- Replacement ---
    // Applies the Config's replacement description to this tree (the normal form); one outcome
    // per record and precise entry.
    std::vector<ReplaceOutcome> handleConfigReplaceJson(const ReplaceTextPainter& painter);
    // The fit compositions that replacement made in this tree, by the key of the replaced
    // source; released with the tree.
    std::map<std::string, ReplaceAdaptCompData>& adaptTempComps() { return mAdaptTempComps; }
    // The first-generation replace manager of this tree, made on the first call (from any
    // thread) and deleted with the tree. Nothing in the engine calls it.
    ReplaceSourceManager* replaceSourceManager();

private:
    void drawLocked(const std::shared_ptr<GLTexture>& target, const TimeUnit& time);
    bool comeToEnd() const;
    // The key is free and the tree can make objects; logs why not otherwise.
    bool canCreateSource(const std::string& id, const char* what) const;
    bool canCreateComp(const std::string& name) const;
    std::string copyComp(RenderComp* model, std::map<std::string, std::string>* sourceIds);

    Semaphore mDrawLock{1};
    // Owning thread only.
    uint64_t mDrawnFrames = 0;
    // The frame being drawn counts the shape items of its layers (admitShapeItems).
    bool mCountingShapeItems = false;
    int64_t mFrameShapeItems = 0;
    // The bytes of pictures held by the compositions being drawn, and how many those are.
    int64_t mHeldPictureBytes = 0;
    int mHeldPictureDepth = 0;
    std::string mFrameRefusal;
    bool mFrameRefusalLogged = false;
    int64_t mShapeItemsRead = 0;
    bool mValid = false;
    Config* mConfig;
    void* mGLContext;
    std::shared_ptr<GLGlobalSettings> mGLGlobalSettings;
    std::shared_ptr<RenderSettings> mRenderSettings;
    std::shared_ptr<Audio::AudioTrackManager> mAudioManager;
    SourceManager* mSourceManager = nullptr;
    std::map<std::string, RenderComp*> mComps;
    SourceMap mSources;
    mutable std::mutex mSourcesMutex;
    mutable std::mutex mCompsMutex;
    bool mAdvancedResample = true;
    std::map<std::string, ReplaceAdaptCompData> mAdaptTempComps;
    std::vector<std::string> mMissingMedia;
    std::function<void(const std::string&)> mMissingMediaListener;
    std::vector<std::string> mUndrawnItems;
    std::function<void(const std::string&)> mUndrawnItemListener;
    std::unique_ptr<ReplaceSourceManager> mReplaceSourceManager;
    std::once_flag mReplaceSourceManagerMade;
};

// Holds a render manager's draw lock for a scope: the drawing thread holds it for a whole frame,
// so what is done in the scope lands wholly between two frames.
class DrawLockHold {
public:
    explicit DrawLockHold(RenderManager* manager) : mManager(manager) {
        mManager->drawLock().wait();
    }
    ~DrawLockHold() { mManager->drawLock().signal(1); }
    DrawLockHold(const DrawLockHold&) = delete;
    DrawLockHold& operator=(const DrawLockHold&) = delete;

private:
    RenderManager* mManager;
};

}  // namespace Tolvane::Core
