// TLTemplate: the template handle, the first object an application makes. It is made on a
// template folder, a video file or a blank canvas; it owns the template's description (Config),
// takes the replacements and options the application sets before playback or export, answers
// questions about the template (size, frame rate, length, version, asset descriptions) and
// forwards commit() to its consumer. A camera handle (createWithCamera, createWithSize) shows a
// live camera (TLCamera) through its player, optionally inside a camera template
// (setCameraTemplate), whose effect values the handle passes on as the template's delegate.
//
// The consumer (a player or an exporter) sets itself as the handle's delegate, builds a render
// context on getConfigObject() on its own drawing thread and binds it with setRenderContext(),
// which fills the tree's audio tracks with the consumer's loop music, the sound of the
// template's videos (when kept) and the application's audio items. The consumer unbinds with
// clearRenderContext() before it destroys the context; the handle never owns the context.
//
// Handles are shared (create() returns a std::shared_ptr; the text-painting callback keeps the
// handle alive). Delegates are held weakly. Settings run on the application's thread and must be
// finished before the consumer binds; binding runs on the consumer's drawing thread while the
// application waits in commit(). The handle has no lock; the audio operations rely on the audio
// track manager's own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tolvane/TLAudioItem.h"
#include "tolvane/TLCameraTemplateDelegate.h"
#include "tolvane/TLFirstGeneration.h"
#include "tolvane/TLReplaceRecord.h"
#include "tolvane/TLValue.h"

class TLCatchEditable;
class TLCustomSourceProvider;
// A colour-filter template laid over the picture (tolvane/TLFilter.h).
class TLFilter;
// The camera of camera handles (tolvane/TLCamera.h).
class TLCamera;
// A camera template (tolvane/TLCameraTemplate.h).
class TLCameraTemplate;
// The stickers of a bound handle (tolvane/TLStickerManager.h).
class TLStickerManager;

namespace Tolvane::Core {
class Config;
class DynamicSegmentComp;
class RenderComp;
class RenderContext;
class RenderLayer;
}  // namespace Tolvane::Core
namespace Tolvane::Audio {
class AudioTrackManager;
}  // namespace Tolvane::Audio

// A picture in memory: width x height pixels of 8-bit R, G, B, A with straight alpha, rows
// packed (width x 4 bytes) from the top.
struct TLImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The consumer of a handle (a player or an exporter).
class TLTemplateDelegate {
public:
    virtual ~TLTemplateDelegate() = default;
    // Builds and binds the render context; the handle's commit() returns the result.
    virtual bool commit() = 0;
    // The consumer's loop music (empty: none).
    virtual std::string getLoopAudioPath() = 0;
    // Told when the resolution ratio changes before binding.
    virtual void updateContentScale() {}
};

// The application's painter of replaced texts.
class TLTemplateDrawDelegate {
public:
    virtual ~TLTemplateDrawDelegate() = default;
    // Draws the text the JSON describes and returns the path of the image written; nullopt (the
    // default) lets the engine paint the text itself.
    virtual std::optional<std::string> drawReplaceTextWithJson(const std::string& json) {
        (void)json;
        return std::nullopt;
    }
};

