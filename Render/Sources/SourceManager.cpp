// Construction, registration of media sources, frame requests with their synchronous decode,
// rotation passes and resolution variants of the decode cache. Prediction, background loading
// and eviction are in SourceManagerLoading.cpp.
#include "Render/Sources/SourceManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Render/Common/TemplateFileTable.h"
#include "Render/Foundation/FileManager.h"
#include "Render/GPU/RotateRenderPass.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/GifSourceProvider.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/VideoSequenceProvider.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Sources/VideoSourceTiming.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"

namespace Tolvane::Core {

namespace {

// False for an empty path, a missing file and a folder alike; stat follows links, so a link to a
// regular file counts as one.
bool regularFileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A zero, negative or too small request is raised to the minimum, so the budget never falls below
// it.
int64_t budgetFor(int64_t size) { return std::max(size, SourceManager::kMinimumCacheSize); }

// Frames per second of media metadata, derived from the frame count when not given.
double rateOf(const VideoSourceMetadata& metadata) {
    // A rate that is given wins. Without one and without a positive duration the result is 0,
    // which also keeps the division below from dividing by zero.
    if (metadata.fps > 0.0) return metadata.fps;
    return metadata.duration > 0.0 ? metadata.frameCount / metadata.duration : 0.0;
}

}  // namespace

SourceManager::SourceManager(int64_t cacheSize) { resetCacheSize(cacheSize); }

// Background tasks work on the entries, so the pool is emptied and stopped before the entries are
// destroyed.
SourceManager::~SourceManager() {
    mPool.removeAllTask();
    mPool.stop();
    std::lock_guard<std::mutex> data(mDataLock);
    mSources.clear();
}

// The reserve is a quarter of the budget: a budget of 400 MiB sets 100 MiB aside. Nothing is
// evicted here, even when the new budget is smaller than what is in use.
void SourceManager::resetCacheSize(int64_t size) {
    const int64_t budget = budgetFor(size);
    mCacheSize = budget;
    mReserveSize = budget >> 2;
    ZELogInfo("SourceManager enabled, cache size : %lldM", static_cast<long long>(budget >> 20));
}

// A null manager detaches the cache but leaves the frame rate and the resolution ratio as they
// were last set.
void SourceManager::loadFromManager(RenderManager* manager) {
    mRenderManager = manager;
    if (manager == nullptr) return;
    mFrameRate = manager->frameRate();
    std::shared_ptr<RenderSettings> settings = manager->renderSettings();
    if (settings) mResolutionRatio = settings->resolutionRatio();
}

void SourceManager::setFrameRate(double fps) { mFrameRate = fps; }

void SourceManager::setNeedsFunction(NeedsFunction needs) {
    std::lock_guard<std::mutex> weight(mWeightLock);
    mNeeds = std::move(needs);
}

// Takes effect at the next path lookup. Looked-up paths are remembered per ratio, so an answer
// found for the old ratio is not returned for the new one.
void SourceManager::setResolutionRatio(float ratio) { mResolutionRatio = ratio; }

// --- Registration ---

SourceData* SourceManager::addSource(AVSource* source) {
    // Registration changes the users and the maps, so it needs both locks, taken in the fixed
    // order weight, then data.
    std::lock_guard<std::mutex> weight(mWeightLock);
    std::lock_guard<std::mutex> data(mDataLock);
    return updateSourceDataFromAVSource(source);
}

// Turns a media source into a cache key, finds or makes the entry under that key, and links the
// source's id to it. The caller holds the weight and data locks. Null means the source is not a
// file or names nothing to show; a medium that cannot be read still gets an entry, marked not
// valid.
SourceData* SourceManager::updateSourceDataFromAVSource(AVSource* source) {
    if (source == nullptr || source->sourceType() != kAVSourceTypeFile) return nullptr;
    std::vector<std::string> paths = source->imageSequenceFiles();
    const bool sequence = source->fileType() == kAVFileTypeVideoSequence;
    if (paths.empty()) {
        const VideoSequenceData* sequenceData = source->videoSequenceData();
        if (sequence && sequenceData != nullptr && !sequenceData->videos.empty()) {
            // A made-up key, not a file on disk: three videos starting with a.mp4 give
            // "videos_a.mp43". describeEntry opens such an entry through its sequence data instead
            // of this string.
            paths.push_back("videos_" + sequenceData->videos.front().path +
                            std::to_string(sequenceData->videos.size()));
        } else if (!source->mainFile().empty()) {
            // The variant for the current ratio is what gets checked, so a source whose original
            // is missing still registers when a scaled variant exists.
            if (!regularFileExists(pathWithResolution(source->mainFile()))) {
                ZELogError("File not found: %s", source->mainFile().c_str());
                return nullptr;
            }
            paths.push_back(source->mainFile());
        } else if (source->imageData() != nullptr) {
            // The counter gives an image without a path a key of its own, since there is no file
            // name by which two sources could share it.
            paths.push_back("no_path_image_data_" + std::to_string(mNoPathImageCount++));
        }
    }
    if (paths.empty()) return nullptr;
    // Must come before the list is moved into the entry below, after which paths is empty.
    const std::string resolved = pathWithResolution(paths.front());
    std::string key = paths.front();
    // The count keeps a list apart from its first file shown alone: a.png by itself has the key
    // "a.png", a list of three starting with it "a.png3".
    if (paths.size() >= 2) key += std::to_string(paths.size());

    auto found = mSources.find(key);
    const bool created = found == mSources.end();
    if (created) {
        auto entry = std::make_unique<SourceData>();
        // The paths go in first because describeEntry reads them, to tell an image sequence from a
        // single image and to name the file in its messages.
        entry->paths = std::move(paths);
        describeEntry(*entry, source, resolved);
        found = mSources.emplace(key, std::move(entry)).first;
    }
    SourceData* entry = found->second.get();
    const bool matting = source->sourceExtraAttribute().matting;
    // exchange returns the previous switch, so the entry is unloaded on a change and left alone
    // otherwise. A new entry starts with false.
    if (entry->matting.exchange(matting) != matting) {
        // Frames and decoders made with the other switch go; they are made again on demand.
        unloadSource(entry);
    }

    const std::string& id = source->key();
    auto linked = mSourceKeys.find(id);
    // The id showed another medium before. It is taken off that entry's users, or the old entry
    // would keep counting a source that has moved on.
    if (linked != mSourceKeys.end() && linked->second != key) {
        auto other = mSources.find(linked->second);
        if (other != mSources.end()) other->second->users.erase(id);
    }
    mSourceKeys[id] = key;
    // The map serves as a set: registering an id twice leaves one user, so a single deleteSource
    // is enough to remove it.
    entry->users[id] = 1;
    // Where the tree will first draw the file, when known now: a time given for the id, else
    // the start of a clip played forwards.
    auto given = mFirstUseTimes.find(id);
    const ZeReplaceableAssetInfo& clip = source->sourceExtraAttribute();
    if (given != mFirstUseTimes.end()) {
        aimReadAhead(*entry, given->second);
    } else if (clip.clipStart > 0.0 && !source->playback()) {
        aimReadAhead(*entry, clip.clipStart);
    }
    // Comes after the aim above, so that the task finds the right start time from the outset. An
    // entry that already existed gets no second read-ahead from here.
    if (created) readFirstFrameAhead(entry);
    return entry;
}

// The time is remembered even for an id that is not registered yet; registration then picks it up.
// For a registered id the entry is aimed at once.
void SourceManager::setFirstUseTime(const std::string& id, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        ZELogWarn("Decode cache: first use of %s at %f ignored", id.c_str(), seconds);
        return;
    }
    std::lock_guard<std::mutex> data(mDataLock);
    mFirstUseTimes[id] = seconds;
    auto key = mSourceKeys.find(id);
    if (key == mSourceKeys.end()) return;
    auto found = mSources.find(key->second);
    if (found != mSources.end()) aimReadAhead(*found->second, seconds);
}

