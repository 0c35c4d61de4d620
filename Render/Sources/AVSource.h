// What an AV layer shows: a media file (still image, image sequence, video, GIF), a GL texture,
// a nested composition, a solid colour or frames from a custom frame provider. Every source has
// a string key and registers itself, from its constructor, in the render manager's map of
// sources under that key; the render manager owns it and deletes it. A constructor whose key is
// taken leaves the source unregistered (registered() is false) and the registry keeps the first:
// the render manager's factories check the key first and construct nothing in that case.
//
// Several layers may show one source at once: they register as its users, and the source
// releases its decoded data when none of them needs it any more (unload).
//
// Per frame a layer calls update (its local time, as a source time) and then glTexture. File
// media map the layer time to a media time (frame-rate interpretation, clip range, loop or
// hold, playing backwards) themselves.
//
// Implementation by concern: AVSource.cpp (construction, information, paths, duration),
// AVSourceLifecycle.cpp (users, unloading, copies), AVSourceUpdate.cpp (update entry and file
// media), AVSourceUpdateVideo.cpp (videos, video sequences and GIFs), AVSourceUpdateOther.cpp
// (compositions, solids, custom providers), AVSourceLandmarks.cpp (the face-landmark graph).
//
// No lock: every operation runs on the thread that owns the render tree and its GL context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/ColorFormat.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/ZeReplaceableAssetInfo.h"
#include "Render/Sources/AVFileType.h"
#include "Render/Sources/AVSourceType.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Sources/VideoSequenceData.h"
#include "Render/Sources/VideoSourceMetadata.h"

namespace Tolvane::Core {

class BaseVideoSourceProvider;
class RenderAVLayer;
class VideoSequenceDelegate;
class RenderComp;
class RenderManager;
class RotateRenderPass;
class SourceManager;
class TextSourceProvider;
struct TLPixelData;

class AVSource : public GLBase {
public:
    // Source times a frame needs, by source key (seconds; image indexes for image sequences).
    using SourceTimes = std::map<std::string, std::vector<double>>;

    // A still image held in memory (a copy of the bytes is kept).
    AVSource(std::string key, RenderManager* manager, const char* bytes, unsigned long length);
    // A media file; frame rate 0 means the media's own rate.
    AVSource(std::string key, RenderManager* manager, const std::string& mainFile,
             double frameRate);
    // A custom frame provider.
    AVSource(std::string key, RenderManager* manager,
             std::shared_ptr<BaseVideoSourceProvider> provider, double frameRate);
    // An image sequence (the list must not be empty).
    AVSource(std::string key, RenderManager* manager, const std::vector<std::string>& files,
             double frameRate);
    // A GL texture that belongs to its maker.
    AVSource(std::string key, RenderManager* manager, std::shared_ptr<GLTexture> texture,
             ColorFormat format, int width, int height);
    // A nested composition.
    AVSource(std::string key, RenderManager* manager, RenderComp* comp);
    // A solid colour.
    AVSource(std::string key, RenderManager* manager, const ColorT<float>& color, int width,
             int height);
    // Rendered text: the provider lays the text out and draws it each frame.
    AVSource(std::string key, RenderManager* manager, std::shared_ptr<TextSourceProvider> provider);
    // A video sequence (a copy of the description is kept); the delegate is not owned.
    AVSource(std::string key, RenderManager* manager, const VideoSequenceData& data,
             VideoSequenceDelegate* delegate);
    // A fresh key and no users; a composition source gets its own copy of the composition.
    AVSource(const AVSource& other);
    AVSource& operator=(const AVSource&) = delete;
    ~AVSource() override;

