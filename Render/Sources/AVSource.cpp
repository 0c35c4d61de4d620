// Construction, media information, paths, description and duration of AVSource.
#include "Render/Sources/AVSource.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/GPU/RotateRenderPass.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// A frame rate below this (in single precision) means "the media's own rate".
constexpr float kRateEpsilon = 1e-6f;
// A clip end or start above this marks a clip as set.
constexpr double kClipSet = 0.001;

// Gives null without a manager. Callers test for that and fall back to unscaled sizes, a
// resolution ratio of 1 and no looping.
std::shared_ptr<RenderSettings> settingsOf(RenderManager* manager) {
    return manager != nullptr ? manager->renderSettings() : nullptr;
}

double treeRate(RenderManager* manager) {
    return manager != nullptr ? manager->frameRate() : RenderComp::kDefaultFrameRate;
}

}  // namespace

// Common first step of the constructors. It must run before registration and loading, which both
// read mManager, and it sets the last time to -1, the same value setPlayback uses to forget the
// last time.
void AVSource::initialise(RenderManager* manager, AVSourceType sourceType, AVFileType fileType) {
    mManager = manager;
    mSourceType = sourceType;
    mFileType = fileType;
    mLastTime = TimeUnit(static_cast<int64_t>(-1), 1.0);
}

void AVSource::registerWithManager() {
    if (mManager != nullptr) mManager->addSource(this);
}

// Compares object identity, not just the key: if the manager's entry under mKey is another source,
// this one counts as not registered.
bool AVSource::registered() const { return mManager != nullptr && mManager->source(mKey) == this; }

void AVSource::loopFromSettings() {
    std::shared_ptr<RenderSettings> settings = settingsOf(mManager);
    mExtraAttribute.loop = settings && settings->loopAsset() ? 1 : 0;
}

// Builds an image source from encoded bytes. They are copied, so the caller's buffer is not needed
// after construction. Null or empty input, a failed allocation or an unreadable image leaves the
// source invalid but still registered under its key.
AVSource::AVSource(std::string key, RenderManager* manager, const char* bytes, unsigned long length)
    : mKey(std::move(key)) {
    initialise(manager, kAVSourceTypeFile, kAVFileTypeImage);
    if (bytes != nullptr && length > 0) {
        // Allocated with malloc, so it has to be released with free, not delete.
        mImageData = static_cast<unsigned char*>(std::malloc(length));
        if (mImageData != nullptr) {
            std::memcpy(mImageData, bytes, length);
            mImageSize = length;
        }
    }
    registerWithManager();
    registerWithCache();
    int w = 0, h = 0;
    if (mImageData != nullptr &&
        ImageLoader::instance()->getImageInfo(mImageData, mImageSize, w, h)) {
        mSize = Vec2i(w, h);
    } else {
        mValid = false;
        ZELogError("Could not open image from memory (%lu bytes)", length);
    }
    loopFromSettings();
}

// The image type is only a starting value: loadSourceInfo looks at the file and may reclassify it
// as moving media.
AVSource::AVSource(std::string key, RenderManager* manager, const std::string& mainFile,
                   double frameRate)
    : mFrameRate(frameRate), mKey(std::move(key)), mMainFile(mainFile) {
    initialise(manager, kAVSourceTypeFile, kAVFileTypeImage);
    registerWithManager();
    loadSourceInfo(true);
    loopFromSettings();
}

AVSource::AVSource(std::string key, RenderManager* manager,
                   std::shared_ptr<BaseVideoSourceProvider> provider, double frameRate)
    : mFrameRate(frameRate), mKey(std::move(key)), mProvider(std::move(provider)) {
    initialise(manager, kAVSourceTypeCustom, kAVFileTypeNone);
    registerWithManager();
    loadSourceInfo(true);
    loopFromSettings();
}

AVSource::AVSource(std::string key, RenderManager* manager, const std::vector<std::string>& files,
                   double frameRate)
    : mFrameRate(frameRate), mKey(std::move(key)), mImageSequenceFiles(files) {
    initialise(manager, kAVSourceTypeFile, kAVFileTypeImageSequence);
    // The first file stands for the whole sequence, and loadFileInfo reads the size and format
    // from it.
    if (!files.empty()) mMainFile = files.front();
    registerWithManager();
    if (files.empty()) {
        mValid = false;
        ZELogError("Image sequence %s has no files", mKey.c_str());
    } else {
        loadSourceInfo(true);
    }
    loopFromSettings();
}

