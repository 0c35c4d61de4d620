// The active half of the decode cache: which frames the next composition frames need
// (prediction and weighting), the background tasks that decode them on the pool, and eviction
// within the memory budget.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"

namespace Tolvane::Core {

namespace {

// Frames of the window whose needs are requested: videos and GIFs ten deep, the rest five.
constexpr size_t kShallowDepth = 5;
constexpr size_t kDeepDepth = 10;
// Window length in frames, and how many frames' needs the request cache keeps.
constexpr int64_t kWindow = 20;
constexpr size_t kRequestCacheFrames = 20;
// A video task stops when the tree has moved this many frames beyond where it began.
constexpr int64_t kTaskFrameLimit = 5;
// Weight at which a moving picture keeps its requested frames under pressure: needed at the
// predicted frame or the one next to it.
constexpr int64_t kKeepWeight = 524288;

// Binary search, so requests must be sorted by key. groupWeightSource leaves its lists that way,
// and the one-element list of the read-ahead is sorted by nature.
bool requestHolds(const SourceFrameRequests& requests, int64_t key) {
    auto it = std::lower_bound(requests.begin(), requests.end(), SourceFrameRequest{key, 0.0});
    return it != requests.end() && it->key == key;
}

}  // namespace

// Each frame of distance halves the weight: 1048576 at the predicted frame, 524288 one frame away,
// 1 at twenty and 0 from twenty-one. A need therefore outweighs all the needs of one source
// further out in the same direction together.
int64_t SourceManager::NeedWeight(int64_t distance) {
    if (distance < 0) distance = -distance;
    if (distance > 20) return 0;
    return int64_t{1} << (20 - distance);
}

// Larger images are kept at lower weights, since they cost more to decode again. 1920 x 1080 is
// 2.07 megapixels, which makes 2 steps and a weight of 2^18 = 262144; 4000 x 3000 is 12
// megapixels, 5 steps and 2^15 = 32768.
int64_t SourceManager::ImageKeepWeight(int64_t width, int64_t height) {
    const double megapixels = static_cast<double>(width) * static_cast<double>(height) / 1e6;
    const int64_t steps = static_cast<int64_t>(std::ceil(megapixels / 3.0)) + 1;
    // The clamp keeps the shift from going negative: from 57 megapixels on the result stays at 1,
    // so any need at all keeps the image.
    const int64_t exponent = std::clamp<int64_t>(20 - steps, 0, 20);
    return int64_t{1} << exponent;
}

// --- Frame moves ---

void SourceManager::setFrameIndex(int64_t frame) {
    // Asking for the current frame again leaves the plan and its queued tasks alone, so calls
    // before and after drawing the same frame cost nothing.
    if (frame == mFrameIndex.load()) return;
    // The queued tasks were planned for the old frame and go before the new plan is made. A video
    // task already running notices the move itself, by comparing mFrameIndex with its own limit.
    mPool.removeAllTask();
    mFrameIndex = frame;
    mPredictIndex = frame;
    if (mRenderManager != nullptr) {
        std::shared_ptr<RenderSettings> settings = mRenderManager->renderSettings();
        if (settings) mResolutionRatio = settings->resolutionRatio();
    }
    reweigh();
}

// Moves the centre of the window and leaves mFrameIndex where it is; predictWindow then puts the
// drawn frame ahead of the predicted ones.
void SourceManager::setPredictIndex(int64_t frame) {
    if (frame == mPredictIndex.load()) return;
    mPool.removeAllTask();
    mPredictIndex = frame;
    reweigh();
}

void SourceManager::reweigh() {
    {
        // Held for the grouping alone: manageLoadSource and keepMemorySize take this lock
        // themselves, and a std::mutex locked twice by one thread would deadlock.
        std::lock_guard<std::mutex> weight(mWeightLock);
        mWeightedSources.clear();
        groupWeightSource();
    }
    manageLoadSource();
}

void SourceManager::timeChanged() {
    // With real-time requests groupWeightSource asks for the needs afresh and does not read the
    // recorded ones.
    if (mRequestRealTime) return;
    std::lock_guard<std::mutex> weight(mWeightLock);
    mRequestOrder.clear();
    mRequestCache.clear();
}

void SourceManager::setCallBack(std::function<void()> callback) {
    mPool.setCallBack(std::move(callback));
}

// The order of the result matters as much as its content: groupWeightSource requests frames by
// their position in this list, not by their distance from p. With p = 100, the forward-back mode
// gives 97 to 116, so its five leading places are 97 to 101.
std::vector<int64_t> SourceManager::predictWindow() const {
    const int64_t p = mPredictIndex.load();
    // These starting values are the plain forward window, which has no case of its own below.
    int64_t first = p, step = 1, count = kWindow;
    switch (mPredictMode) {
        case ZeAssetTimeSeekPredictForwardBack:
            first = p - 3;
            break;
        case ZeAssetTimeSeekPredictForwardShort:
            first = p - 3;
            count = 10;
            break;
        case ZeAssetTimeSeekPredictBackward:
            step = -1;
            break;
        case ZeAssetTimeSeekPredictBackwardBack:
            first = p + 3;
            step = -1;
            break;
        case ZeAssetTimeSeekPredictBackwardShort:
            first = p + 3;
            step = -1;
            count = 10;
            break;
        default:
            break;
    }
    std::vector<int64_t> frames;
    frames.reserve(static_cast<size_t>(count) + 1);
    // While the prediction runs apart from the drawn frame, the drawn one takes the first place
    // and the list is one longer, up to 21 frames.
    if (mFrameIndex.load() != p) frames.push_back(mFrameIndex.load());
    for (int64_t i = 0; i < count; ++i) frames.push_back(first + i * step);
    return frames;
}

// With neither a function nor a tree with a positive frame rate, needs stays as it came, which is
// empty in groupWeightSource; the entries then weigh 0.
void SourceManager::needsOf(int64_t frame, SourceTimes& needs) {
    if (mNeeds) {
        mNeeds(frame, needs);
    } else if (mRenderManager != nullptr && mFrameRate > 0.0) {
        mRenderManager->generateSourceTime(TimeUnit(frame, mFrameRate), needs);
    }
}

// Call with the weight lock held. It resets all entries, adds up needs frame by frame, then sorts
// the requests and groups the entries by weight. The data lock is taken in short stretches and is
// free while needsOf asks the tree, so workers can store frames meanwhile.
void SourceManager::groupWeightSource() {
    {
        std::lock_guard<std::mutex> data(mDataLock);
        for (auto& entry : mSources) {
            entry.second->weight = 0;
            entry.second->requested.clear();
        }
    }
    const std::vector<int64_t> frames = predictWindow();
    const int64_t p = mPredictIndex.load();
    SourceTimes needs;
    for (size_t m = 0; m < frames.size(); ++m) {
        const int64_t f = frames[m];
        needs.clear();
        if (mRequestRealTime) {
            needsOf(f, needs);
        } else {
            auto cached = mRequestCache.find(f);
            if (cached != mRequestCache.end()) {
                needs = cached->second;
                // A frame used again moves to the back, so the front is the one unused for
                // longest. mRequestOrder and mRequestCache must hold the same frames: if find came
                // back empty here, erasing the end iterator would be undefined.
                mRequestOrder.erase(std::find(mRequestOrder.begin(), mRequestOrder.end(), f));
            } else {
                needsOf(f, needs);
                mRequestCache[f] = needs;
            }
            mRequestOrder.push_back(f);
        }
        // Weights add up over the window: with p = 100, a source needed at frames 100 and 102 gets
        // 1048576 + 262144 = 1310720.
        const int64_t weight = NeedWeight(p - f);
        std::lock_guard<std::mutex> data(mDataLock);
        for (const auto& need : needs) {
            auto key = mSourceKeys.find(need.first);
            if (key == mSourceKeys.end()) continue;
            auto found = mSources.find(key->second);
            if (found == mSources.end()) continue;
            SourceData& entry = *found->second;
            // The first frame of the plan is the one drawn next: a read-ahead not yet begun
            // reads what it needs.
            if (m == 0 && !need.second.empty()) aimReadAhead(entry, need.second.front());
            const bool deep =
                entry.fileType == kAVFileTypeVideo || entry.fileType == kAVFileTypeGif;
            // m is the place in the window. Places 0 to 4 record requests for all types, 5 to 9
            // for videos and GIFs, and later places add weight without asking for a frame to be
            // decoded.
            if (m < kShallowDepth || (m < kDeepDepth && deep)) {
                for (double seconds : need.second)
                    entry.requested.push_back({SourceFrameKey(seconds), seconds});
            }
            // Counted once for each source id and frame, however many times it needs there; two
            // sources that share the file both add to its weight.
            entry.weight += weight;
        }
    }
    // Trims the recorded needs, longest unused first, removing each frame from both containers so
    // that they stay in step.
    while (mRequestOrder.size() > kRequestCacheFrames) {
        mRequestCache.erase(mRequestOrder.front());
        mRequestOrder.pop_front();
    }
    std::lock_guard<std::mutex> data(mDataLock);
    for (auto& item : mSources) {
        SourceData* entry = item.second.get();
        SourceFrameRequests& requested = entry->requested;
        // Sorting brings equal keys together, which unique needs to drop the repeats, and gives
        // requestHolds the order its binary search relies on.
        std::stable_sort(requested.begin(), requested.end());
        requested.erase(std::unique(requested.begin(), requested.end(),
                                    [](const SourceFrameRequest& a, const SourceFrameRequest& b) {
                                        return a.key == b.key;
                                    }),
                        requested.end());
        // The map is ordered from the highest weight down, so loading walks it from begin() and
        // eviction from rbegin(), where the entries of weight 0 end up.
        std::vector<SourceData*>& group = mWeightedSources[entry->weight];
        group.insert(group.begin(), entry);
    }
}

void SourceManager::manageLoadSource() {
    // Eviction comes first, and when it cannot get back within the budget nothing is queued. It
    // has to run before the weight lock is taken below, because it takes that lock itself.
    if (!keepMemorySize(mReserveSize.load())) return;
    mPool.start();
    std::lock_guard<std::mutex> weight(mWeightLock);
    int32_t order = 0;
    for (auto& group : mWeightedSources) {
        // Weights fall from here on, so the first group at 0 means the rest of the map is not
        // needed either.
        if (group.first <= 0) break;
        for (SourceData* entry : group.second) {
            if (entry->fileType == kAVFileTypeImage && entry->frameByteSize() > kLargeImageBytes)
                continue;
            if (entry->lost.load()) continue;
            // The task gets its own copy, because the next weighting rewrites entry->requested
            // while the task may still be running.
            SourceFrameRequests requests = entry->requested;
            // Queued first runs first: the most needed entries lead.
            queueTask(order++, [this, entry, requests = std::move(requests)]() {
                loadSource(entry, requests);
            });
        }
    }
}

void SourceManager::queueTask(int32_t priority, std::function<void()> task) {
    {
        // Counted before the pool gets the task; otherwise waitForTasks could see zero while a
        // task was on its way into the queue.
        std::lock_guard<std::mutex> count(mTaskCountLock);
        ++mTasksPending;
    }
    ++mTasksQueued;
    // Finishes the task's count whether the task runs or is dropped unrun.
    struct Token {
        explicit Token(SourceManager* owner) : manager(owner) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { manager->taskFinished(); }
        SourceManager* manager;
    };
    // Shared because the closure goes into a std::function, which must be copyable. The count
    // falls once, when the last copy of the closure is gone.
    auto token = std::make_shared<Token>(this);
    // The priority serves as a plain running number, smaller first: loading tasks count up from 0,
    // and the read-ahead uses the value just below TASK_PRIORITY_HIGHEST.
    mPool.addTask(ThreadPool::PriorityTask(static_cast<taskPriorityE>(priority),
                                           [task = std::move(task), token]() { task(); }));
}

// The openingAhead mark keeps a second read-ahead from being queued while one is pending. The task
// itself goes through loadSource like any other, with a single request.
void SourceManager::readFirstFrameAhead(SourceData* entry) {
    if (!entry->valid ||
        (entry->fileType != kAVFileTypeVideo && entry->fileType != kAVFileTypeGif) ||
        entry->openingAhead.load()) {
        return;
    }
    {
        // Nothing to do when the entry's decoder is open or in use.
        std::unique_lock<std::mutex> decoder(entry->providerLock, std::try_to_lock);
        if (!decoder.owns_lock() || entry->provider) return;
    }
    entry->openingAhead = true;
    mPool.start();
    // The mark ends with the task, also when a move of the tree drops the task unrun.
    std::shared_ptr<SourceData> mark(entry, [](SourceData* e) { e->openingAhead = false; });
    // Ahead of the loading tasks of any frame. The time is taken when the task starts, so a
    // first use learnt meanwhile still counts.
    queueTask(TASK_PRIORITY_HIGHEST - 1, [this, mark] {
        double seconds = 0.0;
        {
            std::lock_guard<std::mutex> data(mDataLock);
            // Set under the same lock as the time is read, so aimReadAhead either changes the time
            // before this point or has no effect.
            mark->aheadTaken = true;
            seconds = mark->aheadSeconds;
        }
        loadSource(mark.get(), SourceFrameRequests{{SourceFrameKey(seconds), seconds}});
    });
}

void SourceManager::aimReadAhead(SourceData& entry, double seconds) {
    // A negative, infinite or NaN time is ignored and the earlier one stays; among usable times
    // the last one given before the task starts wins.
    if (!entry.aheadTaken && std::isfinite(seconds) && seconds >= 0.0) entry.aheadSeconds = seconds;
}

int64_t SourceManager::giveBack() {
    // Read before the wait, so frames that running tasks still store meanwhile are released below
    // but not part of the returned figure.
    const int64_t held = mUsedSize.load();
    mPool.removeAllTask();
    // A running task holds a decoder and a frame: it ends before they are released.
    waitForTasks();
    std::lock_guard<std::mutex> weight(mWeightLock);
    std::lock_guard<std::mutex> data(mDataLock);
    for (auto& entry : mSources) unloadSource(entry.second.get());
    return held;
}

void SourceManager::taskFinished() {
    std::lock_guard<std::mutex> count(mTaskCountLock);
    --mTasksPending;
    mTaskCountChanged.notify_all();
}

void SourceManager::waitForTasks() {
    std::unique_lock<std::mutex> count(mTaskCountLock);
    // Each finished task wakes the waiter, and the predicate sends it back to sleep until the
    // count is down. Tasks queued during the wait prolong it.
    mTaskCountChanged.wait(count, [this] { return mTasksPending <= 0; });
}

// --- Background tasks ---

void SourceManager::loadSource(SourceData* entry, const SourceFrameRequests& requests) {
    // Checked again here although manageLoadSource skips lost entries, because the file may have
    // been lost while the task was queued.
    if (entry == nullptr || !entry->valid || entry->lost.load()) return;
    ++mTasksRun;
    switch (entry->fileType) {
        case kAVFileTypeVideo:
        case kAVFileTypeVideoSequence:
            loadVideo(entry, requests);
            break;
        case kAVFileTypeGif:
            loadGif(entry, requests);
            break;
        case kAVFileTypeImage:
            loadImage(entry);
            break;
        case kAVFileTypeImageSequence:
            loadImageSequence(entry, requests);
            break;
        default:
            break;
    }
}

void SourceManager::loadVideo(SourceData* entry, const SourceFrameRequests& requests) {
    {
        std::lock_guard<std::mutex> data(mDataLock);
        // Frames that are no longer requested go before anything is decoded, which makes room in
        // the budget for the new ones.
        unloadSourceDataWithMultiplePixel(entry, requests);
    }
    // One task at a time works on an entry. A second one ends here, having trimmed the frames.
    // unloadSource clears the same flag to tell a running task to stop.
    if (entry->loading.exchange(true)) return;
    // However the task ends, nobody may wait for its frames any more: the drawing thread waits
    // for a frame the task is to decode until the task lets it go.
    auto letWaitersGo = [this, entry] {
        std::lock_guard<std::mutex> data(mDataLock);
        entry->taskKeys.clear();
        mFrameStored.notify_all();
    };
    try {
        {
            std::lock_guard<std::mutex> data(mDataLock);
            entry->taskKeys = requests;
            std::sort(entry->taskKeys.begin(), entry->taskKeys.end());
        }
        decodeVideoFrames(entry, requests);
    } catch (...) {
        // A failed allocation (which the pool logs) ends the task as a frame that cannot be
        // decoded does: the entry stops loading, and the drawing thread decodes for itself.
        entry->loading = false;
        letWaitersGo();
        throw;
    }
    letWaitersGo();
}

// On each return loading has been cleared, here or by decodeWithProvider or unloadSource; if it
// stayed set, later tasks for the entry would turn back in loadVideo.
void SourceManager::decodeVideoFrames(SourceData* entry, const SourceFrameRequests& requests) {
    // A task begun at frame 100 has the limit 105 and stops once the tree is at 106 or later. A
    // move backwards does not stop it.
    const int64_t limit = mFrameIndex.load() + kTaskFrameLimit;
    for (const SourceFrameRequest& request : requests) {
        // With the budget used up, the queued tasks would add still more frames, so they are
        // dropped along with the rest of this one.
        if (mUsedSize.load() >= mCacheSize.load()) {
            mPool.removeAllTask();
            entry->loading = false;
            return;
        }
        // Besides testing, this makes the empty slot for the frame. storeDecodedFrame needs it: a
        // slot missing by then means the entry was unloaded, and the pixels are freed.
        if (holdsFrame(*entry, request.key)) continue;
        if (limit < mFrameIndex.load()) {
            entry->loading = false;
            return;
        }
        DecodedFrame decoded;
        const DecodeStep step = decodeWithProvider(*entry, request, true, decoded);
        // The flag is left alone here: unloadSource has cleared it, and by now it may belong to a
        // later task.
        if (step == DecodeStep::Unloaded) return;
        // A frame that cannot be decoded ends the task: the drawing thread, when it asks for
        // the frame, decodes it itself and decides whether the file is lost.
        if (step == DecodeStep::NoDecoder) {
            ZELogInfo("Decode cache: no decoder for %s", entry->paths[0].c_str());
            return;
        }
        if (decoded.pixels == nullptr) {
            ZELogInfo("Decode cache: a frame of %s could not be decoded ahead",
                      entry->paths[0].c_str());
            entry->loading = false;
            return;
        }
        storeDecodedFrame(*entry, request.key, decoded, false);
    }
    entry->loading = false;
    if (!keepMemorySize(mReserveSize.load())) mPool.removeAllTask();
}

SourceManager::DecodeStep SourceManager::decodeWithProvider(SourceData& entry,
                                                            const SourceFrameRequest& request,
                                                            bool stopWhenUnloaded,
                                                            DecodedFrame& decoded) {
    // Held through the whole read, so unloadSource cannot destroy the decoder in the middle of it.
    // unloadSource waits for this lock while its caller holds the data lock, so the data lock must
    // not be taken in here.
    std::lock_guard<std::mutex> decoder(entry.providerLock);
    // unloadSource clears the flag under this same lock. Without the test, a task that had been
    // waiting would open a new decoder for an entry just unloaded.
    if (stopWhenUnloaded && !entry.loading) return DecodeStep::Unloaded;
    if (!entry.provider) entry.provider = makeDecoder(entry, kCacheDecoderThreads);
    if (!entry.provider || !entry.provider->isValid()) {
        entry.provider.reset();  // opened afresh by a later task
        entry.loading = false;
        return DecodeStep::NoDecoder;
    }
    // The exact requested time, not the truncated key: a time on a frame boundary must not show
    // the frame before it.
    entry.provider->readFrame(nullptr, TimeUnit(request.seconds, 1000000.0));
    // The buffer passes to the caller, which must store or free it; it is null when the frame
    // could not be decoded, and callers test for that.
    decoded.pixels = entry.provider->getCurrentFrameData();
    decoded.timestamp = entry.provider->getCurrentTimeStamp();
    decoded.format = entry.provider->outputColorFormat();
    decodedSize(*entry.provider, entry.fileType, decoded.width, decoded.height);
    return DecodeStep::Read;
}

bool SourceManager::holdsFrame(SourceData& entry, int64_t key) {
    std::lock_guard<std::mutex> data(mDataLock);
    return frameSlot(entry, key)->pixels != nullptr;
}

// The returned reference points into the entry's frames, so it is good only while the data lock is
// held and the slot is not erased.
std::shared_ptr<TLPixelData>& SourceManager::frameSlot(SourceData& entry, int64_t key) {
    auto found = entry.frames.find(key);
    if (found != entry.frames.end() && found->second) return found->second;
    auto made = std::make_shared<TLPixelData>();
    std::shared_ptr<TLPixelData>& slot = entry.frames[key];
    slot = std::move(made);
    return slot;
}

// Takes over decoded.pixels: they end up in the slot or are freed, so the caller must not touch
// them afterwards.
void SourceManager::storeDecodedFrame(SourceData& entry, int64_t key, const DecodedFrame& decoded,
                                      bool clearLoading) {
    std::lock_guard<std::mutex> data(mDataLock);
    auto frame = entry.frames.find(key);
    if (frame == entry.frames.end()) {
        std::free(decoded.pixels);  // unloaded while it was decoded
        return;
    }
    // Done before the pixels are looked at, so that a failed decode ends the mark too; a slot left
    // marked would be skipped by later image tasks.
    if (clearLoading) frame->second->loading = false;
    if (frame->second->pixels != nullptr || decoded.pixels == nullptr) {
        std::free(decoded.pixels);  // the drawing thread stored it first
        return;
    }
    // storeFrame is handed neither size nor format, so the slot must carry them before the call.
    frame->second->width = decoded.width;
    frame->second->height = decoded.height;
    frame->second->colorFormat = decoded.format;
    storeFrame(*frame->second, decoded.pixels, entry, decoded.timestamp, decoded.upright);
    ++mDecodedInBackground;
    mFrameStored.notify_all();
}

// Unlike the video task, this one checks neither the budget nor the moves of the tree between
// frames; memory is trimmed once at the end.
void SourceManager::loadGif(SourceData* entry, const SourceFrameRequests& requests) {
    {
        std::lock_guard<std::mutex> data(mDataLock);
        unloadSourceDataWithMultiplePixel(entry, requests);
    }
    if (entry->loading.exchange(true)) return;
    try {
        for (const SourceFrameRequest& request : requests) {
            if (holdsFrame(*entry, request.key)) continue;
            DecodedFrame decoded;
            // Since stopWhenUnloaded is false, the one other outcome is NoDecoder, for which
            // decodeWithProvider has already cleared loading.
            if (decodeWithProvider(*entry, request, false, decoded) != DecodeStep::Read) {
                ZELogInfo("Decode cache: no decoder for %s", entry->paths[0].c_str());
                return;
            }
            // A frame that fails is passed over and the remaining ones are still tried, where a
            // video task would end.
            if (decoded.pixels == nullptr) continue;
            storeDecodedFrame(*entry, request.key, decoded, false);
        }
    } catch (...) {
        // Cut short by a failed allocation: a later task may load the entry again.
        entry->loading = false;
        throw;
    }
    entry->loading = false;
    if (!keepMemorySize(mReserveSize.load())) mPool.removeAllTask();
}

void SourceManager::loadImage(SourceData* entry) {
    {
        std::lock_guard<std::mutex> data(mDataLock);
        TLPixelData& slot = *frameSlot(*entry, 0);
        // Still images have a single frame, under key 0, and use the mark of that slot instead of
        // the entry's flag to keep two tasks from decoding the same picture.
        if (slot.pixels != nullptr || slot.loading) return;
        slot.loading = true;
    }
    int width = 0, height = 0;
    ColorFormat format = ColorFormatNone;
    bool upright = false;
    uint8_t* pixels = decodeImage(*entry, 0, width, height, format, upright);
    storeDecodedFrame(
        *entry, 0,
        {pixels, width, height, format, TimeUnit(static_cast<int64_t>(0), 30.0), upright}, true);
    if (!keepMemorySize(mReserveSize.load())) mPool.removeAllTask();
}

void SourceManager::loadImageSequence(SourceData* entry, const SourceFrameRequests& requests) {
    {
        std::lock_guard<std::mutex> data(mDataLock);
        unloadSourceDataWithMultiplePixel(entry, requests);
    }
    for (const SourceFrameRequest& request : requests) {
        if (mUsedSize.load() >= mCacheSize.load()) {
            mPool.removeAllTask();
            return;
        }
        {
            std::lock_guard<std::mutex> data(mDataLock);
            TLPixelData& slot = *frameSlot(*entry, request.key);
            if (slot.pixels != nullptr || slot.loading) continue;
            slot.loading = true;
        }
        int width = 0, height = 0;
        ColorFormat format = ColorFormatNone;
        bool upright = false;
        // The key is the image index times a million: 3000000 and 3500000 both give image 3, and a
        // negative key gives image 0.
        const int64_t index = std::max<int64_t>(request.key / 1000000, 0);
        uint8_t* pixels =
            decodeImage(*entry, static_cast<size_t>(index), width, height, format, upright);
        storeDecodedFrame(
            *entry, request.key,
            {pixels, width, height, format, TimeUnit(request.key, 1000000.0), upright}, true);
    }
    if (!keepMemorySize(mReserveSize.load())) mPool.removeAllTask();
}

// --- Eviction ---

bool SourceManager::keepMemorySize(int64_t reserve) {
    std::lock_guard<std::mutex> weight(mWeightLock);
    const int64_t budget = mCacheSize.load();
    if (mUsedSize.load() + reserve <= budget) {
        // Within the budget only entries without any need in the window are unloaded. The last
        // group holds the lowest weight, so testing it alone is enough.
        if (!mWeightedSources.empty() && mWeightedSources.rbegin()->first == 0) {
            std::lock_guard<std::mutex> data(mDataLock);
            for (SourceData* entry : mWeightedSources.rbegin()->second) unloadSource(entry);
        }
        return true;
    }
    for (auto group = mWeightedSources.rbegin(); group != mWeightedSources.rend(); ++group) {
        const int64_t weight = group->first;
        std::lock_guard<std::mutex> data(mDataLock);
        for (SourceData* entry : group->second) {
            bool unloaded = false;
            if (entry->fileType == kAVFileTypeImage) {
                // A 1920 x 1080 image needs a weight of 262144 to stay, which a single need two
                // frames away just reaches; a 4000 x 3000 one stays with a need five frames away.
                if (!(weight >= 1 && weight >= ImageKeepWeight(entry->width, entry->height))) {
                    unloadSource(entry);
                    unloaded = true;
                }
            } else if (weight >= kKeepWeight) {
                unloadSourceDataWithMultiplePixel(entry, entry->requested);
            } else {
                unloadSource(entry);
                unloaded = true;
            }
            // Stops as soon as there is room, but not among entries of weight 0, which all go. The
            // result leaves the reserve out: it tells whether the frames held now fit.
            if (unloaded && weight >= 1 && mUsedSize.load() + reserve < budget)
                return mUsedSize.load() <= budget;
        }
    }
    return mUsedSize.load() <= budget;
}

// Call with the data lock held. Frames already handed out as shared pointers live on with their
// holders, though their bytes leave the count here.
void SourceManager::unloadSource(SourceData* entry) {
    int64_t freed = 0;
    for (auto& frame : entry->frames) {
        if (frame.second->pixels != nullptr) freed += frame.second->byteSize;
    }
    entry->frames.clear();
    mUsedSize -= freed;
    {
        // Waits for a read in progress to finish. The flag is cleared under the same lock, so a
        // video task that gets the lock next sees it and stops.
        std::lock_guard<std::mutex> decoder(entry->providerLock);
        entry->provider.reset();
        entry->loading = false;
    }
    // A request waiting for a frame of this entry decodes it itself.
    entry->taskKeys.clear();
    mFrameStored.notify_all();
    {
        std::lock_guard<std::mutex> decoder(entry->syncProviderLock);
        entry->syncProvider.reset();
    }
    ++mEntriesUnloaded;
}

// Call with the data lock held and keep sorted; an empty keep drops all frames. Slots still
// without pixels go too, so a frame being decoded for one is freed when it arrives. The decoders
// stay open.
void SourceManager::unloadSourceDataWithMultiplePixel(SourceData* entry,
                                                      const SourceFrameRequests& keep) {
    for (auto frame = entry->frames.begin(); frame != entry->frames.end();) {
        if (requestHolds(keep, frame->first)) {
            ++frame;
            continue;
        }
        if (frame->second->pixels != nullptr) mUsedSize -= frame->second->byteSize;
        frame = entry->frames.erase(frame);
    }
}

// Running tasks are not waited for and decoders stay open, unlike in giveBack. A frame that
// finishes decoding after this finds no slot and is freed.
void SourceManager::cleanLoadSource() {
    mPool.removeAllTask();
    std::lock_guard<std::mutex> data(mDataLock);
    // The bytes of the dropped frames leave the budget's count with them.
    for (auto& entry : mSources) {
        for (auto& frame : entry.second->frames) {
            if (frame.second->pixels != nullptr) mUsedSize -= frame.second->byteSize;
        }
        entry.second->frames.clear();
    }
}

// --- Introspection ---

SourceManagerCounters SourceManager::counters() const {
    // The counters are read one after another, so while workers run the values may come from
    // slightly different moments.
    SourceManagerCounters c;
    c.servedReady = mServedReady.load();
    c.decodedOnRequest = mDecodedOnRequest.load();
    c.waitedForWorker = mWaitedForWorker.load();
    c.decodedInBackground = mDecodedInBackground.load();
    c.requestNanoseconds = mRequestNanoseconds.load();
    c.waitNanoseconds = mWaitNanoseconds.load();
    c.peakUsedSize = mPeakUsedSize.load();
    c.tasksQueued = mTasksQueued.load();
    c.tasksRun = mTasksRun.load();
    c.entriesUnloaded = mEntriesUnloaded.load();
    c.decodersOpened = mDecodersOpened.load();
    return c;
}

void SourceManager::resetCounters() {
    mServedReady = 0;
    mDecodedOnRequest = 0;
    mWaitedForWorker = 0;
    mDecodedInBackground = 0;
    mRequestNanoseconds = 0;
    mWaitNanoseconds = 0;
    // The peak starts again from what is held now, because the frames in memory survive the reset.
    mPeakUsedSize = mUsedSize.load();
    mTasksQueued = 0;
    mTasksRun = 0;
    mEntriesUnloaded = 0;
    mDecodersOpened = 0;
}

int64_t SourceManager::weightOf(const std::string& id) {
    // groupWeightSource sets the weights to 0 and then adds them up under this lock; without it a
    // half-made sum could be read. An unknown id gives 0.
    std::lock_guard<std::mutex> weight(mWeightLock);
    SourceData* entry = getSourceData(id);
    return entry != nullptr ? entry->weight : 0;
}

std::vector<int64_t> SourceManager::requestedKeysOf(const std::string& id) {
    std::lock_guard<std::mutex> weight(mWeightLock);
    std::vector<int64_t> keys;
    if (SourceData* entry = getSourceData(id)) {
        for (const SourceFrameRequest& request : entry->requested) keys.push_back(request.key);
    }
    return keys;
}

std::vector<int64_t> SourceManager::frameKeysOf(const std::string& id) {
    std::lock_guard<std::mutex> data(mDataLock);
    std::vector<int64_t> keys;
    auto key = mSourceKeys.find(id);
    if (key == mSourceKeys.end()) return keys;
    auto found = mSources.find(key->second);
    if (found == mSources.end()) return keys;
    for (const auto& frame : found->second->frames) {
        // Slots are made before their frames are decoded, so a slot without pixels does not count
        // as a decoded frame.
        if (frame.second->pixels != nullptr) keys.push_back(frame.first);
    }
    return keys;
}

size_t SourceManager::entryCount() {
    std::lock_guard<std::mutex> data(mDataLock);
    return mSources.size();
}

}  // namespace Tolvane::Core