    // --- Plain accessors ---
    const std::string& key() const { return mKey; }
    const std::string& mainFile() const { return mMainFile; }
    const unsigned char* imageData() const { return mImageData; }
    uint64_t imageSize() const { return mImageSize; }
    const std::vector<std::string>& imageSequenceFiles() const { return mImageSequenceFiles; }
    const VideoSequenceData* videoSequenceData() const { return mVideoSequenceData.get(); }
    VideoSequenceDelegate* videoSequenceDelegate() const { return mVideoSequenceDelegate; }
    AVSourceType sourceType() const { return mSourceType; }
    AVFileType fileType() const { return mFileType; }
    RenderComp* sourceComp() const { return mSourceComp; }
    ColorT<float>& sourceColor() { return mColor; }
    // A solid source showing its own colour (not a texture handed to it).
    bool showsOwnSolidColour() const {
        return mSourceType == kAVSourceTypeSolid && (!mMainTexture || mOwnsMainTexture);
    }
    double frameRate() const { return mFrameRate; }
    void setFrameRate(double fps) { mFrameRate = fps; }
    void setSize(const Vec2i& size) { mSize = size; }
    const std::string& getConfigJson() const { return mConfigJson; }
    float pixelAspectRatio() const { return mPixelAspectRatio; }
    ZeReplaceableAssetInfo& sourceExtraAttribute() { return mExtraAttribute; }
    const std::shared_ptr<BaseVideoSourceProvider>& provider() const { return mProvider; }
    std::shared_ptr<TextSourceProvider> getTextProvider() const { return mTextProvider; }
    // Text sources: the pending overrides (null before the first setUserTextData).
    const UserTextData* getUserTextData() const { return mUserTextData.get(); }
    // Text sources only: keeps a copy, handed to the provider at the next text frame.
    void setUserTextData(const UserTextData& data);
    bool noneUseThisSource() const { return mUsers.empty(); }
    // The media information could be read.
    bool isValid() const { return mValid; }
    RenderManager* manager() const { return mManager; }
    // Seconds added to every time a layer asks for (stickers shift their sources with it).
    double timeOffset() const { return mTimeOffset; }
    void setTimeOffset(double seconds) { mTimeOffset = seconds; }
    bool playback() const { return mPlayback; }
    // The registry entry under key() is this source.
    bool registered() const;
    // The render manager swaps the keys of two sources when it replaces one by the other.
    void setKey(std::string key) { mKey = std::move(key); }
    // Whether setConfigJson may still take the size from the asset description.
    bool sizeFromDescription() const { return mSizeFromDescription; }
    void setSizeFromDescription(bool allow) { mSizeFromDescription = allow; }

    // --- Information (AVSource.cpp) ---
    // The size, converted by the tree's resolution ratio when scaled.
    int width(bool scaled) const;
    int height(bool scaled) const;
    // Reads validity, kind, size (when updateSize), colour format and clip range.
    void loadSourceInfo(bool updateSize);
    // Makes a quarter-turn pass for rotated pictures; true when width and height exchange.
    bool prepareRotatePass(VideoSourceMetadata& metadata);
    // The sequence file at index (the last one past the end), else the main file.
    std::string getFullFilePath(unsigned long index) const;
    // The same, turned into its reduced-resolution variant for the tree's ratio (cached).
    std::string getFullFilePathWithResolutionRatio(unsigned long index);
    // Stores the asset description; its "size" [w, h] replaces the size while allowed.
    void setConfigJson(const std::string& text);
    // File sources only: a new file; the record is reset and the size kept.
    void setMainMediaFile(const std::string& path);
    // Image sequences only: new files (a non-empty list).
    void setImageSequenceFiles(const std::vector<std::string>& files);
    // Texture and solid sources only.
    void setMainTexture(const std::shared_ptr<GLTexture>& texture);
    // Composition sources only: shows the composition and takes its size.
    void setSourceComp(RenderComp* comp);
    // The user-file record; clip ranges of videos and GIFs are clamped to the media.
    void setSourceExtraAttribute(const ZeReplaceableAssetInfo& record);
    void setPlayback(bool backwards);
    // Marks the compositions of every user dirty.
    void markDirty(bool dirty);
    bool hasAnimatedSource();
    TimeUnit sourceDuration();
    double originalFrameRate();

    // --- Users and unloading (AVSourceLifecycle.cpp) ---
    void useThisSource(RenderAVLayer* layer);
    void unuseThisSource(RenderAVLayer* layer);
    std::set<RenderAVLayer*> passesUseThisSource() const { return mUsers; }
    // The layer stops drawing the source; the data go when no user needs them any more.
    void unload(RenderAVLayer* layer);
    void handleSourceRelease(bool releaseProvider);
    // Drops decoded frames and textures; pooled and cached textures are only let go.
    void forceUnload(bool releaseProvider, bool unloadComp);

    // --- Per frame (AVSourceUpdate.cpp, AVSourceUpdateOther.cpp) ---
    // Brings the source to the layer's time; draw false only prepares a nested composition.
    void update(RenderAVLayer* layer, const TimeUnit& time, bool draw);
    // The current picture; the tree's 10 x 10 transparent texture when there is none.
    std::shared_ptr<GLTexture> glTexture();
    // Records the source times the decode cache will need for the layer's time.
    void generateSourceTime(RenderAVLayer* layer, const TimeUnit& time, SourceTimes& needs);
    // Composition sources: keep each rendered frame by time (depth-peeled batches).
    void setCacheCompTextureForOIT(bool on);
    // The source time a file source shows at a layer time (offset already added): seconds for
    // videos, video sequences and GIFs, the image index for image sequences, 0 for still
    // images. The decode cache's needs and the per-frame update both come from it, so a
    // prefetched frame and a requested frame have one key. False for other sources.
    bool cacheSourceTime(const RenderAVLayer* layer, const TimeUnit& time, double& seconds);
    // The decode cache is going away: forget the rotation pass it owns.
    void releaseSharedRotatePass();

