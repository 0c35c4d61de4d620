/*
 * Builds a template handle from a folder, a video, a canvas size or a camera, and ties it to a
 * render context. A factory fills the source fields, makes mConfig from them and settles mIsVaild;
 * from then on size and rate queries answer from mConfig. Settings go into the config,
 * setRenderContext applies replacements and lays the audio, and clearRenderContext drops what
 * belongs to that context. The application's audio items stay on the handle, so the next binding
 * can lay them again.
 */
#include "tolvane/TLTemplate.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "Audio/AudioTrackManager.h"
#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplateFileLog.h"
#include "Render/Foundation/Unique.h"
#include "Render/Foundation/VersionManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateLimits.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/MediaInfo.h"
#include "Render/Sources/MediaInfoProvider.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Sources/ReplaceDescriptionSummary.h"
#include "Render/Text/FontRegistry.h"
#include "tolvane/TLCamera.h"
#include "tolvane/TLCameraTemplate.h"
#include "tolvane/TLCatchEditable.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLCustomSourceProvider.h"
#include "tolvane/TLFilter.h"
#include "tolvane/TLStickerManager.h"

using Tolvane::Audio::AudioTrackManager;
using Tolvane::Core::Config;
using Tolvane::Core::RenderContext;

namespace {

// Length given to canvas and camera handles, which have no natural end. At 15 frames a second it
// comes to about 18.5 hours.
constexpr int kCanvasFrames = 1000000;
// Item durations and clip ends below this mean "to the end".
constexpr double kOpenEnd = 0.1;
// Clip pieces shorter than this are not laid.
constexpr double kShortestPiece = 0.01;
constexpr int kErrorLevel = 5;
// Frame counts above this are all "too many" (it exceeds the table's limit and fits int64_t).
constexpr unsigned long kMaxCountedFrames = 1ul << 40;

// A template's size, rate and length within the table of limits; false with a log line.
// Without `needFrames` only the upper bound of the length is checked.
bool withinLimits(int64_t width, int64_t height, double frameRate, int64_t frames,
                  bool needFrames) {
    const std::string problem =
        Tolvane::Core::TemplateLimits::problem(width, height, frameRate, frames, needFrames);
    if (problem.empty()) return true;
    ZELogError("Template refused: %s", problem.c_str());
    return false;
}

// A camera handle without a camera: the camera's first size and rate.
constexpr int kCameraFrameRate = 15;

TLPoint cameraPictureSize(const TLCamera* camera) {
    return camera != nullptr ? camera->getSizeFromCamera() : TLPoint{480, 640};
}

}  // namespace

TLTemplate::TLTemplate() = default;

TLTemplate::~TLTemplate() = default;

// Runs before mConfig exists, so the version set here is the core's own; create() later replaces
// it with the one read from the template.
void TLTemplate::initCommon() {
    setNeedSourcePrepare(false);
    mVersion = getCoreVersion();
    mAudioTrackArray.clear();
}

// Returns a handle even when the folder cannot be used: the result has to be judged by mIsVaild,
// with mProblem holding the reason found while opening or checking the limits.
std::shared_ptr<TLTemplate> TLTemplate::create(const std::string& folder, unsigned type) {
    std::shared_ptr<TLTemplate> handle(new TLTemplate());
    handle->initCommon();
    handle->mType = type;
    handle->mSource = kSourceTemplate;
    Tolvane::Core::ReaderOptions options;
    // Asset keys get a prefix inside the engine; toPublic() takes it off again before records
    // reach the application.
    options.prefixNames = true;
    Tolvane::Core::OpenedTemplate opened = Tolvane::Core::TemplateOpener::Open(folder, options);
    handle->mProblem = opened.problem;
    handle->mConfig = std::make_unique<Config>(folder, opened.type, std::move(opened.reader));
    // Keeps just the normal and dynamic bits of the type. A template with neither of them gives 0
    // and is marked invalid, whatever its config says.
    const int kinds = static_cast<int>(handle->mConfig->templateType()) &
                      (Tolvane::Core::TemplateTypeNormal | Tolvane::Core::TemplateTypeDynamic);
    handle->mIsVaild = kinds != 0 && handle->mConfig->isValid();
    // Only the bound of the length is checked here: a dynamic template's comes from the user's
    // files, and a consumer refuses a template without frames itself.
    if (handle->mIsVaild) {
        const std::string problem = Tolvane::Core::TemplateLimits::problemOf(*handle->mConfig);
        if (!problem.empty()) ZELogError("Template refused: %s", problem.c_str());
        handle->mIsVaild = problem.empty();
        // Overwritten only for a config that passed the first test, so the opener's own message is
        // kept for one that did not.
        handle->mProblem = problem;
    }
    handle->mVersion = handle->mConfig->version();
    const Tolvane::Core::ColorT<float> bg = handle->mConfig->backgroundColor();
    handle->mBackgroundColor.components = {bg.r, bg.g, bg.b, bg.a};
    return handle;
}