AVSource::AVSource(std::string key, RenderManager* manager, std::shared_ptr<GLTexture> texture,
                   ColorFormat format, int width, int height)
    : mSize(width, height), mKey(std::move(key)), mMainTexture(std::move(texture)) {
    initialise(manager, kAVSourceTypeTexture, kAVFileTypeNone);
    mColorFormat = format;
    registerWithManager();
    loopFromSettings();
}

// The size comes from the comp through setSourceComp. A null comp is ignored there, so the source
// is then registered without a comp or a size from one.
AVSource::AVSource(std::string key, RenderManager* manager, RenderComp* comp)
    : mKey(std::move(key)) {
    initialise(manager, kAVSourceTypeComp, kAVFileTypeNone);
    registerWithManager();
    setSourceComp(comp);
}

AVSource::AVSource(std::string key, RenderManager* manager, const ColorT<float>& color, int width,
                   int height)
    : mSize(width, height), mKey(std::move(key)), mColor(color) {
    initialise(manager, kAVSourceTypeSolid, kAVFileTypeNone);
    registerWithManager();
    loopFromSettings();
}

AVSource::AVSource(std::string key, RenderManager* manager,
                   std::shared_ptr<TextSourceProvider> provider)
    : mKey(std::move(key)), mTextProvider(std::move(provider)) {
    initialise(manager, kAVSourceTypeText, kAVFileTypeNone);
    mValid = mTextProvider != nullptr;
    registerWithManager();
    loopFromSettings();
}

// Ignored unless this is a text source. The data is copied and flagged dirty, so later changes to
// the caller's object have no effect here.
void AVSource::setUserTextData(const UserTextData& data) {
    if (mSourceType != kAVSourceTypeText) return;
    mUserTextData = std::make_unique<UserTextData>(data);
    mUserTextDirty = true;
}

AVSource::AVSource(std::string key, RenderManager* manager, const VideoSequenceData& data,
                   VideoSequenceDelegate* delegate)
    : mKey(std::move(key)), mVideoSequenceData(std::make_unique<VideoSequenceData>(data)) {
    initialise(manager, kAVSourceTypeFile, kAVFileTypeVideoSequence);
    mVideoSequenceDelegate = delegate;
    // Validity and main file are taken from the copied data before loadSourceInfo runs. An empty
    // video list leaves mMainFile unset.
    mValid = mVideoSequenceData->isVideoValid();
    if (!mVideoSequenceData->videos.empty()) mMainFile = mVideoSequenceData->videos.front().path;
    loopFromSettings();
    registerWithManager();
    loadSourceInfo(true);
}

// --- Information ---

int AVSource::width(bool scaled) const {
    // An unscaled request is treated like a missing manager: no settings, hence the stored size as
    // it is.
    std::shared_ptr<RenderSettings> settings = scaled ? settingsOf(mManager) : nullptr;
    return settings ? settings->convertByResolutionRatio(static_cast<int>(mSize.x)) : mSize.x;
}

int AVSource::height(bool scaled) const {
    std::shared_ptr<RenderSettings> settings = scaled ? settingsOf(mManager) : nullptr;
    return settings ? settings->convertByResolutionRatio(static_cast<int>(mSize.y)) : mSize.y;
}

// Fits a clip into media of the given length in seconds. For length 10, a clip from 2 to 15
// becomes 2 to 10.
void AVSource::normaliseClip(double length) {
    ZeReplaceableAssetInfo& clip = mExtraAttribute;
    // With neither bound above the threshold no clip counts as set, and the values stay untouched.
    if (!(clip.clipEnd > kClipSet || clip.clipStart > kClipSet)) return;
    clip.clipStart = ZeSecondsClamp(clip.clipStart, 0.0, length);
    // A negative end means up to the end of the media: start 3 and end -1 with length 10 give 3 to
    // 10.
    clip.clipEnd = clip.clipEnd >= 0.0 ? ZeSecondsClamp(clip.clipEnd, 0.0, length) : length;
}