class TLTemplate : public std::enable_shared_from_this<TLTemplate>,
                   public TLCameraTemplateDelegate {
public:
    // Consumer kinds.
    static constexpr unsigned kTypePlayer = 0;
    static constexpr unsigned kTypeRender = 1;
    // Source kinds.
    static constexpr unsigned kSourceTemplate = 0;
    static constexpr unsigned kSourceCamera = 1;
    static constexpr unsigned kSourceVideo = 2;
    static constexpr unsigned kSourceCanvas = 3;
    // The decode-cache budget setNeedSourcePrepare(true) sets when none was given.
    static constexpr int64_t kDefaultCacheSize = 300LL * 1048576;

    // The text-painting callback: the JSON of one replaced text in, (image path, painted by the
    // application) out.
    using TextPainter = std::function<std::pair<std::string, bool>(const std::string& json)>;

    // --- Creation (never null; isVaild() tells whether the handle is usable) ---
    // A template folder read in full; valid for a readable normal or dynamic template.
    static std::shared_ptr<TLTemplate> create(const std::string& folder, unsigned type);
    // A video file on a blank description named "video": the size of its first video track (sides
    // exchanged for a track turned a quarter), its nominal frame rate and its length in frames.
    static std::shared_ptr<TLTemplate> createWithVideo(const std::string& path, unsigned type);
    // A blank canvas named "camera" of the size (truncated) and frame rate, 1000000 frames long,
    // for a player; the camera may be null. The player gives the camera to the canvas's
    // camera-template manager, which shows it filling the canvas or inside a camera template.
    static std::shared_ptr<TLTemplate> createWithSize(double width, double height, int frameRate,
                                                      std::shared_ptr<TLCamera> camera);
    // A blank canvas named "camera" of the camera's picture size (size code 2 1080 x 1920, 1
    // 720 x 1280, any other 480 x 640) and frame rate (code 1 20, 2 25, 3 30, any other 15),
    // 1000000 frames long, for a player, which shows the camera in a layer over black. A null
    // camera is logged ("camera is null") and the handle is made all the same.
    static std::shared_ptr<TLTemplate> createWithCamera(std::shared_ptr<TLCamera> camera);
    ~TLTemplate() override;
    TLTemplate(const TLTemplate&) = delete;
    TLTemplate& operator=(const TLTemplate&) = delete;

    // --- Process-wide ---
    // "3.5.0.release".
    static std::string getCoreVersion();
    static void setDefaultFontPath(const std::string& path);
    static void setFontFolder(const std::string& folder);
    // The picture with the person kept and the background made transparent, through the
    // installed portrait segmentation; nullopt (with a line on standard error) when no
    // segmentation is installed, it fails, or the picture is malformed.
    static std::optional<TLImage> meetingImage(const TLImage& image);
    // Opens the portrait segmentation for its model on a device (0 CPU, 1 GPU, other values
    // automatic), and sets its quality grade; false, with a log line, when no segmentation is
    // installed or it refuses.
    static bool openPortaitMatting(unsigned deviceMode);
    // How the last openPortaitMatting ended, so that a refusal can name what was wrong: the
    // library (none loaded, or one without the create entry, or one that failed on the model)
    // or the model file set with loadSegmentationLibrary (missing, not a readable regular file,
    // larger than maxSegmentationModelBytes, or a digest none of the accepted ones).
    enum class PortraitMattingOpen {
        kOpened,
        kNoLibrary,
        kModelMissing,
        kModelUnreadable,
        kModelTooLarge,
        kModelNotAccepted,
        kModelRefused,
    };
    static PortraitMattingOpen lastPortaitMattingOpen();
    // The largest segmentation model file accepted (it is read in full for its digest).
    static int64_t maxSegmentationModelBytes();
    static bool changePortaitLevel(int level);
    // Loads the face-landmark library at an absolute path (tolvane/TLFaceLibrary.h); its faces
    // then reach the face effects of camera mode. False, with a log line, when refused.
    static bool loadFaceLibrary(const std::string& path);
    // Loads the segmentation library at an absolute path for a model file whose SHA-256 digest
    // (64 hexadecimal characters) must be one of acceptedDigests, and installs it as the portrait
    // matting; openPortaitMatting then opens the model. False, with a log line, when refused.
    static bool loadSegmentationLibrary(const std::string& libraryPath,
                                        const std::string& modelPath,
                                        const std::vector<std::string>& acceptedDigests);

    // --- Inspection ---
    bool isVaild() const { return mIsVaild; }
    // Why create() found the template unusable, where it knows: its description was refused
    // for a bound or for want of memory ("/t/ze.json could not be parsed: out of memory"), or
    // the template passes the limits of one; empty otherwise.
    const std::string& problem() const { return mProblem; }
    const std::string& version() const { return mVersion; }
    unsigned type() const { return mType; }
    unsigned source() const { return mSource; }
    const std::shared_ptr<TLCamera>& camera() const { return mCamera; }
    const std::shared_ptr<TLCameraTemplate>& cameraTemplate() const { return mCameraTemplate; }
    // The stickers of the bound context; null while unbound.
    std::shared_ptr<TLStickerManager> stickerManager() const { return mStickerManager; }
    const std::string& videoPath() const { return mVideoPath; }
    const TLColor& backgroundColor() const { return mBackgroundColor; }
    const std::vector<std::string>& replaceFilePaths() const { return mReplaceFilePaths; }
    bool isKeepAssetVoice() const { return mIsKeepAssetVoice; }
    // 1 when the template is newer than the core, -1 when older, 0 for equal major and minor.
    int compareWithCurrentVersion() const;
    int mainCompWidth() const;
    int mainCompHeight() const;
    float frameRate() const;
    // In frames: the bound context's length, else the template's (the source kind's rule).
    int64_t videoDuration() const;
    int64_t realDuration() const { return videoDuration(); }
    // The main size scaled by the resolution ratio.
    int getOutputWidth() const;
    int getOutputHeight() const;
    // The description of the asset with that UI key as compact JSON text; nullopt when there is
    // none or it is not JSON.
    std::optional<std::string> getAssetDataForUIKey(const std::string& uiKey) const;
    // Always the empty string.
    std::string getConfig() const { return std::string(); }

    // --- Settings (without a description they do nothing unless said) ---
    void setDefaultAssetLoop(bool loop);
    // Switches the decode cache; true with no budget set also sets kDefaultCacheSize.
    void setNeedSourcePrepare(bool need);
    void setPrepareCacheSize(int64_t bytes);
    int64_t cacheSize() const { return mCacheSize; }
    // Stores the value only.
    void setCacheSize(int64_t bytes) { mCacheSize = bytes; }
    // A ratio in percent; ignored once bound. The delegate hears updateContentScale.
    void setResolutionRatio(unsigned percent);
    // Accepted for 0 < ratio <= 2; ignored once bound. The delegate hears updateContentScale.
    void setResolutionRatioFree(float ratio);
    void setReplaceableFilePaths(const std::vector<std::string>& paths, bool adaptVideo = false);
    void setReplaceableJson(const std::string& json, bool adaptVideo = false);
    void setReplaceableJson(const std::string& json,
                            const std::map<std::string, std::shared_ptr<TLCustomSourceProvider>>&
                                customSourceProviders);
    // The template's media that could not be used at the last binding (missing, refused or
    // unreadable files and embedded images, loop music that cannot be read), by the name the
    // template gives them: their layers show nothing, the music is not heard. Media whose frames
    // could not be decoded while the bound tree drew (also after the decode cache gave back what
    // it held and the decode was tried again) join them as they are found: their layers show
    // nothing from that frame on. Any thread.
    std::vector<std::string> missingMedia() const;
    // The kinds of item of the template that the engine read but did not draw at the last
    // binding (a Bodymovin file's "trim paths", "merge paths", "repeaters", "rounded corners").
    // Items a bound left out of a frame the bound tree drew join them as they are found, by
    // their layer and themselves ("layer 3: fill over 3 paths"). Any thread.
    std::vector<std::string> undrawnItems() const;
    // The files of the template folder that the engine resolved for this template so far, by
    // the paths it opens them by (a file may be missing): the description, the loop music and
    // every file the description and its data files lead to, however the name is composed
    // (media of the asset folders, a Bodymovin asset's "u" + "p", the frames of an image
    // sequence, data files and the files they name, mask shapes, fonts), each once, with the
    // smaller variants beside them that are there (clip_ze50.mp4 of clip.mp4). Complete for the
    // tree once commit() has bound it (before, it holds the description and the music); a file
    // first read when drawn (a face sticker's picture) joins when it is read. An application
    // that writes files compares its outputs with these by device and inode, so as never to
    // replace a file the template reads. Empty for a handle without a template folder.
    std::vector<std::string> resolvedFiles() const;
    // What applying the stored description did at the last binding: one line per record and
    // precise entry, applied or with the reason it was skipped.
    const std::vector<TLReplaceRecord>& replaceRecords() const { return mReplaceRecords; }
    // Reads a description against this template's assets without rendering: each record's
    // target asset, effective type and parsed attributes or the reason it would be skipped, then
    // each precise entry. nullopt when the text does not parse to an array.
    std::optional<std::vector<TLReplaceRecord>> describeReplacement(const std::string& json) const;
    // Stored always; passed to the description only with four components.
    void setBackgroundColor(const TLColor& color);
    // Sets the file for the asset key; returns false in every case.
    bool setFile(const std::string& path, const std::string& uiKey);

    void setDelegate(const std::weak_ptr<TLTemplateDelegate>& delegate) { mDelegate = delegate; }
    std::shared_ptr<TLTemplateDelegate> delegate() const { return mDelegate.lock(); }
    void setDrawDelegate(const std::weak_ptr<TLTemplateDrawDelegate>& delegate) {
        mDrawDelegate = delegate;
    }
    std::shared_ptr<TLTemplateDrawDelegate> drawDelegate() const { return mDrawDelegate.lock(); }

    // --- First-generation replacement (TLTemplateFirstGeneration.cpp): the engine's older
    // replace manager, reached only through these calls so that its dialects can be checked
    // from outside. Set before commit; done at binding, on the drawing thread. ---
    static constexpr unsigned kFirstGenerationOff = 0;
    // The stored description's targets are listed by the first-generation rules.
    static constexpr unsigned kFirstGenerationList = 1;
    // ... and carried out by them.
    static constexpr unsigned kFirstGenerationReplace = 2;
    // List or list and replace take the place of the current replacement of the stored
    // description.
    void setFirstGenerationReplace(unsigned mode) { mFirstGenerationMode = mode; }
    // A text of "source_type" records (a JSON array), applied at binding after the replacement;
    // a text that does not parse applies nothing.
    void setFirstGenerationRecords(const std::string& json);
    // What the last binding listed and applied.
    const TLFirstGenerationResult& firstGeneration() const { return mFirstGeneration; }

    // False for an invalid handle or without a delegate; else the delegate's commit().
    bool commit();

    // --- Binding (the consumer's side) ---
    Tolvane::Core::Config* getConfigObject() const { return mConfig.get(); }
    // Binds the context (null: logged and refused): applies the replacement and rebuilds every
    // audio track. Runs on the context's drawing thread.
    void setRenderContext(Tolvane::Core::RenderContext* context);
    void clearRenderContext();
    Tolvane::Core::RenderContext* getRenderContext() const { return mRenderContext; }
    // The bound tree's audio tracks; null when unbound or when the tree has no audio.
    std::shared_ptr<Tolvane::Audio::AudioTrackManager> getAuidoManager() const;
    // (Re)places the consumer's loop music track.
    void addLoopAudio();
    const std::string& loopAudioId() const { return mLoopAudioId; }
    void setLoopAudioId(const std::string& id) { mLoopAudioId = id; }
    // The callback the replacement paints texts through (holds this handle).
    TextPainter makeTextPainter();

    // --- Audio items ---
    // Adds an item once (by identity); when bound its tracks are made at once.
    void addAudioTrack(const std::shared_ptr<TLAudioItem>& item);
    // Drops the item and removes its tracks.
    void deleteAudioTrack(const std::shared_ptr<TLAudioItem>& item);
    // Puts one item's tracks into the audio track manager (its id list is rebuilt).
    void addAudioTrackToManager(const std::shared_ptr<TLAudioItem>& item);
    const std::vector<std::shared_ptr<TLAudioItem>>& audioTrackArray() const {
        return mAudioTrackArray;
    }
    // Mixes the sound of the template's videos in (true) or takes it out (false).
    void setIsKeepAssetVoice(bool keep);
    // The ids of the tracks of the videos' sound.
    const std::vector<std::string>& contextAudioIds() const { return mContextAudioIds; }

    // --- Editing access, watermarks and layer access (TLTemplateEditing.cpp). All of them need
    // a bound render context: unbound they do nothing and answer empty, null, false or a zero
    // size. Changes take the render manager's draw lock, so they land between two frames. ---
    // The editing access of the bound context; null when unbound.
    std::shared_ptr<TLCatchEditable> catchEditable() const { return mCatchEditable; }
    // An image watermark above the template: its top-left corner at position (main-composition
    // pixels), scaled by scale (1 = natural size), shown from startTime for duration seconds, or
    // over the whole template for a duration of 0.001 or less (a negative start counts as 0).
    // Returns the id for removeWaterMark; empty when unbound.
    std::string addWaterMark(const std::string& path, const TLPoint& position, const TLPoint& scale,
                             double startTime, double duration);
    // One watermark showing the images as a sequence.
    std::string addWaterMarks(const std::vector<std::string>& paths, const TLPoint& position,
                              const TLPoint& scale, double startTime, double duration);
    void removeWaterMark(const std::string& id);

    // Compositions and layers cross as opaque handles that come back unchanged.
    using CompHandle = Tolvane::Core::RenderComp*;
    using LayerHandle = Tolvane::Core::RenderLayer*;
    // The compositions with the UI key; nullopt when unbound.
    std::optional<std::vector<CompHandle>> getCompsForUIKey(const std::string& uiKey) const;
    // The first layer of the composition with the UI key; null when none.
    LayerHandle getLayerForUIKey(const std::string& uiKey, CompHandle from) const;
    bool isLayerEnable(LayerHandle layer) const;
    void setLayerEnabled(LayerHandle layer, bool enabled);
    // Width and height without the resolution ratio; (0, 0) for a null layer.
    TLPoint getLayerSize(LayerHandle layer) const;
    // The description of the source the layer shows; nullopt when it shows none.
    std::optional<std::string> getLayerAssetJson(LayerHandle layer) const;
    // Shows the media file in the layer from the next frame (when the layer shows a source).
    // Returns false in every case.
    bool setLayerAVSource(LayerHandle layer, const std::string& path);
    // Shows an image file (isImage) or the text painted with the text canvas on the layer's
    // own text description into a PNG of the temporary folder, from the next frame. Nothing for
    // a layer that shows no source.
    void replaceTextLayer(LayerHandle layer, const std::string& content, bool isImage);
    // Colour filters laid over the picture (bound only; unbound they do nothing). setFilter
    // drops the current filter, hides the preloaded ones and makes the filter (null: none)
    // current; true when one was added. setFilterAlpha sets the current filter's opacity.
    // preloadFilter adds a filter hidden, ready to slide in from a direction (0 and 1
    // horizontal, 2 and 3 vertical; 0 and 2 move the current filter towards negative
    // coordinates); it answers false in every case. transitToFilter slides the current filter
    // out by the progress (clamped to 0..1) and the preloaded one in behind it; progress 1 or
    // more completes the swap, the old current filter then waiting on the opposite direction.
    bool setFilter(const std::shared_ptr<TLFilter>& filter);
    void setFilterAlpha(float alpha);
    bool preloadFilter(const std::shared_ptr<TLFilter>& filter, unsigned direction);
    void transitToFilter(float progress, unsigned direction);
    std::shared_ptr<TLFilter> getCurrentFilter() const;

    // Shows a live camera (the back camera, 480 x 640, 30 frames per second, from the device
    // named, or TLCamera's default) in the main composition's layer with the UI key, when that
    // layer shows a source; the camera starts at once. Returns false in every case.
    bool setLayerWithCamera(const std::string& uiKey, const std::string& device = std::string());

    // --- Face stickers (TLTemplateCamera.cpp) ---
    // Puts a face sticker (the "ZE_Face_Sticker" effect: pictures drawn on the first face found
    // in a layer's picture, placed and sized by its landmarks) on the bound tree's layer with the
    // UI key, or, with an empty key, on every layer that shows the camera (the camera itself or
    // the camera template's camera layers, also after the camera template changes). json is its
    // description ({"items": [{"name": "hat.png", "position": 1, "width": 16, "height": 16,
    // ...}]}), whose names are files of folder. Faces come from the face-landmark library
    // (loadFaceLibrary) for layers showing a live camera. It shows from the next frame. The
    // sticker's id; empty, with a log line, while unbound or for a description that is not a
    // JSON object.
    std::string addFaceSticker(const std::string& uiKey, const std::string& json,
                               const std::string& folder);
    // Takes the face sticker off at the next frame; false for an id of no face sticker.
    bool removeFaceSticker(const std::string& id);

    // --- Camera template (TLTemplateCamera.cpp). Unbound, or without the context's camera-
    // template manager, these do nothing. ---
    // Takes the current camera template off (its delegate cleared); bound, the manager is asked to
    // show the new one (null: the camera alone), which is kept, with this handle as its delegate,
    // when the manager takes it. Then the beauty, reshape and chroma values are passed on.
    void setCameraTemplate(const std::shared_ptr<TLCameraTemplate>& cameraTemplate);
    // Whether the camera template given last was taken out again when the drawing thread built
    // it, before the first frame that would have shown it (it could not be built, or a frame
    // would draw more layers than the limit): the camera is then shown alone. Any thread.
    bool cameraTemplateRefused() const;
    // TLCameraTemplateDelegate: the camera template's values into the manager's records (values
    // truncated toward zero; negative chroma values give 0). Without a camera template each
    // record is sent disabled.
    void updateBeautyBasic() override;
    void updateBeauty() override;
    void updateFaceReshape() override;
    void setEnableChromaKey(bool enable) override;
    void updateChromaSimilarity(float value) override;
    void updateChromaSmoothness(float value) override;
    void updateChromaSpillReduce(float value) override;
    // Taken only with four components (red, green, blue, alpha).
    void updateChromaColor(const TLColor& color) override;

    // Segments of a template assembled from segments cross as opaque handles too.
    using SegmentHandle = Tolvane::Core::DynamicSegmentComp*;
    // The first placed segment showing the user file; null when none or unbound.
    SegmentHandle segmentThatUsesFile(const std::string& path) const;
    // Shows newPath (no loop, volume 1, no clip range, no matting) in the source composition of
    // the segment that shows oldPath, from its start. False when unbound, for a null segment or
    // when the segment does not show oldPath.
    bool replaceOldFile(const std::string& oldPath, const std::string& newPath,
                        SegmentHandle segment);
    // Fills slots from a JSON array of entries {"d_key_prefix": UI key, "d_texts": [texts] or
    // "d_img_paths": [paths]}. Without "img_path" (or with an empty one) every AV layer whose UI
    // key equals the prefix shows the first text (or image). With "img_path" P and "index" I
    // (default 0): the I-th use of P among the segments showing it; its layer keyed "dimgK"
    // (the uses inside one segment take the keys in numeric order) names the slots prefix + K +
    // "." + 1, 2, ... of that segment, which show the texts in order; missing slots are passed
    // over. An entry with a missing or wrong-typed key, or an index out of range, is skipped with
    // a warning. False when unbound or the text is not a JSON array.
    bool setDynamicText(const std::string& entries, bool isImage);
    bool setDynamicSubFiles(const std::string& entries) { return setDynamicText(entries, true); }
    bool setDynamicSubTexts(const std::string& entries) { return setDynamicText(entries, false); }

private:
    TLTemplate();
    void initCommon();
    void replaceSource();
    void applyFirstGeneration();
    // The slots of one use of a user file (see setDynamicText); false when out of range.
    bool fillFileSlots(const std::string& file, int64_t index, const std::string& prefix,
                       const std::vector<std::string>& contents, bool isImage);
    void manageAudio();
    // The bound context's length in seconds (0 when unbound).
    double contextDurationSeconds() const;

    std::unique_ptr<Tolvane::Core::Config> mConfig;
    Tolvane::Core::RenderContext* mRenderContext = nullptr;
    std::shared_ptr<TLCatchEditable> mCatchEditable;
    std::vector<std::string> mContextAudioIds;
    bool mIsKeepAssetVoice = false;
    bool mIsVaild = false;
    std::string mProblem;
    int mContextFrameRate = 0;
    TLColor mBackgroundColor;
    unsigned mType = kTypePlayer;
    unsigned mSource = kSourceTemplate;
    std::shared_ptr<TLCamera> mCamera;
    std::shared_ptr<TLCameraTemplate> mCameraTemplate;
    std::shared_ptr<TLStickerManager> mStickerManager;
    // Filters: the current one's id, the preloaded ones' by direction, and every filter object
    // by id while its layer exists.
    std::string mFilterId;
    std::map<unsigned, std::string> mDirectionFilters;
    std::map<std::string, std::shared_ptr<TLFilter>> mFilterObjects;
    std::string mVideoPath;
    std::vector<std::string> mReplaceFilePaths;
    std::vector<TLReplaceRecord> mReplaceRecords;
    std::vector<std::string> mUndrawnItems;
    unsigned mFirstGenerationMode = kFirstGenerationOff;
    bool mHasFirstGenerationRecords = false;
    std::string mFirstGenerationRecords;
    TLFirstGenerationResult mFirstGeneration;
    std::string mVersion;
    std::weak_ptr<TLTemplateDrawDelegate> mDrawDelegate;
    std::weak_ptr<TLTemplateDelegate> mDelegate;
    int64_t mCacheSize = 0;
    std::vector<std::shared_ptr<TLAudioItem>> mAudioTrackArray;
    std::string mLoopAudioId;
    double mContextWidth = 0;
    double mContextHeight = 0;
    // Source kind 2: the first video track's values.
    int mVideoWidth = 0;
    int mVideoHeight = 0;
    float mVideoFrameRate = 0;
    int64_t mVideoFrames = 0;
    // Written on the drawing thread while a bound tree draws (with mUndrawnItems): read under
    // the lock.
    mutable std::mutex mMissingMediaLock;
    std::vector<std::string> mMissingMedia;
};