std::shared_ptr<TLTemplate> TLTemplate::createWithVideo(const std::string& path, unsigned type) {
    std::shared_ptr<TLTemplate> handle(new TLTemplate());
    handle->initCommon();
    handle->mType = type;
    handle->mSource = kSourceVideo;
    handle->mBackgroundColor.components = {0, 0, 0, 1};
    handle->mVideoPath = path;
    Tolvane::Core::MediaInfo info;
    const bool probed =
        Tolvane::Core::MediaInfoProvider::shared()->probe(path, info) && info.hasVideo;
    if (probed) {
        const double* t = info.transform;
        // Recognises a rotation by 90 degrees either way: zeros on the diagonal and opposite unit
        // values beside it. Width and height are then swapped, so a picture stored as 1920x1080 is
        // reported as 1080x1920.
        const bool quarterTurn =
            t[0] == 0 && t[3] == 0 && ((t[1] == 1 && t[2] == -1) || (t[1] == -1 && t[2] == 1));
        handle->mVideoWidth = quarterTurn ? info.height : info.width;
        handle->mVideoHeight = quarterTurn ? info.width : info.height;
        handle->mVideoFrameRate = static_cast<float>(info.fps);
        // Worked out in double and bounded before the conversion: a damaged file may claim any
        // length.
        const double frames = std::floor(static_cast<double>(static_cast<float>(info.fps)) *
                                         static_cast<double>(static_cast<float>(info.duration)));
        // The product is floored, so 25 frames a second over 10.5 seconds gives 262 frames. A
        // result that is not finite, is negative or exceeds the bound becomes 0, which keeps the
        // conversion to int64_t defined.
        handle->mVideoFrames = std::isfinite(frames) && frames >= 0 && frames <= kMaxCountedFrames
                                   ? static_cast<int64_t>(frames)
                                   : 0;
    }
    // The getters called here still find mConfig null and fall back to the fields chosen by
    // mSource. Both mSource and the mVideo fields must therefore be set before this statement;
    // afterwards the same getters read the config.
    handle->mConfig = std::make_unique<Config>(
        handle->mainCompWidth(), handle->mainCompHeight(), handle->frameRate(),
        static_cast<unsigned long>(std::max<int64_t>(handle->videoDuration(), 0)), "video",
        Tolvane::Core::TemplateTypeBlank);
    // The limits are applied only to probed media, as without a probe there are no measured values
    // to compare. A length of at least one frame is asked for here, unlike in create().
    handle->mIsVaild = !probed || withinLimits(handle->mainCompWidth(), handle->mainCompHeight(),
                                               handle->frameRate(), handle->mVideoFrames, true);
    return handle;
}

// Size and rate come from the arguments even when a camera is passed; the camera is merely stored.
// The getters cut fractions off, so a width of 720.9 becomes 720.
std::shared_ptr<TLTemplate> TLTemplate::createWithSize(double width, double height, int frameRate,
                                                       std::shared_ptr<TLCamera> camera) {
    std::shared_ptr<TLTemplate> handle(new TLTemplate());
    handle->initCommon();
    handle->mContextWidth = width;
    handle->mContextHeight = height;
    handle->mContextFrameRate = frameRate;
    handle->mType = kTypePlayer;
    handle->mSource = kSourceCanvas;
    handle->mBackgroundColor.components = {0, 0, 0, 1};
    handle->mCamera = std::move(camera);
    handle->mConfig = std::make_unique<Config>(
        handle->mainCompWidth(), handle->mainCompHeight(), handle->frameRate(),
        static_cast<unsigned long>(kCanvasFrames), "camera", Tolvane::Core::TemplateTypeBlank);
    handle->mIsVaild = true;
    return handle;
}