// Fills in the description once, when the entry is made. The kinds are tried in order: image in
// memory, video sequence, then by the type the image loader reports, where a file it does not
// recognise is taken for a video. A failed probe clears valid, and getDataFromManager then refuses
// the entry without trying to decode it.
void SourceManager::describeEntry(SourceData& entry, AVSource* source,
                                  const std::string& resolved) {
    // A starting value: the video, GIF and video sequence branches replace it with the rate of
    // their own metadata, while still images and image sequences keep it.
    entry.frameRate = source->frameRate() > 0.0 ? source->frameRate() : mFrameRate;
    if (source->mainFile().empty() && source->imageData() != nullptr) {
        entry.fileType = kAVFileTypeImage;
        // The bytes are copied, so decoding later does not depend on the media source still
        // holding them.
        entry.imageData.assign(source->imageData(), source->imageData() + source->imageSize());
        int w = 0, h = 0;
        if (ImageLoader::instance()->getImageInfo(entry.imageData.data(), entry.imageData.size(), w,
                                                  h)) {
            entry.width = w;
            entry.height = h;
            entry.colorFormat = ColorFormatRGBA;
        } else {
            entry.valid = false;
        }
        return;
    }
    if (source->fileType() == kAVFileTypeVideoSequence && source->videoSequenceData() != nullptr) {
        entry.fileType = kAVFileTypeVideoSequence;
        entry.sequenceData = std::make_unique<VideoSequenceData>(*source->videoSequenceData());
        entry.sequenceDelegate = source->videoSequenceDelegate();
        // Probed without a GL context: the cache only copies frames into memory.
        VideoSequenceProvider probe(*entry.sequenceData, nullptr, entry.sequenceDelegate);
        entry.valid = probe.isValid();
        if (entry.valid) {
            prepareRotatePass(&entry, probe.getMetadata());
            entry.colorFormat = ColorFormatRGBA;
            entry.duration = MetadataDuration(probe.getMetadata());
            entry.frameRate = rateOf(probe.getMetadata());
            entry.pixelAspectRatio = 1.0f;
        }
        return;
    }
    const int imageType = ImageLoader::instance()->getImageType(resolved);
    if (imageType == kImageTypeNone) {
        entry.fileType = kAVFileTypeVideo;
        VideoSourceMetadata metadata = videoMetadata(resolved, false);
        if (metadata.hasVideo) {
            prepareRotatePass(&entry, metadata);
            entry.colorFormat = ColorFormatRGBA;
            entry.duration = MetadataDuration(metadata);
            entry.pixelAspectRatio = metadata.pixelAspectRatio;
        } else {
            entry.valid = false;
            ZELogError("Video not find or unsupport video format : %s", entry.paths[0].c_str());
        }
        entry.frameRate = rateOf(metadata);
        return;
    }
    if (imageType == kImageTypeGIF) {
        entry.fileType = kAVFileTypeGif;
        VideoSourceMetadata metadata = videoMetadata(resolved, true);
        if (metadata.hasVideo || metadata.hasAudio) {
            entry.width = metadata.width;
            entry.height = metadata.height;
            entry.colorFormat = metadata.colorFormat;
            entry.frameRate = rateOf(metadata);
            entry.duration = MetadataDuration(metadata);
        } else {
            entry.valid = false;
            ZELogError("Gif(%s) not valid", entry.paths[0].c_str());
        }
        return;
    }
    // More than one path makes a sequence. Its size is read from the first file alone; decodeImage
    // reports the real size of each image when it is decoded.
    entry.fileType = entry.paths.size() > 1 ? kAVFileTypeImageSequence : kAVFileTypeImage;
    int w = 0, h = 0;
    if (ImageLoader::instance()->getImageInfo(resolved, w, h)) {
        entry.width = w;
        entry.height = h;
        entry.colorFormat = ColorFormatRGBA;
    } else {
        entry.valid = false;
        ZELogError("Could not open file: %s", resolved.c_str());
    }
}

