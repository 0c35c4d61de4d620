// The decode cache of one render tree, made by the render manager when the tree's render
// settings switch source caching on, with the settings' cache size as its budget.
//
// Every media source of kind "file" registers here; sources that show the same file (or file
// list) share one SourceData, which owns that file's decoders and its decoded frames (CPU copies
// in TLPixelData, keyed by SourceFrameKey). Whenever the tree moves to a frame (setFrameIndex,
// told by the render manager before and after drawing) the cache asks the tree what every source
// needs for that frame and the nineteen after it, weighs every entry by how near its needs are
// and queues decoding tasks on a pool of three workers, the most needed entries first; it keeps
// memory within the budget by unloading the least needed entries or their unneeded frames. A
// frame that is not ready when the drawing thread asks for it (getDataFromManager) is decoded at
// once on that thread. When that decode fails (memory that has run out, or any other reason) the
// cache gives back everything it holds (its queued and running tasks end, every decoded frame
// and decoder goes) and the drawing thread tries once more; a video, GIF or still image that
// still cannot be decoded is lost: left out of the frames from then on and reported to the
// render manager with the media that cannot be used (RenderManager::noteLostMedia).
//
// The cache never changes a picture: the decoders read the exact source time the media source
// would read itself, and only copy frames into memory (no GL context off the drawing thread).
//
// The static helpers pick reduced-resolution variants of media files ("a_ze75.mp4",
// "a_ze50.mp4", "a_ze25.mp4" beside "a.mp4") and are used by every media source.
//
// Threads: registration, frame requests, synchronous loads and frame moves run on the tree's
// drawing thread; background tasks on the pool. Locks, always in this order: the weight lock
// (weights, request lists, the request cache, users), the data lock (the entry table, frames;
// never held while decoding), an entry's decoder lock. usedSize and the flags are atomic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Render/Foundation/ThreadPool.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Sources/SourceData.h"
#include "Render/Sources/VideoSourceMetadata.h"

namespace Tolvane::Core {

class AVSource;
class BaseVideoSourceProvider;
class RenderManager;
class RotateRenderPass;

// The window of composition frames around the predicted frame p whose needs are weighed.
enum ZeAssetTimeSeekPredictMode : int32_t {
    ZeAssetTimeSeekPredictForward = 0,        // p .. p + 19
    ZeAssetTimeSeekPredictForwardBack = 1,    // p - 3 .. p + 16
    ZeAssetTimeSeekPredictForwardShort = 2,   // p - 3 .. p + 6
    ZeAssetTimeSeekPredictBackward = 3,       // p .. p - 19
    ZeAssetTimeSeekPredictBackwardBack = 4,   // p + 3 .. p - 16
    ZeAssetTimeSeekPredictBackwardShort = 5,  // p + 3 .. p - 6
};

// What the cache did, for tests and the benchmark.
struct SourceManagerCounters {
    int64_t servedReady = 0;          // requests answered with a frame already decoded
    int64_t decodedOnRequest = 0;     // frames decoded on the drawing thread
    int64_t waitedForWorker = 0;      // requests answered by waiting for a running task
    int64_t decodedInBackground = 0;  // frames decoded by the workers
    int64_t requestNanoseconds = 0;   // time the drawing thread spent decoding on request
    int64_t waitNanoseconds = 0;      // time it spent waiting for a running task's frame
    int64_t peakUsedSize = 0;         // highest usedSize seen
    int64_t tasksQueued = 0;
    int64_t tasksRun = 0;
    int64_t entriesUnloaded = 0;
    int64_t decodersOpened = 0;  // video and GIF decoders made, background and synchronous
};

class SourceManager {
public:
    using SourceTimes = std::map<std::string, std::vector<double>>;
    // The needs of one composition frame: source id -> source times.
    using NeedsFunction = std::function<void(int64_t frame, SourceTimes& needs)>;

    // The budget is at least 50 MiB.
    static constexpr int64_t kMinimumCacheSize = 50LL * 1024 * 1024;
    // Still images whose decoded frame is larger than this (12.5 MiB, so 4000 x 3000 is) are
    // only decoded on request.
    static constexpr int64_t kLargeImageBytes = 13107200;
    // Threads of every video decoder the cache opens. The cache's parallelism is its workers and
    // the drawing thread; one thread per decoder starts at once (no thread start-up, no frames
    // queued ahead before the first comes out), which is what a frame wanted now needs.
    static constexpr int kCacheDecoderThreads = 1;