std::shared_ptr<TLTemplate> TLTemplate::createWithCamera(std::shared_ptr<TLCamera> camera) {
    // A null camera is logged but still gives a usable handle: cameraPictureSize() and
    // kCameraFrameRate supply 480x640 at 15 frames a second.
    if (!camera) TLCommon::printLog("camera is null", kErrorLevel);
    std::shared_ptr<TLTemplate> handle(new TLTemplate());
    handle->initCommon();
    handle->mType = kTypePlayer;
    handle->mSource = kSourceCamera;
    handle->mBackgroundColor.components = {0, 0, 0, 1};
    handle->mCamera = std::move(camera);
    handle->mConfig = std::make_unique<Config>(
        handle->mainCompWidth(), handle->mainCompHeight(), handle->frameRate(),
        static_cast<unsigned long>(kCanvasFrames), "camera", Tolvane::Core::TemplateTypeBlank);
    handle->mIsVaild = true;
    return handle;
}

std::string TLTemplate::getCoreVersion() { return Tolvane::Core::TLVersion(); }

void TLTemplate::setDefaultFontPath(const std::string& path) {
    Tolvane::Core::FontRegistry::SetDefaultFont(path);
}

void TLTemplate::setFontFolder(const std::string& folder) {
    Tolvane::Core::FontRegistry::LoadFontFromFolder(folder);
}

// Cuts a portrait out of an RGBA picture: the pixels are copied in BGRA order, the matting writes
// its mask into the copy's alpha bytes, and the copy is swapped back to RGBA. The input is left
// untouched, and nullopt is returned for a wrongly sized picture or failed matting.
std::optional<TLImage> TLTemplate::meetingImage(const TLImage& image) {
    const int w = image.width;
    const int h = image.height;
    // The sign tests come first, because a negative side cast to unsigned would turn into a huge
    // number. The pixel bound of 536870911 keeps the byte count, four per pixel, within int32_t,
    // and the buffer must hold exactly that many bytes.
    const bool sized = w > 0 && h > 0 &&
                       static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <=
                           std::numeric_limits<int32_t>::max() / 4 &&
                       image.rgba.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // The segmentation takes B, G, R, A with the alpha byte ignored and writes the mask there.
    std::vector<uint8_t> pixels;
    bool matted = false;
    if (sized) {
        pixels.resize(image.rgba.size());
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = image.rgba[i + 2];
            pixels[i + 1] = image.rgba[i + 1];
            pixels[i + 2] = image.rgba[i];
            pixels[i + 3] = 255;
        }
        matted = Tolvane::Core::runPortraitMatting(pixels.data(), w, h, 1, 1, 0);
    }
    if (!matted) {
        std::fprintf(stderr, "Matting failed, please verify your picture data.\n");
        return std::nullopt;
    }
    TLImage result;
    result.width = w;
    result.height = h;
    result.rgba.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // Red and blue trade places again, while the fourth byte now carries the mask and becomes
        // the result's transparency.
        result.rgba[i] = pixels[i + 2];
        result.rgba[i + 1] = pixels[i + 1];
        result.rgba[i + 2] = pixels[i];
        result.rgba[i + 3] = pixels[i + 3];
    }
    return result;
}

// --- Inspection ---

int TLTemplate::compareWithCurrentVersion() const {
    return Tolvane::Core::VersionManager::compareVersion(mVersion, getCoreVersion(), false);
}

// Answers in two stages: from the config once there is one, and before that from the fields of the
// source. The second stage is what the factories rely on while they are building the config.
// Height and frame rate follow the same pattern.
int TLTemplate::mainCompWidth() const {
    if (mConfig) return mConfig->mainCompWidth();
    if (mSource == kSourceVideo) return mVideoWidth;
    if (mSource == kSourceCanvas) return static_cast<int>(mContextWidth);
    if (mSource == kSourceCamera) return static_cast<int>(cameraPictureSize(mCamera.get()).x);
    return 0;
}