// With render settings present their table has the last word: a path it does not know yields
// default metadata, and no provider is opened here. Without settings a temporary provider opens
// the file just to read its metadata.
VideoSourceMetadata SourceManager::videoMetadata(const std::string& path, bool gif) {
    std::shared_ptr<RenderSettings> settings =
        mRenderManager != nullptr ? mRenderManager->renderSettings() : nullptr;
    if (settings) {
        VideoSourceMetadata* cached =
            gif ? settings->findGifMetaData(path) : settings->findVideoMetaData(path);
        if (cached != nullptr) return *cached;
        return VideoSourceMetadata();
    }
    if (gif) return GifSourceProvider(path, false).getMetadata();
    return VideoSourceProvider(path, nullptr).getMetadata();
}

// The raw pointer is used after the lock is released. It stays good while mSources holds the
// entry, so it must not be kept across removeAllSource.
SourceData* SourceManager::getSourceData(const std::string& id) {
    std::lock_guard<std::mutex> data(mDataLock);
    auto key = mSourceKeys.find(id);
    if (key == mSourceKeys.end()) return nullptr;
    auto entry = mSources.find(key->second);
    return entry != mSources.end() ? entry->second.get() : nullptr;
}

bool SourceManager::isLost(const std::string& id) {
    SourceData* entry = getSourceData(id);
    return entry != nullptr && entry->lost.load();
}