    // --- Face landmarks (AVSourceLandmarks.cpp) ---
    // A live custom provider's frames can feed a face-landmark graph (FaceLandmarkFunctions.h):
    // every new frame is handed to it as the frame is read. Makes and starts the source's graph
    // with the two values when it has none; a graph that does not start is destroyed with the
    // log line "Start face detection failed!". Nothing while no landmark library is loaded.
    void addFaceLandmarkDetection(bool flag, int mode);
    // Stops and destroys the graph, when there is one.
    void removeFaceLandmarkDetection();
    // Several users may want the graph at once (face reshaping, face stickers): each holds a
    // claim under its own address. A user's first claim asks for the graph
    // (addFaceLandmarkDetection with the two values) when there is none; a claim from a user
    // already holding one changes nothing, so a graph that did not start is not tried again
    // on every frame. False when the user already held a claim.
    bool claimFaceLandmarks(const void* user, bool flag, int mode);
    // Drops the user's claim; the last one going stops and destroys the graph. Nothing for a
    // user without a claim.
    void releaseFaceLandmarks(const void* user);
    // The graph, or null.
    void* faceLandmarkGraph() const { return mLandmarkGraph; }

    // The media time of a layer time for media of metadata (rate, clip, loop or hold, backwards).
    TimeUnit mediaTime(const RenderAVLayer* layer, const TimeUnit& time,
                       VideoSourceMetadata& metadata) const;
    // The image of an image sequence shown at a layer time.
    int64_t imageSequenceIndex(const RenderAVLayer* layer, const TimeUnit& time) const;
    // The time of the nested composition for a layer time (rate, loop, backwards).
    TimeUnit compTime(const TimeUnit& time) const;

private:
    void initialise(RenderManager* manager, AVSourceType sourceType, AVFileType fileType);
    void registerWithManager();
    void loopFromSettings();
    void normaliseClip(double mediaLength);
    void loadFileInfo(bool updateSize);
    // Video and GIF files, video sequences and custom providers (AVSourceMedia.cpp).
    void loadMovingMediaInfo(bool gif, const std::string& path, bool updateSize);
    void loadVideoSequenceInfo(bool updateSize);
    // The metadata of a video sequence, from its description.
    VideoSourceMetadata sequenceMetadata() const;
    // The metadata of a video or GIF file: its decoder's when it has one, else the tree's cache.
    VideoSourceMetadata* fileMetadata();
    void loadCustomInfo(bool updateSize);
    double movingMediaLength();
    TimeUnit movingMediaDuration();
    double movingMediaFrameRate();
    TimeUnit customDuration();
    double customFrameRate();
    std::string resolvedPath(const std::string& base);