// Reads size, format and validity again in the way the source type calls for. Passing false for
// updateSize keeps the present mSize, which setMainMediaFile relies on when it swaps the file.
// Solid and texture sources have nothing to read.
void AVSource::loadSourceInfo(bool updateSize) {
    switch (mSourceType) {
        case kAVSourceTypeFile:
            registerWithCache();
            loadFileInfo(updateSize);
            break;
        case kAVSourceTypeComp:
            if (mSourceComp != nullptr && updateSize) {
                mSize = Vec2i(mSourceComp->compWidth(false), mSourceComp->compHeight(false));
            }
            mColorFormat = ColorFormatRGBA;
            break;
        case kAVSourceTypeCustom:
            loadCustomInfo(updateSize);
            break;
        case kAVSourceTypeText:
            mValid = mTextProvider != nullptr;
            break;
        default:
            break;
    }
}

void AVSource::loadFileInfo(bool updateSize) {
    if (mImageData != nullptr && mMainFile.empty())
        return;  // an image in memory: read at construction
    // Goes first because a video sequence is described by its own data, not by the single path
    // checked below.
    if (mFileType == kAVFileTypeVideoSequence) {
        loadVideoSequenceInfo(updateSize);
        return;
    }
    std::string path = mMainFile;
    float scale = 1.0f;
    if (!SourceManager::FileExist(scale, path)) {
        mValid = false;
        ZELogError("File not found: %s", mMainFile.c_str());
        return;
    }
    // Set again on each load, so a source whose file was missing recovers once an existing file is
    // set.
    mValid = true;
    // A source read from a reduced variant takes its size from the asset description.
    mSizeFromDescription = scale + 0.1f < 1.0f;
    const int kind = ImageLoader::instance()->getImageType(path);
    // A file not recognised as an image is handed to the moving media path together with GIFs, so
    // video files arrive here as kImageTypeNone.
    if (kind == kImageTypeNone || kind == kImageTypeGIF) {
        loadMovingMediaInfo(kind == kImageTypeGIF, path, updateSize);
        return;
    }
    mFileType = mImageSequenceFiles.empty() ? kAVFileTypeImage : kAVFileTypeImageSequence;
    int w = 0, h = 0;
    const bool ok = ImageLoader::instance()->getImageInfo(path, w, h);
    if (updateSize) mSize = Vec2i(w, h);
    if (ok) {
        mColorFormat = ColorFormatRGBA;
    } else {
        mValid = false;
        ZELogError("Could not open file: %s", mMainFile.c_str());
    }
}

// Chooses a rotation pass for media stored turned. The result is true for a quarter or
// three-quarter turn, where width and height change places, and false for a half turn, for upright
// media or when a pass already exists.
bool AVSource::prepareRotatePass(VideoSourceMetadata& metadata) {
    if (mRotatePass != nullptr || metadata.rotation == 0.0) return false;
    // Brings any whole angle into 0 to 359: -90 becomes 270, a three-quarter turn.
    const int angle = ((static_cast<int>(metadata.rotation) % 360) + 360) % 360;
    // Angles within 45 degrees of upright need no pass. The rest fall into the bands 46 to 135,
    // 136 to 225 and 226 to 315.
    if (angle < 46 || angle > 315) return false;
    const RotationType type = angle <= 135   ? kRotationQuarter
                              : angle <= 225 ? kRotationHalf
                                             : kRotationThreeQuarter;
    SourceManager* cache = mSourceType == kAVSourceTypeFile ? sourceCache() : nullptr;
    if (cache != nullptr) {
        // The cache's entry of the file owns the pass and shares it with every source of it.
        mRotatePass = cache->rotatePassFor(mKey, metadata);
        mRotatePassShared = mRotatePass != nullptr;
    } else {
        // Without a cache entry the pass belongs to this source alone, and mRotatePassShared is
        // not set.
        mRotatePass = new RotateRenderPass(mManager, metadata.width, metadata.height, type);
    }
    return type == kRotationQuarter || type == kRotationThreeQuarter;
}

// --- Paths ---

std::string AVSource::getFullFilePath(unsigned long index) const {
    if (mFileType == kAVFileTypeImageSequence && !mImageSequenceFiles.empty()) {
        // An index past the end gives the last file. The emptiness test above keeps size() - 1
        // from wrapping round.
        return mImageSequenceFiles[std::min<size_t>(index, mImageSequenceFiles.size() - 1)];
    }
    return mMainFile;
}