// Unlinks the id and, when it was the last user, unloads the entry. The entry itself stays in
// mSources with its description, so registering the same file again does not probe it anew.
void SourceManager::deleteSource(const std::string& id) {
    std::lock_guard<std::mutex> weight(mWeightLock);
    SourceData* entry = nullptr;
    {
        std::lock_guard<std::mutex> data(mDataLock);
        mFirstUseTimes.erase(id);
        auto key = mSourceKeys.find(id);
        if (key == mSourceKeys.end()) return;
        auto found = mSources.find(key->second);
        if (found != mSources.end()) entry = found->second.get();
        mSourceKeys.erase(key);
    }
    if (entry == nullptr) return;
    // The data lock is free here, but users belongs to the weight lock, which is held for the
    // whole method; no other registration can add a user between this line and the unload.
    entry->users.erase(id);
    if (!entry->users.empty()) return;
    std::lock_guard<std::mutex> data(mDataLock);
    unloadSource(entry);
}

// The pool is stopped before the maps are emptied, because tasks work on the entries. The maps go
// together under both locks, so no id is left linked to a key whose entry is gone.
void SourceManager::removeAllSource() {
    mPool.removeAllTask();
    mPool.stop();
    {
        std::lock_guard<std::mutex> weight(mWeightLock);
        std::lock_guard<std::mutex> data(mDataLock);
        mWeightedSources.clear();
        mSources.clear();
        mSourceKeys.clear();
        mFirstUseTimes.clear();
    }
    mFrameIndex = 0;
    mUsedSize = 0;
}

// --- Frames ---

std::shared_ptr<TLPixelData> SourceManager::getDataFromManager(const std::string& id,
                                                               double seconds) {
    // A frame is found in one of three ways, cheapest first: already stored, stored by a running
    // task that is waited for, or decoded here. Null means that the id is unknown, the entry is
    // not valid or lost, or the decode failed.
    SourceData* entry = nullptr;
    {
        std::unique_lock<std::mutex> data(mDataLock);
        auto key = mSourceKeys.find(id);
        if (key == mSourceKeys.end()) {
            ZELogError("Not Find Key From Source");
            return nullptr;
        }
        auto found = mSources.find(key->second);
        if (found == mSources.end()) {
            ZELogError("Not Find Path From Source");
            return nullptr;
        }
        entry = found->second.get();
        if (!entry->valid) {
            ZELogError("sourceData invaild : %s", entry->paths[0].c_str());
            return nullptr;
        }
        if (entry->lost.load()) return nullptr;
        const int64_t wanted = SourceFrameKey(seconds);
        auto frame = entry->frames.find(wanted);
        // Finding the key is not enough: a slot can exist before its pixels do, and loaded is set
        // once they are in place.
        if (frame != entry->frames.end() && frame->second->loaded) {
            ++mServedReady;
            return frame->second;
        }
        // A running background task that will decode this frame is waited for: decoding it
        // here as well would only compete with the task for the processor.
        auto taskWillDecode = [&] {
            // binary_search needs taskKeys sorted by key. Requests compare by key alone, so the
            // 0.0 seconds in the probe play no part.
            return entry->loading.load() &&
                   std::binary_search(entry->taskKeys.begin(), entry->taskKeys.end(),
                                      SourceFrameRequest{wanted, 0.0});
        };
        // Looks the frame up afresh on each call, since the map may change while the wait below
        // has released the lock; the iterator found earlier must not be reused.
        auto ready = [&]() -> std::shared_ptr<TLPixelData> {
            auto found = entry->frames.find(wanted);
            return found != entry->frames.end() && found->second->loaded ? found->second : nullptr;
        };
        if (taskWillDecode()) {
            const auto waitStart = std::chrono::steady_clock::now();
            // The wait gives up the data lock while it sleeps, which lets the task store its
            // frames. It also ends when the task stops or no longer lists this key; the request
            // then falls through to its own decode.
            mFrameStored.wait(data, [&] { return ready() != nullptr || !taskWillDecode(); });
            mWaitNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - waitStart)
                                    .count();
            if (std::shared_ptr<TLPixelData> waited = ready()) {
                ++mWaitedForWorker;
                return waited;
            }
        }
    }
    // The data lock is released by now, so a slow decode does not block other threads that want
    // stored frames. The time measured includes a second try.
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<TLPixelData> frame = synLoadPixelData(entry, seconds);
    // A failed frame of an image sequence or video sequence skips this and simply returns null, so
    // later frames of it are still tried.
    if (!frame && losesFailedFrames(*entry)) {
        // Memory the cache holds (its frames, its decoders, the tasks decoding ahead) may be what
        // the decode lacked: all of it goes, and the frame is tried once more.
        ZELogInfo(
            "Decode cache: %s could not be decoded at %f s; giving back what the cache "
            "holds and trying again",
            entry->paths[0].c_str(), seconds);
        const int64_t givenBack = giveBack();
        frame = synLoadPixelData(entry, seconds);
        // The second failure is final: the entry is marked lost, and further requests for it
        // return null near the top of this method.
        if (!frame) loseEntry(*entry, givenBack, "cannot be decoded");
    }
    mRequestNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    if (frame) ++mDecodedOnRequest;
    return frame;
}