    explicit SourceManager(int64_t cacheSize);
    ~SourceManager();
    SourceManager(const SourceManager&) = delete;
    SourceManager& operator=(const SourceManager&) = delete;

    // Binds the cache to the tree and takes its frame rate and resolution ratio.
    void loadFromManager(RenderManager* manager);
    void resetCacheSize(int64_t size);
    void setFrameRate(double fps);
    // Replaces where the needs of a frame come from (the tree by default).
    void setNeedsFunction(NeedsFunction needs);
    // The resolution ratio used to pick file variants (the tree's by default).
    void setResolutionRatio(float ratio);

    // --- Registration ---
    // Registers a file source (or updates its registration); the entry or null. A new video or
    // GIF entry has its background decoder opened and its first frame read on a worker at once,
    // while the tree is still being built, so that the drawing thread need not open the file.
    SourceData* addSource(AVSource* source);
    // The source time of the first frame the tree will draw from the source: the read-ahead of
    // its file reads that frame instead of the one at 0 when it has not begun yet. Given before
    // the source registers, it is kept for the registration. Also taken, with the same effect,
    // from a clip start of the source (played forwards) and from the needs of the frame of the
    // first plan (setFrameIndex).
    void setFirstUseTime(const std::string& id, double seconds);
    // The entry of a registered source id, or null.
    SourceData* getSourceData(const std::string& id);
    // Whether the file of a registered source id is lost (getDataFromManager).
    bool isLost(const std::string& id);
    // The drawing thread cannot use the frames of the source id's file (a frame the cache gave
    // could not be shown, also after giving back givenBack bytes): the file is lost as when it
    // cannot be decoded, with `why`.
    void loseSource(const std::string& id, int64_t givenBack, const std::string& why);
    // The source left the tree: its entry is unloaded when no other source uses it.
    void deleteSource(const std::string& id);
    void removeAllSource();

    // --- Frames ---
    // The frame of the source at the source time (seconds; an image index for image sequences,
    // 0 for still images): the cached one, else decoded now. Empty when there is none.
    // A file that cannot be decoded even after the cache gave back what it held gives null, at
    // once, from then on (see above).
    std::shared_ptr<TLPixelData> getDataFromManager(const std::string& id, double seconds);
    std::shared_ptr<TLPixelData> synLoadPixelData(SourceData* entry, double seconds);
    // Takes the entry's size from the metadata and makes its quarter-turn pass when the
    // picture is rotated and the entry has none.
    void prepareRotatePass(SourceData* entry, const VideoSourceMetadata& metadata);
    // The rotation pass of a registered source's entry, made from the metadata when missing.
    RotateRenderPass* rotatePassFor(const std::string& id, const VideoSourceMetadata& metadata);

    // --- Prediction and loading ---
    // Moves the cache to a composition frame: re-weighs and queues the loading tasks.
    void setFrameIndex(int64_t frame);
    void setPredictIndex(int64_t frame);
    void setPredictMode(ZeAssetTimeSeekPredictMode mode) { mPredictMode = mode; }
    void setRequestRealTime(bool realTime) { mRequestRealTime = realTime; }
    // Forgets recorded needs after a jump or a replacement.
    void timeChanged();
    void setCallBack(std::function<void()> callback);
    // Drops the queued tasks and every decoded frame.
    void cleanLoadSource();
    // Gives back everything the cache holds: the queued tasks are dropped, the running ones
    // waited for, and every entry's decoded frames and decoders released. The bytes of decoded
    // frames it held. Not while the caller holds a lock of the cache.
    int64_t giveBack();
    // Evicts until usedSize + reserve fits the budget; true when usedSize <= cacheSize.
    bool keepMemorySize(int64_t reserve);
    // One background task: decodes the requested frames of the entry.
    void loadSource(SourceData* entry, const SourceFrameRequests& requests);
    // Waits until no task is queued or running (tests and the benchmark).
    void waitForTasks();