std::string AVSource::resolvedPath(const std::string& base) {
    std::shared_ptr<RenderSettings> settings = settingsOf(mManager);
    return SourceManager::GetPathWithResolutionScale(base,
                                                     settings ? settings->resolutionRatio() : 1.0f);
}

// Resolves a path once and remembers it. An empty string in the stored results means not resolved
// yet, so code that changes the files must clear those results, as the two file setters do.
std::string AVSource::getFullFilePathWithResolutionRatio(unsigned long index) {
    const std::string base = getFullFilePath(index);
    if (base.empty()) return std::string();
    if (mFileType == kAVFileTypeImageSequence && !mImageSequenceFiles.empty()) {
        if (mResolvedSequenceFiles.empty())
            mResolvedSequenceFiles.resize(mImageSequenceFiles.size());
        std::string& entry =
            mResolvedSequenceFiles[std::min<size_t>(index, mResolvedSequenceFiles.size() - 1)];
        if (entry.empty()) entry = resolvedPath(base);
        return entry;
    }
    if (mResolvedMainFile.empty()) mResolvedMainFile = resolvedPath(base);
    return mResolvedMainFile;
}

// --- Description and changes ---

void AVSource::setConfigJson(const std::string& text) {
    mConfigJson = text;
    // Only a source read from a reduced variant takes the described size, since the file's own
    // pixels are then smaller than the asset.
    if (!mSizeFromDescription || text.empty()) return;
    JsonDocument doc;
    if (!JsonReader::ParseObject(text, doc)) return;
    const JsonValue* size = JsonReader::GetArray(doc, "size");
    if (size == nullptr) return;
    // Two numbers that make a size, or the size stays as it is.
    double w = 0.0, h = 0.0;
    // The range test comes before the casts below, because converting a double that does not fit
    // into int32_t is undefined.
    if (size->Size() < 2 || !JsonReader::ToDouble((*size)[0], w) ||
        !JsonReader::ToDouble((*size)[1], h) || w < 0.0 || h < 0.0 ||
        w > std::numeric_limits<int32_t>::max() || h > std::numeric_limits<int32_t>::max()) {
        ZELogWarn("Source %s: the asset's \"size\" is not two sizes; the size is kept",
                  mKey.c_str());
        return;
    }
    mSize = Vec2i(static_cast<int32_t>(w), static_cast<int32_t>(h));
    // The described size is applied once; later descriptions leave it alone until a load sets the
    // flag again.
    mSizeFromDescription = false;
}

void AVSource::setMainMediaFile(const std::string& path) {
    if (mSourceType != kAVSourceTypeFile) return;
    mMainFile = path;
    mMediaLost = false;
    // The remembered path belongs to the old file and would otherwise still be returned.
    mResolvedMainFile.clear();
    // Clip bounds and other settings made for the old media do not carry over; the new file starts
    // unlooped and at volume 0.
    mExtraAttribute = ZeReplaceableAssetInfo();
    mExtraAttribute.loop = 0;
    mExtraAttribute.volume = 0.0f;
    // The old media is unloaded before the new file is read. The size is deliberately not updated,
    // so the replacement takes the place of the old media at the same dimensions.
    forceUnload(true, true);
    loadSourceInfo(false);
}

void AVSource::setImageSequenceFiles(const std::vector<std::string>& files) {
    if (files.empty() || mFileType != kAVFileTypeImageSequence) return;
    mImageSequenceFiles = files;
    mResolvedMainFile.clear();
    // Left in place, old entries would answer for the new files, and the list could have the wrong
    // length.
    mResolvedSequenceFiles.clear();
    setMainMediaFile(files.front());
}

void AVSource::setMainTexture(const std::shared_ptr<GLTexture>& texture) {
    if (mSourceType != kAVSourceTypeTexture && mSourceType != kAVSourceTypeSolid) return;
    mMainTexture = texture;
    // The texture came from the caller, so the source no longer counts its main texture as its
    // own.
    mOwnsMainTexture = false;
}

void AVSource::setSourceComp(RenderComp* comp) {
    if (mSourceType != kAVSourceTypeComp || comp == nullptr) return;
    mSourceComp = comp;
    comp->setSourceID(mKey);
    loadSourceInfo(true);
}