// Hands back a block the caller must free, or null on failure. Bytes held in memory take
// precedence over paths.
uint8_t* SourceManager::decodeImage(SourceData& entry, size_t index, int& width, int& height,
                                    ColorFormat& format, bool& flipped) {
    if (!entry.imageData.empty()) {
        return ImageLoader::instance()->load(entry.imageData.data(),
                                             static_cast<int32_t>(entry.imageData.size()), width,
                                             height, format, flipped);
    }
    // An index past the end shows the last image: with 10 files, index 12 is cut to 9.
    const size_t last = entry.paths.empty() ? 0 : entry.paths.size() - 1;
    const std::string path = pathWithResolution(entry.paths[std::min(index, last)]);
    // Only still images are cut out; the frames of a sequence are shown as they are.
    const bool matting = entry.fileType == kAVFileTypeImage && entry.matting.load();
    return ImageLoader::instance()->load(path, width, height, format, flipped, matting);
}

std::unique_ptr<BaseVideoSourceProvider> SourceManager::makeDecoder(SourceData& entry,
                                                                    int threads) {
    // Makes a decoder but does not check that it opened; callers test isValid. Still images and
    // image sequences have no decoder and give null, since decodeImage loads them directly.
    const std::string path = entry.paths.empty() ? std::string() : entry.paths[0];
    if (entry.fileType == kAVFileTypeGif || entry.isVideoLike()) ++mDecodersOpened;
    switch (entry.fileType) {
        case kAVFileTypeGif:
            return std::make_unique<GifSourceProvider>(pathWithResolution(path), true);
        case kAVFileTypeVideoSequence:
            if (!entry.sequenceData) return nullptr;
            return std::make_unique<VideoSequenceProvider>(*entry.sequenceData, nullptr,
                                                           entry.sequenceDelegate);
        case kAVFileTypeVideo: {
            auto video = std::make_unique<VideoSourceProvider>(pathWithResolution(path), nullptr);
            video->setMattingEnable(entry.matting.load());
            video->setDecoderThreads(threads);
            return video;
        }
        default:
            return nullptr;
    }
}

// Must follow the read of a frame: the videos of a sequence may differ in size, so a sequence is
// asked for the size of its current frame. The cast relies on type being the kind makeDecoder
// built the provider for.
void SourceManager::decodedSize(BaseVideoSourceProvider& provider, AVFileType type, int& width,
                                int& height) {
    width = provider.getMetadata().width;
    height = provider.getMetadata().height;
    if (type == kAVFileTypeVideoSequence)
        static_cast<VideoSequenceProvider&>(provider).currentFrameSize(width, height);
}