int TLTemplate::mainCompHeight() const {
    if (mConfig) return mConfig->mainCompHeight();
    if (mSource == kSourceVideo) return mVideoHeight;
    if (mSource == kSourceCanvas) return static_cast<int>(mContextHeight);
    if (mSource == kSourceCamera) return static_cast<int>(cameraPictureSize(mCamera.get()).y);
    return 0;
}

float TLTemplate::frameRate() const {
    if (mConfig) return static_cast<float>(mConfig->frameRate());
    if (mSource == kSourceVideo) return mVideoFrameRate;
    if (mSource == kSourceCanvas) return static_cast<float>(mContextFrameRate);
    if (mSource == kSourceCamera) {
        return static_cast<float>(mCamera ? mCamera->getFrameRateFromCamera() : kCameraFrameRate);
    }
    return 0;
}

int64_t TLTemplate::videoDuration() const {
    // A bound context's own frame count takes precedence over the length known from the source.
    if (mRenderContext != nullptr) return mRenderContext->durationFrame();
    switch (mSource) {
        case kSourceTemplate:
            return mConfig ? static_cast<int64_t>(mConfig->duration()) : 0;
        case kSourceCamera:
        case kSourceCanvas:
            return kCanvasFrames;
        case kSourceVideo:
            return mVideoFrames;
        default:
            return 0;
    }
}

int TLTemplate::getOutputWidth() const {
    return mConfig ? mConfig->outputWidth() : mainCompWidth();
}

int TLTemplate::getOutputHeight() const {
    return mConfig ? mConfig->outputHeight() : mainCompHeight();
}