void AVSource::setSourceExtraAttribute(const ZeReplaceableAssetInfo& record) {
    mExtraAttribute = record;
    // The cache's entry takes the new matting switch.
    registerWithCache();
    // An invalid source has no usable media length to fit the clip to, so the record is kept as
    // given.
    if (!mValid || !(record.clipEnd > kClipSet || record.clipStart > kClipSet)) return;
    if (mFileType == kAVFileTypeVideo || mFileType == kAVFileTypeGif) {
        normaliseClip(movingMediaLength());
    }
}

void AVSource::setPlayback(bool backwards) {
    if (backwards == mPlayback) return;
    mPlayback = backwards;
    // Forgets both remembered times, so nothing recorded in the old direction is taken as the
    // current position.
    mLastTime = TimeUnit(static_cast<int64_t>(-1), 1.0);
    mLastSourceTime = kNoSourceTime;
}

// Passes the flag to the comp of each layer using this source; layers without a parent comp are
// skipped.
void AVSource::markDirty(bool dirty) {
    for (RenderAVLayer* user : mUsers) {
        if (RenderComp* comp = user->parentComp()) comp->markContentDirty(dirty);
    }
}

// Custom and text sources always count as animated, while a comp answers for its own content. An
// image sequence needs at least two files.
bool AVSource::hasAnimatedSource() {
    switch (mSourceType) {
        case kAVSourceTypeCustom:
        case kAVSourceTypeText:
            return true;
        case kAVSourceTypeComp:
            return mSourceComp != nullptr && mSourceComp->hasAnimation();
        case kAVSourceTypeFile:
            if (mFileType == kAVFileTypeImageSequence) return mImageSequenceFiles.size() > 1;
            return mFileType == kAVFileTypeVideo || mFileType == kAVFileTypeGif ||
                   mFileType == kAVFileTypeVideoSequence;
        default:
            return false;
    }
}

// Expresses the length as a frame count with a rate, so 50 sequence files at 25 frames per second
// last 2 seconds. The source's own rate is used when set, otherwise the tree's or, for a comp, the
// comp's. An invalid source gives a default TimeUnit.
TimeUnit AVSource::sourceDuration() {
    if (!mValid) return TimeUnit();
    const double tree = treeRate(mManager);
    const bool ownRate = std::fabs(static_cast<float>(mFrameRate)) > kRateEpsilon;
    const double rate = ownRate ? mFrameRate : tree;
    switch (mSourceType) {
        case kAVSourceTypeCustom:
            return customDuration();
        case kAVSourceTypeComp:
            if (mSourceComp != nullptr) {
                return TimeUnit(mSourceComp->duration(),
                                ownRate ? mFrameRate : mSourceComp->frameRate());
            }
            return TimeUnit(static_cast<int64_t>(1), rate);
        case kAVSourceTypeFile:
            break;
        default:
            return TimeUnit(static_cast<int64_t>(1), rate);
    }
    switch (mFileType) {
        case kAVFileTypeImageSequence:
            return TimeUnit(static_cast<int64_t>(mImageSequenceFiles.size()), rate);
        case kAVFileTypeVideo:
        case kAVFileTypeGif:
        case kAVFileTypeVideoSequence:
            return movingMediaDuration();
        default:
            // A still image is one frame of the tree, whatever the source's rate.
            return TimeUnit(static_cast<int64_t>(1), tree);
    }
}

// Reports the rate of the media or comp and does not consult mFrameRate directly. Sources without
// a rate of their own, image sequences included, report the tree's rate. An invalid source gives
// 0, so check before dividing by the result.
double AVSource::originalFrameRate() {
    if (!mValid) return 0.0;
    switch (mSourceType) {
        case kAVSourceTypeCustom:
            return customFrameRate();
        case kAVSourceTypeComp:
            return mSourceComp != nullptr ? mSourceComp->frameRate() : treeRate(mManager);
        case kAVSourceTypeFile:
            if (mFileType == kAVFileTypeVideo || mFileType == kAVFileTypeGif ||
                mFileType == kAVFileTypeVideoSequence) {
                return movingMediaFrameRate();
            }
            return treeRate(mManager);
        default:
            return treeRate(mManager);
    }
}

}  // namespace Tolvane::Core