// Decodes without the data lock and takes it just to store the result. Two threads may therefore
// decode the same frame; the first to store it wins.
std::shared_ptr<TLPixelData> SourceManager::synLoadPixelData(SourceData* entry, double seconds) {
    if (entry == nullptr) return nullptr;
    if (!entry->valid) {
        ZELogError("sourceData invaild : %s", entry->paths[0].c_str());
        return nullptr;
    }
    int64_t key = SourceFrameKey(seconds);
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    ColorFormat format = entry->colorFormat;
    bool upright = false;
    TimeUnit timestamp;
    switch (entry->fileType) {
        case kAVFileTypeImage: {
            // A still image looks the same at any time, so whatever time was asked for, it is
            // stored once under key 0.
            key = 0;
            pixels = decodeImage(*entry, 0, width, height, format, upright);
            timestamp = TimeUnit(static_cast<int64_t>(0), 30.0);
            break;
        }
        case kAVFileTypeImageSequence: {
            // Whole seconds of the key are the image index: 3.2 s has the key 3,200,000 and shows
            // image 3. Negative times show image 0.
            const int64_t index = std::max<int64_t>(key / 1000000, 0);
            pixels =
                decodeImage(*entry, static_cast<size_t>(index), width, height, format, upright);
            timestamp = TimeUnit(key, 1000000.0);
            break;
        }
        case kAVFileTypeGif:
        case kAVFileTypeVideo:
        case kAVFileTypeVideoSequence: {
            DecodedFrame decoded;
            if (!decodeOnRequest(*entry, seconds, decoded)) return nullptr;
            pixels = decoded.pixels;
            timestamp = decoded.timestamp;
            format = decoded.format;
            width = decoded.width;
            height = decoded.height;
            break;
        }
        default:
            return nullptr;
    }
    // decodeOnRequest can succeed without pixels, so this check covers decoders as well as images.
    if (pixels == nullptr) return nullptr;

    std::lock_guard<std::mutex> data(mDataLock);
    std::shared_ptr<TLPixelData> slot;
    // pixels is still a bare pointer here; if making the slot throws, nobody else would free the
    // block.
    try {
        slot = frameSlot(*entry, key);
    } catch (...) {
        std::free(pixels);
        throw;
    }
    // Another thread stored this frame during the decode. Its pixels stay, because readers may
    // already hold them, and the copy made here is freed and never counted.
    if (slot->pixels != nullptr) {
        std::free(pixels);
        return slot;
    }
    // Size and format must be set before storeFrame, which works out the byte size from them.
    slot->width = width;
    slot->height = height;
    slot->colorFormat = format;
    storeFrame(*slot, pixels, *entry, timestamp, upright);
    return slot;
}

// Picks one of the entry's two decoders, opens it if needed and reads the frame at the given time.
// False means no usable decoder; true says that a read was made, and decoded.pixels may still be
// null.
bool SourceManager::decodeOnRequest(SourceData& entry, double seconds, DecodedFrame& decoded) {
    // The entry's background decoder when no task is using it: the file is opened once, and a
    // task that comes later goes on from the frame read here.
    std::unique_lock<std::mutex> background(entry.providerLock, std::defer_lock);
    // Both locks start out open and exactly one is taken below. When neither branch runs, try_lock
    // has already taken the background one. It is held until return, so no other thread moves the
    // decoder meanwhile.
    std::unique_lock<std::mutex> own(entry.syncProviderLock, std::defer_lock);
    std::unique_ptr<BaseVideoSourceProvider>* decoder = &entry.provider;
    if (!entry.loading.load() && entry.openingAhead.load()) {
        // A worker is opening the background decoder: waiting for it costs less than opening
        // the file a second time.
        background.lock();
    } else if (entry.loading.load() || !background.try_lock()) {
        // A task reads elsewhere in the file: the drawing thread's own decoder reads instead.
        own.lock();
        decoder = &entry.syncProvider;
    }
    // Opened at first use and then kept in the entry, so later requests go on with the same open
    // file.
    if (!*decoder) *decoder = makeDecoder(entry, kCacheDecoderThreads);
    if (!*decoder || !(*decoder)->isValid()) {
        // Reported by getDataFromManager once the decode failed again after giving back.
        ZELogInfo("Decode cache: no decoder for %s", entry.paths[0].c_str());
        // The background decoder is opened afresh by a later task, as after a failed task.
        if (decoder == &entry.provider) decoder->reset();
        return false;
    }
    BaseVideoSourceProvider& provider = **decoder;
    // The exact time, as the media source's own decoder would read it.
    provider.readFrame(nullptr, TimeUnit(seconds, 1000000.0));
    // These calls describe the frame just read, so they must come after readFrame and under the
    // same lock. The pixels pass to the caller, who stores or frees them.
    decoded.pixels = provider.getCurrentFrameData();
    decoded.timestamp = provider.getCurrentTimeStamp();
    decoded.format = provider.outputColorFormat();
    decodedSize(provider, entry.fileType, decoded.width, decoded.height);
    return true;
}