// Parses the asset's text and writes it out again, so the caller gets compact, well-formed JSON.
// Without a config, and for an empty or unparsable text, the answer is nullopt.
std::optional<std::string> TLTemplate::getAssetDataForUIKey(const std::string& uiKey) const {
    if (!mConfig) return std::nullopt;
    const std::string text = mConfig->getAssetJsonForUIKey(uiKey);
    if (text.empty()) return std::nullopt;
    Tolvane::Core::JsonDocument document;
    if (!Tolvane::Core::JsonReader::Parse(text, document)) return std::nullopt;
    Tolvane::Core::JsonStringBuffer buffer;
    Tolvane::Core::JsonWriter writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// --- Settings ---

void TLTemplate::setDefaultAssetLoop(bool loop) {
    if (mConfig) mConfig->getSettings()->setLoopAsset(loop);
}

void TLTemplate::setNeedSourcePrepare(bool need) {
    if (mConfig) mConfig->getSettings()->enableSourceCache(need);
    // Fills in the default size only when none was chosen, so an earlier setPrepareCacheSize()
    // survives switching the cache on. Switching it off leaves the stored size alone.
    if (need && mCacheSize == 0) setPrepareCacheSize(kDefaultCacheSize);
}

void TLTemplate::setPrepareCacheSize(int64_t bytes) {
    mCacheSize = bytes;
    if (mConfig) mConfig->getSettings()->setSourceCacheSize(mCacheSize);
}

void TLTemplate::setResolutionRatio(unsigned percent) {
    // The ratio can be changed only before binding; once a context is set the call is ignored. The
    // delegate is told afterwards so that it can follow the new scale.
    if (mRenderContext != nullptr || !mConfig) return;
    mConfig->getSettings()->setResolutionRatio(
        static_cast<Tolvane::Public::ResolutionRatio>(percent));
    if (std::shared_ptr<TLTemplateDelegate> consumer = delegate()) consumer->updateContentScale();
}

void TLTemplate::setResolutionRatioFree(float ratio) {
    if (mRenderContext != nullptr || !mConfig) return;
    mConfig->getSettings()->setResolutionRatio(ratio);
    if (std::shared_ptr<TLTemplateDelegate> consumer = delegate()) consumer->updateContentScale();
}

void TLTemplate::setReplaceableFilePaths(const std::vector<std::string>& paths, bool adaptVideo) {
    mReplaceFilePaths = paths;
    if (mConfig) mConfig->setReplaceableFilePaths(paths, adaptVideo);
}

void TLTemplate::setReplaceableJson(const std::string& json, bool adaptVideo) {
    if (mConfig) mConfig->setReplaceableConfig(json, adaptVideo);
}

void TLTemplate::setReplaceableJson(
    const std::string& json,
    const std::map<std::string, std::shared_ptr<TLCustomSourceProvider>>& customSourceProviders) {
    if (!mConfig) return;
    std::map<std::string, std::shared_ptr<Tolvane::Core::BaseVideoSourceProvider>> providers;
    for (const auto& entry : customSourceProviders) {
        // A null provider keeps its key in the map with a null value, so the entry still reaches
        // the config.
        providers[entry.first] = entry.second ? entry.second->getBaseProvier() : nullptr;
    }
    mConfig->setReplaceableConfig(json, providers, false);
}

void TLTemplate::setBackgroundColor(const TLColor& color) {
    mBackgroundColor = color;
    // The handle remembers the colour as given, but the config is updated only by one with exactly
    // four components, since the next lines index r, g, b and a directly.
    if (!mConfig || color.components.size() != 4) return;
    const std::vector<float>& c = color.components;
    mConfig->setBackgroundColor(Tolvane::Core::ColorT<float>(c[0], c[1], c[2], c[3]));
}

bool TLTemplate::setFile(const std::string& path, const std::string& uiKey) {
    if (mConfig) mConfig->setFileForAsset(uiKey, path);
    return false;
}

std::vector<std::string> TLTemplate::resolvedFiles() const {
    if (!mConfig) return {};
    return mConfig->fileLog().filesWithVariants();
}

bool TLTemplate::commit() {
    if (!mIsVaild) return false;
    // Held in a local for the length of the call, so the delegate cannot be destroyed while it
    // commits. An invalid handle or a missing delegate gives false.
    std::shared_ptr<TLTemplateDelegate> consumer = delegate();
    if (!consumer) return false;
    return consumer->commit();
}

// --- Binding ---

void TLTemplate::setRenderContext(RenderContext* context) {
    if (context == nullptr) {
        TLCommon::printLog("set render context error", kErrorLevel);
        return;
    }
    // Stored first, because replaceSource() and manageAudio() below reach the context through this
    // member. It is a plain pointer without ownership: the context has to stay alive until
    // clearRenderContext().
    mRenderContext = context;
    mCatchEditable = std::make_shared<TLCatchEditable>(context);
    // The old manager may still be held elsewhere through its shared pointer, so it is cut off
    // from its context before a new one takes its place.
    if (mStickerManager) mStickerManager->detach();
    mStickerManager = std::make_shared<TLStickerManager>(context);
    // Replacements come before the audio, so the duration and the video sound that manageAudio()
    // takes from the context are those after replacement.
    replaceSource();
    manageAudio();
    {
        // One mutex guards both mMissingMedia and mUndrawnItems. The listeners below append to
        // them while frames are drawn, and the getters return copies made under the same lock. The
        // listeners compare by name first, so a file or item reported in every frame is listed
        // once.
        std::lock_guard<std::mutex> lock(mMissingMediaLock);
        mMissingMedia = context->missingMedia();
    }
    // Media lost while the tree draws are added as they are found.
    context->setMissingMediaListener([this](const std::string& name) {
        std::lock_guard<std::mutex> lock(mMissingMediaLock);
        if (std::find(mMissingMedia.begin(), mMissingMedia.end(), name) == mMissingMedia.end())
            mMissingMedia.push_back(name);
    });
    {
        std::lock_guard<std::mutex> lock(mMissingMediaLock);
        mUndrawnItems = context->undrawnItems();
    }
    // Items left out of a frame are added as they are found.
    context->setUndrawnItemListener([this](const std::string& item) {
        std::lock_guard<std::mutex> lock(mMissingMediaLock);
        if (std::find(mUndrawnItems.begin(), mUndrawnItems.end(), item) == mUndrawnItems.end())
            mUndrawnItems.push_back(item);
    });
}

std::vector<std::string> TLTemplate::undrawnItems() const {
    std::lock_guard<std::mutex> lock(mMissingMediaLock);
    return mUndrawnItems;
}

std::vector<std::string> TLTemplate::missingMedia() const {
    std::lock_guard<std::mutex> lock(mMissingMediaLock);
    return mMissingMedia;
}

void TLTemplate::clearRenderContext() {
    // The listeners captured a bare this, so they must be taken off while the context pointer is
    // still known; otherwise the context could call into a handle that no longer exists. The lists
    // they filled are not cleared and stay readable after unbinding.
    if (mRenderContext != nullptr) {
        mRenderContext->setMissingMediaListener(nullptr);
        mRenderContext->setUndrawnItemListener(nullptr);
    }
    mRenderContext = nullptr;
    mCatchEditable.reset();
    // Stickers and filters live in the context's tree: they are not carried over.
    if (mStickerManager) mStickerManager->detach();
    mStickerManager.reset();
    mFilterId.clear();
    mDirectionFilters.clear();
    mFilterObjects.clear();
    // The camera template was shown by the context's manager: it is not carried over.
    if (mCameraTemplate) mCameraTemplate->setDelegate(std::weak_ptr<TLCameraTemplateDelegate>());
    mCameraTemplate.reset();
}

std::shared_ptr<AudioTrackManager> TLTemplate::getAuidoManager() const {
    // Null means that no context is bound, so callers have to test the result before use.
    if (mRenderContext == nullptr) return nullptr;
    return mRenderContext->audioManager();
}

double TLTemplate::contextDurationSeconds() const {
    return mRenderContext != nullptr ? mRenderContext->duration() : 0.0;
}

// The returned function holds a strong reference to the handle, which keeps it alive as long as
// the function is kept. The handle must already be owned by a shared_ptr, as it is when it comes
// from a factory. In the returned pair, true marks an image supplied by the draw delegate.
TLTemplate::TextPainter TLTemplate::makeTextPainter() {
    std::shared_ptr<TLTemplate> self = shared_from_this();
    return [self](const std::string& json) -> std::pair<std::string, bool> {
        if (std::shared_ptr<TLTemplateDrawDelegate> painter = self->drawDelegate()) {
            std::optional<std::string> image = painter->drawReplaceTextWithJson(json);
            if (image) return {*image, true};
        }
        // With no delegate, or one that declines, the answer is a new unique path and false. The
        // slash is added only when missing, so /tmp and /tmp/ lead to the same folder.
        std::string folder = TLCommon::getTempPath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        return {folder + Tolvane::Core::Unique::GenerateID() + ".png", false};
    };
}

namespace {

// keyPrefix: what the loaded template's reader put in front of its asset keys (so that several
// templates fit into one tree); the application knows each asset by its own key, as the
// template's description and TLConfigUtils give it.
TLReplaceRecord toPublic(const Tolvane::Core::ReplaceOutcome& outcome,
                         const std::string& keyPrefix) {
    TLReplaceRecord line;
    line.record = outcome.record;
    line.precise = outcome.precise;
    line.target = outcome.target;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test: with the prefix "a_", the target "a_logo" becomes "logo". Records whose precise
    // is 0 or more keep their target whole.
    if (outcome.precise < 0 && !keyPrefix.empty() && line.target.rfind(keyPrefix, 0) == 0)
        line.target.erase(0, keyPrefix.size());
    line.type = outcome.type;
    line.applied = outcome.applied;
    line.reason = outcome.reason;
    line.attributes = outcome.attributes;
    return line;
}

}  // namespace

void TLTemplate::replaceSource() {
    // Emptied before the early return, so outcomes of a previous run do not linger when there is
    // no context or config.
    mReplaceRecords.clear();
    if (mRenderContext == nullptr || !mConfig) return;
    // The description is applied here only with first generation off; applyFirstGeneration() is
    // called in either mode.
    if (mFirstGenerationMode == kFirstGenerationOff) {
        const std::string prefix = mConfig->prefix();
        for (const Tolvane::Core::ReplaceOutcome& outcome :
             mRenderContext->handleConfigReplaceJson(makeTextPainter())) {
            mReplaceRecords.push_back(toPublic(outcome, prefix));
        }
    }
    applyFirstGeneration();
}

std::optional<std::vector<TLReplaceRecord>> TLTemplate::describeReplacement(
    const std::string& json) const {
    // Works from the config alone, so a description can be examined before a context is bound and
    // without changing the handle. The outcomes pass through toPublic() like those of
    // replaceSource(), so both sets of records name assets in the same way. A description that
    // cannot be summarised gives nullopt.
    if (!mConfig) return std::nullopt;
    std::vector<Tolvane::Core::ReplaceOutcome> outcomes;
    if (!Tolvane::Core::ReplaceDescriptionSummary::Summarise(mConfig->replaceableAssets(), json,
                                                             outcomes)) {
        return std::nullopt;
    }
    std::vector<TLReplaceRecord> lines;
    const std::string prefix = mConfig->prefix();
    for (const Tolvane::Core::ReplaceOutcome& outcome : outcomes)
        lines.push_back(toPublic(outcome, prefix));
    return lines;
}

// Rebuilds the context's whole sound from nothing: all tracks are removed, then the loop music,
// the videos' sound, the description's tracks and the application's items are added. A source left
// out after the removal would fall silent.
void TLTemplate::manageAudio() {
    std::shared_ptr<AudioTrackManager> manager = getAuidoManager();
    if (!manager) return;
    manager->setTotalLength(static_cast<float>(contextDurationSeconds()));
    manager->removeAllTracks();
    // The tracks of the videos' sound went with all the others: ids kept from an earlier
    // binding would name nothing and keep setIsKeepAssetVoice(true) from adding the sound.
    mContextAudioIds.clear();
    addLoopAudio();
    if (mIsKeepAssetVoice) mRenderContext->addAudiosOfVideo(mContextAudioIds);
    // The description's own audio tracks (a blank canvas's, say) sound with the rest.
    mRenderContext->pushAudioTrackToAudioManager();
    for (const std::shared_ptr<TLAudioItem>& item : mAudioTrackArray) addAudioTrackToManager(item);
}

void TLTemplate::addLoopAudio() {
    std::shared_ptr<AudioTrackManager> manager = getAuidoManager();
    if (!manager) return;
    // The earlier music track is taken out first, so a repeated call replaces the music instead of
    // doubling it.
    if (!mLoopAudioId.empty()) manager->removeTrack(mLoopAudioId);
    const float length = static_cast<float>(contextDurationSeconds());
    std::shared_ptr<TLTemplateDelegate> consumer = delegate();
    const std::string path = consumer ? consumer->getLoopAudioPath() : std::string();
    if (path.empty()) return;
    const std::string id = manager->addTrack(path, 0.0f);
    if (id.empty() && mRenderContext != nullptr) {
        // Music that cannot be read is left out; it is listed with the other missing media.
        const size_t slash = path.rfind('/');
        // Only the file name is listed: /music/a.mp3 is reported as a.mp3, and a path without a
        // slash is reported as it is.
        mRenderContext->noteMissingMedia(slash == std::string::npos ? path
                                                                    : path.substr(slash + 1));
    }
    manager->setTrackStartTime(id, 0.0f);
    // The out point lies at the context's full length and looping is on, so music shorter than the
    // template repeats until its end.
    manager->setTrackOutPoint(id, length);
    manager->setTrackLoop(id, true);
    mLoopAudioId = id;
}

// --- Audio items ---

void TLTemplate::addAudioTrack(const std::shared_ptr<TLAudioItem>& item) {
    if (!item) return;
    // Duplicates are told by pointer, not by content: two separate items with the same file are
    // both kept.
    if (std::find(mAudioTrackArray.begin(), mAudioTrackArray.end(), item) !=
        mAudioTrackArray.end()) {
        return;
    }
    mAudioTrackArray.push_back(item);
    // Without a context the item just waits in the array, and manageAudio() lays it at the next
    // binding.
    if (mRenderContext != nullptr) addAudioTrackToManager(item);
}

void TLTemplate::deleteAudioTrack(const std::shared_ptr<TLAudioItem>& item) {
    if (!item) return;
    mAudioTrackArray.erase(std::remove(mAudioTrackArray.begin(), mAudioTrackArray.end(), item),
                           mAudioTrackArray.end());
    std::shared_ptr<AudioTrackManager> manager = getAuidoManager();
    if (!manager) return;
    // An item may own several tracks, one for each piece laid. Ids of pieces that could not be
    // added are empty and name nothing to remove.
    for (const std::string& id : item->audioIds()) {
        if (!id.empty()) manager->removeTrack(id);
    }
}

void TLTemplate::addAudioTrackToManager(const std::shared_ptr<TLAudioItem>& item) {
    if (!item) return;
    // Cleared before the tests below, so ids from an earlier binding are gone even if the item is
    // not laid this time.
    item->getAudioIds().clear();
    std::shared_ptr<AudioTrackManager> manager = getAuidoManager();
    if (!manager || !item->isVaild()) return;

    const float inPoint = item->inPoint();
    float span = item->duration();
    // An open duration runs to the end of the context: with 30 seconds in total and an in point of
    // 4, the span is 26.
    if (static_cast<double>(item->duration()) < kOpenEnd) {
        span = static_cast<float>(contextDurationSeconds() - inPoint);
    }
    // Lays one stretch of the file as a track. The values in and out are positions on the
    // template's timeline, while start is where the file's own second 0 would fall, which is
    // negative when the clip begins further into the file than its place on the timeline. The id
    // is recorded even when empty, but an empty one gets no settings.
    auto addPiece = [&](float start, float in, float out) {
        const std::string id = manager->addTrack(item->filePath(), 0.0f);
        item->getAudioIds().push_back(id);
        if (id.empty()) return;
        manager->setTrackLoop(id, item->isLoop());
        manager->setTrackStartTime(id, start);
        manager->setTrackInPoint(id, in);
        manager->setTrackOutPoint(id, out);
        manager->setTrackGain(id, item->volume());
    };

    // Without a clip end a single track covers the whole span, and repeating is left to the
    // track's loop flag.
    if (static_cast<double>(item->endTime()) < kOpenEnd) {
        addPiece(inPoint - item->startTime(), inPoint, inPoint + span);
        return;
    }
    // The clip [startTime, endTime] is laid end to end from the in point.
    const float clip = item->endTime() - item->startTime();
    // With an in point of 1, a clip from 2 to 5, a duration of 7 and looping on, the pieces cover
    // 1 to 4, 4 to 7 and 7 to 8, with start times -1, 2 and 5. The last piece is cut to the second
    // that remains.
    float sum = 0;
    while (span > sum) {
        const float piece = std::min(clip, span - sum);
        // Drops a remainder left by float rounding, and also ends the loop when the clip's end is
        // not after its start: such a piece is zero or negative, and sum would not grow.
        if (static_cast<double>(piece) < kShortestPiece) break;
        addPiece(sum + inPoint - item->startTime(), sum + inPoint, sum + inPoint + piece);
        sum += piece;
        // An item that does not loop gets one piece, even if its duration is longer than the clip.
        if (!item->isLoop()) break;
    }
}

void TLTemplate::setIsKeepAssetVoice(bool keep) {
    // Remembered without a context too, since manageAudio() reads the flag at the next binding.
    mIsKeepAssetVoice = keep;
    if (mRenderContext == nullptr) return;
    // An empty id list stands for sound that has not been laid. Repeating a call with true
    // therefore adds no second set of tracks once ids are present, and the ids must be cleared
    // after removal so that the sound can be switched on again.
    if (mContextAudioIds.empty() && keep) {
        mRenderContext->addAudiosOfVideo(mContextAudioIds);
    } else if (!mContextAudioIds.empty() && !keep) {
        if (std::shared_ptr<AudioTrackManager> manager = getAuidoManager()) {
            for (const std::string& id : mContextAudioIds) manager->removeTrack(id);
        }
        mContextAudioIds.clear();
    }
}