    int64_t frameIndex() const { return mFrameIndex.load(); }
    int64_t predictIndex() const { return mPredictIndex.load(); }
    double frameRate() const { return mFrameRate; }
    int64_t cacheSize() const { return mCacheSize.load(); }
    int64_t reserveSize() const { return mReserveSize.load(); }
    int64_t usedSize() const { return mUsedSize.load(); }
    RenderManager* renderManager() const { return mRenderManager; }
    SourceManagerCounters counters() const;
    void resetCounters();
    // The weight of an entry and its requested keys after the last weighting.
    int64_t weightOf(const std::string& id);
    std::vector<int64_t> requestedKeysOf(const std::string& id);
    // The keys of the decoded frames of an entry.
    std::vector<int64_t> frameKeysOf(const std::string& id);
    size_t entryCount();

    // --- Resolution variants ---
    // The variant of the path for the cache's ratio (remembered per path and ratio).
    std::string pathWithResolution(const std::string& path);
    // The path with the suffix "_ze75" (kind 0), "_ze50" (1) or "_ze25" (2) before the extension
    // of its file name (at the end when the file name has none); other kinds leave it unchanged.
    static std::string AddResolutionSuffix(const std::string& path, int kind);
    // The largest variant allowed for the ratio that exists (the file itself from 0.87, "_ze75"
    // above 0.67, "_ze50" above 0.34, else "_ze25"), falling back to smaller variants and finally
    // to the path itself.
    static std::string GetPathWithResolutionScale(const std::string& path, float ratio);
    // The path itself (scale 1), else the first existing variant (0.75, 0.5, 0.25), which
    // replaces path. False, nothing changed, when none exists.
    static bool FileExist(float& scale, std::string& path);
    // The weight of a need d frames from the predicted frame: 2^(20 - d), 0 beyond 20 frames.
    static int64_t NeedWeight(int64_t distance);
    // The least weight that keeps a still image of the size under memory pressure.
    static int64_t ImageKeepWeight(int64_t width, int64_t height);

private:
    SourceData* updateSourceDataFromAVSource(AVSource* source);
    void describeEntry(SourceData& entry, AVSource* source, const std::string& resolved);
    VideoSourceMetadata videoMetadata(const std::string& path, bool gif);
    // A decoder of the entry's file; threads as for VideoSourceProvider::setDecoderThreads.
    std::unique_ptr<BaseVideoSourceProvider> makeDecoder(SourceData& entry, int threads);
    void reweigh();
    // Queues a task on the pool, counted for waitForTasks until it ran or was dropped unrun.
    void queueTask(int32_t priority, std::function<void()> task);
    // For a new video or GIF entry whose background decoder is not open yet: queues a task that
    // opens it and reads the frame at the entry's aheadSeconds (as it is when the task starts)
    // into the cache, so that the first draw finds the file open and its first frame decoded or
    // in decoding.
    void readFirstFrameAhead(SourceData* entry);
    // Under the data lock: points a read-ahead that has not begun at the source time.
    static void aimReadAhead(SourceData& entry, double seconds);
    void groupWeightSource();
    void manageLoadSource();
    std::vector<int64_t> predictWindow() const;
    void needsOf(int64_t frame, SourceTimes& needs);
    void loadVideo(SourceData* entry, const SourceFrameRequests& requests);
    void decodeVideoFrames(SourceData* entry, const SourceFrameRequests& requests);
    void loadGif(SourceData* entry, const SourceFrameRequests& requests);
    void loadImage(SourceData* entry);
    void loadImageSequence(SourceData* entry, const SourceFrameRequests& requests);
    // Under the data lock.
    void storeFrame(TLPixelData& frame, uint8_t* pixels, const SourceData& entry,
                    const TimeUnit& timestamp, bool upright);
    // A decoded frame on its way into the cache; pixels are malloc'ed and owned by the call.
    struct DecodedFrame {
        uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        ColorFormat format = ColorFormatNone;
        TimeUnit timestamp;
        bool upright = false;
    };
    enum class DecodeStep { Read, Unloaded, NoDecoder };
    // Under the entry's decoder lock: opens the background decoder when there is none and reads
    // the request's frame into decoded. Unloaded when stopWhenUnloaded and the entry was unloaded
    // meanwhile; NoDecoder when it cannot be opened (dropped, and the entry no longer loading).
    DecodeStep decodeWithProvider(SourceData& entry, const SourceFrameRequest& request,
                                  bool stopWhenUnloaded, DecodedFrame& decoded);
    // Whether the frame under key holds pixels; makes its slot when there is none.
    bool holdsFrame(SourceData& entry, int64_t key);
    // Under the data lock: the entry's slot under key, made when there is none. The slot is made
    // before it joins the entry's frames, so that an allocation that fails leaves no empty slot
    // there for the readers of the frames to meet.
    static std::shared_ptr<TLPixelData>& frameSlot(SourceData& entry, int64_t key);
    // On the drawing thread: reads the frame at seconds through the entry's background decoder
    // when no task is using it, else through the synchronous one. False when the file cannot be
    // decoded.
    bool decodeOnRequest(SourceData& entry, double seconds, DecodedFrame& decoded);
    // Stores a frame decoded off the data lock when its slot still wants it, else frees it;
    // clearLoading ends the slot's loading mark either way.
    void storeDecodedFrame(SourceData& entry, int64_t key, const DecodedFrame& decoded,
                           bool clearLoading);
    void unloadSource(SourceData* entry);
    // Whether a failed decode on request is tried again after giving back, and the file lost
    // when that fails too: videos, GIFs and still images. (The files of a sequence may be
    // missing by design: a gap shows no frame.)
    static bool losesFailedFrames(const SourceData& entry);
    // The drawing thread could not use the entry after giving back givenBack bytes: marks it
    // lost, releases what it holds and tells the render manager why.
    void loseEntry(SourceData& entry, int64_t givenBack, const std::string& why);
    void unloadSourceDataWithMultiplePixel(SourceData* entry, const SourceFrameRequests& keep);
    void addUsed(int64_t delta);
    // Size of a decoder's current frame: the open file's for a sequence, else the metadata's.
    static void decodedSize(BaseVideoSourceProvider& provider, AVFileType type, int& width,
                            int& height);
    void taskFinished();
    uint8_t* decodeImage(SourceData& entry, size_t index, int& width, int& height,
                         ColorFormat& format, bool& flipped);