bool SourceManager::losesFailedFrames(const SourceData& entry) {
    return entry.fileType == kAVFileTypeVideo || entry.fileType == kAVFileTypeGif ||
           entry.fileType == kAVFileTypeImage;
}

// Does nothing for an unknown id or an entry already marked lost, so a medium is not reported
// again for every frame that fails.
void SourceManager::loseSource(const std::string& id, int64_t givenBack, const std::string& why) {
    SourceData* entry = getSourceData(id);
    if (entry != nullptr && !entry->lost.load()) loseEntry(*entry, givenBack, why);
}

// Takes the weight and data locks itself, so the caller must hold neither: locking a std::mutex
// twice on one thread is undefined.
void SourceManager::loseEntry(SourceData& entry, int64_t givenBack, const std::string& why) {
    // Set before the unloading below, so requests arriving in between are already turned away.
    entry.lost = true;
    // The name the application knows the medium by: its file's name, or for an image held in
    // memory the id of a source showing it.
    std::string name;
    {
        std::lock_guard<std::mutex> weight(mWeightLock);
        name = !entry.imageData.empty() && !entry.users.empty()
                   ? entry.users.begin()->first
                   : FileManager::getFileName(entry.paths[0], true);
        std::lock_guard<std::mutex> data(mDataLock);
        unloadSource(&entry);
    }
    // The shift turns bytes into whole MiB: 52,428,800 bytes read as 50, anything under 1 MiB as
    // 0.
    const std::string reason =
        why + ", also after the decode cache gave back " + std::to_string(givenBack >> 20) + " MiB";
    // Reported after the locks are released, so the render manager's code does not run inside
    // them.
    if (mRenderManager != nullptr) {
        mRenderManager->noteLostMedia(name, reason);
    } else {
        ZELogWarn("%s %s: left out of the frames from here on", name.c_str(), reason.c_str());
    }
}

void SourceManager::storeFrame(TLPixelData& frame, uint8_t* pixels, const SourceData&,
                               const TimeUnit& timestamp, bool upright) {
    // The slot takes over the block, so it must not hold pixels already. The caller holds the data
    // lock and has set size and format.
    frame.pixels = pixels;
    // Widened to 64 bits before multiplying. A 1920 x 1080 frame counts 8,294,400 bytes with four
    // channels and 6,220,800 as RGB.
    frame.byteSize = static_cast<int64_t>(frame.width) * frame.height *
                     (frame.colorFormat == ColorFormatRGB ? 3 : 4);
    frame.upright = upright;
    frame.loaded = true;
    frame.loading = false;
    frame.timestamp = timestamp;
    addUsed(frame.byteSize);
}

void SourceManager::addUsed(int64_t delta) {
    // fetch_add returns the old total, so adding delta gives the total right after this change,
    // even when other threads add at the same time.
    const int64_t now = mUsedSize.fetch_add(delta) + delta;
    int64_t peak = mPeakUsedSize.load();
    // A failed exchange reloads peak, and the loop ends once the stored peak is high enough. With
    // now at 80 and peak at 60, another thread storing 100 first ends the loop and 100 stays.
    while (now > peak && !mPeakUsedSize.compare_exchange_weak(peak, now)) {
    }
}