    void updateAVFile(RenderAVLayer* layer, const TimeUnit& time);
    // Videos and video sequences, and GIFs, through frame sources of their own
    // (AVSourceUpdateVideo.cpp).
    void updateVideo(RenderAVLayer* layer, const TimeUnit& time);
    void updateGif(RenderAVLayer* layer, const TimeUnit& time);
    // One read through the source's own decoder (made when there is none): false when the
    // decoder failed, true otherwise (also when the frame did not change).
    bool readVideo(RenderAVLayer* layer, const TimeUnit& time);
    bool readGif(RenderAVLayer* layer, const TimeUnit& time);
    // One of those reads; when it fails, the decoder and its memory go and the read is tried
    // once more, and a second failure loses the file (loseMedia).
    using Read = bool (AVSource::*)(RenderAVLayer*, const TimeUnit&);
    void readOrLose(Read read, RenderAVLayer* layer, const TimeUnit& time);
    // The file cannot be decoded, also after its decoder and memory were given back and the
    // read tried again: the source shows nothing from now on and the tree notes the medium
    // (RenderManager::noteLostMedia) with why.
    void loseMedia(const std::string& why);
    void updateImage(RenderAVLayer* layer, const TimeUnit& time);
    void updateImageSequence(RenderAVLayer* layer, const TimeUnit& time);
    void updateComp(RenderAVLayer* layer, const TimeUnit& time, bool force, bool draw);
    void drawAndKeepComp(std::shared_ptr<GLTexture> texture);
    void updateSolidColor(RenderAVLayer* layer, const TimeUnit& time);
    void updateCustomProvider(RenderAVLayer* layer, const TimeUnit& time);
    void updateText(RenderAVLayer* layer, const TimeUnit& time);
    // Hands the provider's new frame, when there is one, to the landmark graph.
    void feedLandmarkGraph(const VideoSourceMetadata& metadata);
    // Draws mMainTexture upright into mRotatedTexture.
    void rotate();
    // The tree's decode cache, or null.
    SourceManager* sourceCache() const;
    // Registers a file source with the decode cache when the tree has one.
    void registerWithCache();
    // Deletes the rotation pass unless the decode cache owns it.
    void dropRotatePass();
    // The per-frame updates through the decode cache (AVSourceUpdateCached.cpp).
    void updateVideoCached(RenderAVLayer* layer, const TimeUnit& time);
    void updateGifCached(RenderAVLayer* layer, const TimeUnit& time);
    void updateImageCached();
    void updateImageSequenceCached(int64_t index);
    // Puts a frame of the cache into the source's texture; when the texture's storage is
    // refused, the cache gives back what it holds and the frame is tried once more, and a frame
    // refused again loses the file (SourceManager::loseSource). False when it is not shown.
    bool showCachedFrame(const std::shared_ptr<TLPixelData>& frame);
    // A copy of the tree's metadata of the video or GIF file; false when there is none.
    bool cachedFileMetadata(VideoSourceMetadata& metadata);

    std::set<RenderAVLayer*> mUnloadedUsers;
    std::set<RenderAVLayer*> mUsers;
    bool mCacheCompTextureForOIT = false;
    std::map<int64_t, std::shared_ptr<GLTexture>> mCompTextureCache;
    double mTimeOffset = 0.0;
    bool mPlayback = false;
    ChangeMarker mChangeMarker;
    bool mValid = true;
    // The file could not be decoded while a frame was drawn (loseMedia); a new file clears it.
    bool mMediaLost = false;
    bool mSizeFromDescription = true;
    ZeReplaceableAssetInfo mExtraAttribute;
    Vec2i mSize;
    double mFrameRate = 0.0;
    std::string mKey;
    std::string mMainFile;
    std::string mResolvedMainFile;
    unsigned char* mImageData = nullptr;
    uint64_t mImageSize = 0;
    std::string mConfigJson;
    std::vector<std::string> mImageSequenceFiles;
    std::vector<std::string> mResolvedSequenceFiles;
    std::unique_ptr<VideoSequenceData> mVideoSequenceData;
    std::shared_ptr<GLTexture> mMainTexture;
    // mMainTexture was made by this source (solid fill, image upload) and its GL name is ours
    // to delete; pooled and cached textures are only let go.
    bool mOwnsMainTexture = false;
    std::shared_ptr<GLTexture> mRotatedTexture;
    TimeUnit mLastTime;
    // The drawn frame (RenderManager::drawnFrames) whose picture a live provider gave last.
    uint64_t mLivePulledFrame = kNoFramePulled;
    double mLastSourceTime = kNoSourceTime;
    std::shared_ptr<BaseVideoSourceProvider> mProvider;
    std::shared_ptr<TextSourceProvider> mTextProvider;
    std::unique_ptr<UserTextData> mUserTextData;
    bool mUserTextDirty = true;
    RotateRenderPass* mRotatePass = nullptr;
    // mRotatePass belongs to the decode cache's entry of this file.
    bool mRotatePassShared = false;
    ColorFormat mColorFormat = ColorFormatRGBA;
    AVFileType mFileType = kAVFileTypeNone;
    AVSourceType mSourceType = kAVSourceTypeNone;
    ColorT<float> mColor;
    RenderComp* mSourceComp = nullptr;
    float mPixelAspectRatio = 1.0f;
    RenderManager* mManager = nullptr;
    VideoSequenceDelegate* mVideoSequenceDelegate = nullptr;
    // Owned; made and destroyed through the landmark library's table.
    void* mLandmarkGraph = nullptr;
    // The users that want the graph (claimFaceLandmarks).
    std::set<const void*> mLandmarkClaims;

    static constexpr double kNoSourceTime = -1000.0;
    static constexpr uint64_t kNoFramePulled = ~static_cast<uint64_t>(0);
};

// Records a need: a composition source asks its composition (which asks its layers); any other
// source appends the seconds under its key.
void InputData(AVSource* source, AVSource::SourceTimes& needs, double seconds,
               const TimeUnit& time);

}  // namespace Tolvane::Core