    RenderManager* mRenderManager = nullptr;
    std::atomic<int64_t> mCacheSize{0};
    std::atomic<int64_t> mUsedSize{0};
    std::atomic<int64_t> mReserveSize{0};
    std::atomic<int64_t> mFrameIndex{-1};
    std::atomic<int64_t> mPredictIndex{-1};
    double mFrameRate = 0.0;
    int32_t mNoPathImageCount = 0;
    std::map<std::string, std::unique_ptr<SourceData>> mSources;
    std::map<std::string, std::string> mSourceKeys;
    // First-use times given for source ids (setFirstUseTime), under the data lock.
    std::map<std::string, double> mFirstUseTimes;
    std::map<int64_t, std::vector<SourceData*>, std::greater<int64_t>> mWeightedSources;
    ZeAssetTimeSeekPredictMode mPredictMode = ZeAssetTimeSeekPredictForward;
    std::deque<int64_t> mRequestOrder;
    std::map<int64_t, SourceTimes> mRequestCache;
    bool mRequestRealTime = true;
    NeedsFunction mNeeds;
    ThreadPool mPool;
    std::mutex mDataLock;
    // Signalled (with the data lock) when a background frame is stored or a task ends.
    std::condition_variable mFrameStored;
    std::mutex mWeightLock;
    std::mutex mResolutionLock;
    std::map<std::string, std::string> mResolutionPaths;
    std::atomic<float> mResolutionRatio{1.0f};
    // Tasks queued or running, for waitForTasks.
    std::mutex mTaskCountLock;
    std::condition_variable mTaskCountChanged;
    int64_t mTasksPending = 0;
    std::atomic<int64_t> mServedReady{0};
    std::atomic<int64_t> mDecodedOnRequest{0};
    std::atomic<int64_t> mWaitedForWorker{0};
    std::atomic<int64_t> mDecodedInBackground{0};
    std::atomic<int64_t> mRequestNanoseconds{0};
    std::atomic<int64_t> mWaitNanoseconds{0};
    std::atomic<int64_t> mPeakUsedSize{0};
    std::atomic<int64_t> mTasksQueued{0};
    std::atomic<int64_t> mTasksRun{0};
    std::atomic<int64_t> mEntriesUnloaded{0};
    std::atomic<int64_t> mDecodersOpened{0};
};

}  // namespace Tolvane::Core