void SourceManager::prepareRotatePass(SourceData* entry, const VideoSourceMetadata& metadata) {
    if (entry == nullptr) return;
    // The size is taken over even when no pass is made, since callers rely on this method to set
    // it.
    entry->width = metadata.width;
    entry->height = metadata.height;
    if (entry->rotatePass != nullptr || mRenderManager == nullptr) return;
    // Brings any angle into 0..359, negative ones included: -90 becomes 270 and 450 becomes 90.
    const int r = ((static_cast<int>(metadata.rotation) % 360) + 360) % 360;
    // Angles snap to the nearest quarter turn: up to 45 and from 316 on count as upright and need
    // no pass, 46 to 135 is a quarter, 136 to 225 a half and 226 to 315 three quarters.
    if (r < 46 || r > 315) return;
    const RotationType type = r <= 135   ? kRotationQuarter
                              : r <= 225 ? kRotationHalf
                                         : kRotationThreeQuarter;
    entry->rotatePass = new RotateRenderPass(mRenderManager, metadata.width, metadata.height, type);
}

RotateRenderPass* SourceManager::rotatePassFor(const std::string& id,
                                               const VideoSourceMetadata& metadata) {
    SourceData* entry = getSourceData(id);
    if (entry == nullptr) return nullptr;
    // Makes up for a pass not built at registration, for instance because no render manager was
    // set then. The result stays null for an upright video.
    if (entry->rotatePass == nullptr) prepareRotatePass(entry, metadata);
    return entry->rotatePass;
}

// --- Resolution variants ---

std::string SourceManager::pathWithResolution(const std::string& path) {
    // The ratio is part of the lookup key: a.mp4 at 0.5 is remembered under "a.mp450.000000". A
    // remembered answer is returned without looking at the disk again.
    const float ratio = mResolutionRatio.load();
    char scaled[64];
    std::snprintf(scaled, sizeof(scaled), "%f", static_cast<double>(ratio) * 100.0);
    const std::string lookup = path + scaled;
    {
        std::lock_guard<std::mutex> lock(mResolutionLock);
        auto found = mResolutionPaths.find(lookup);
        if (found != mResolutionPaths.end()) return found->second;
    }
    // Looked up outside the lock: two threads may both compute the same answer.
    std::string resolved = GetPathWithResolutionScale(path, ratio);
    std::lock_guard<std::mutex> lock(mResolutionLock);
    // emplace leaves an answer already stored by another thread in place.
    mResolutionPaths.emplace(lookup, resolved);
    return resolved;
}

std::string SourceManager::AddResolutionSuffix(const std::string& path, int kind) {
    // Only a dot of the file name counts: a variant always lies in the folder of its file.
    return TemplateFileTable::ResolutionVariant(path, kind);
}

// Walks from the original down through ever smaller variants, with result holding the smallest
// file found so far, and stops once the ratio needs no smaller one. At 0.5 that is variant 1, or
// variant 0 or the original when variant 1 is missing. If the larger files are missing, the walk
// goes on to smaller ones whatever the ratio.
std::string SourceManager::GetPathWithResolutionScale(const std::string& path, float ratio) {
    const double r = static_cast<double>(ratio);
    std::string result = regularFileExists(path) ? path : std::string();
    if (r >= 0.87 && !result.empty()) return result;
    std::string variant = AddResolutionSuffix(path, 0);
    if (regularFileExists(variant)) result = variant;
    if (r > 0.67 && !result.empty()) return result;
    variant = AddResolutionSuffix(path, 1);
    if (regularFileExists(variant)) result = variant;
    if (r > 0.34 && !result.empty()) return result;
    variant = AddResolutionSuffix(path, 2);
    if (regularFileExists(variant)) result = variant;
    // When nothing exists the path comes back unchanged, so the failure shows up where the file is
    // opened, under its own name.
    return result.empty() ? path : result;
}

// Tries the original, then the variants from large to small. On success path names the file found
// and scale its size; on failure both are left untouched.
bool SourceManager::FileExist(float& scale, std::string& path) {
    if (regularFileExists(path)) {
        scale = 1.0f;
        return true;
    }
    // Indexed by the variant kind passed to AddResolutionSuffix, so the order here must match
    // those kinds.
    static const float kScales[] = {0.75f, 0.5f, 0.25f};
    for (int kind = 0; kind < 3; ++kind) {
        std::string variant = AddResolutionSuffix(path, kind);
        if (regularFileExists(variant)) {
            path = std::move(variant);
            scale = kScales[kind];
            return true;
        }
    }
    return false;
}

}  // namespace Tolvane::Core
