// Construction, drawing, time stepping, watermarks and teardown of RenderManager. The registries
// and factories are in RenderManagerRegistry.cpp.
#include "Render/Tree/Compositions/RenderManager.h"

#include <algorithm>
#include <utility>

#include "Audio/AudioTrackManager.h"
#include "Render/Common/KeptGeometry.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/CompilerRoom.h"
#include "Render/GPU/DrawBudget.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/UnionBudget.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// Holds the draw lock for a scope.
class DrawLockScope {
public:
    explicit DrawLockScope(Semaphore& lock) : mLock(lock) { mLock.wait(); }
    ~DrawLockScope() { mLock.signal(1); }
    DrawLockScope(const DrawLockScope&) = delete;
    DrawLockScope& operator=(const DrawLockScope&) = delete;

private:
    Semaphore& mLock;
};

// A duration of this many seconds or less gives a watermark the whole composition.
constexpr float kWholeCompositionDuration = 0.001f;

std::string mainCompNameOf(Config* config) {
    return config != nullptr ? config->mainCompName() : std::string();
}

std::shared_ptr<RenderSettings> renderSettingsOf(Config* config) {
    if (config != nullptr && config->getSettings() != nullptr) {
        return std::make_shared<RenderSettings>(*config->getSettings());
    }
    return std::make_shared<RenderSettings>();
}

}  // namespace

RenderManager::RenderManager(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                             int outputFramebuffer)
    : RenderComp(nullptr, mainCompNameOf(config), flip, outputTexture, outputFramebuffer),
      mConfig(config),
      mGLContext(glContext),
      mGLGlobalSettings(std::make_shared<GLGlobalSettings>()),
      mRenderSettings(renderSettingsOf(config)) {
    if (config == nullptr) {
        ZELogError("A render tree needs a configuration; this one draws nothing");
        return;
    }
    const int w = config->mainCompWidth();
    const int h = config->mainCompHeight();
    mValid = w > 0 && h > 0 && config->frameRate() > 0.0;
    setCompSize(w, h);
    // The rate first: the duration is a frame count at the template's rate (set the other way
    // round it would be counted at the default 30 fps and keep those seconds).
    setFrameRate(config->frameRate());
    RenderComp::setCompDuration(config->duration(), false);
    setBackgroundColor(config->backgroundColor());
    contentLoaded();
}

RenderManager::RenderManager(Config* config, bool flip, unsigned int outputTexture,
                             int outputFramebuffer)
    : RenderManager(config, nullptr, flip, outputTexture, outputFramebuffer) {}

RenderManager::~RenderManager() {
    // The first-generation replace manager holds nothing of the tree.
    mReplaceSourceManager.reset();
    RenderComp::unprepare();
    clearLayerSource();

    std::map<std::string, RenderComp*> comps;
    {
        std::lock_guard<std::mutex> lock(mCompsMutex);
        comps.swap(mComps);
    }
    // Layers let go of their sources first, so that no layer of a composition deleted later
    // unloads a source whose composition went before it.
    for (auto& entry : comps) entry.second->clearLayerSource();
    for (auto& entry : comps) delete entry.second;

    SourceMap sources;
    {
        std::lock_guard<std::mutex> lock(mSourcesMutex);
        sources.swap(mSources);
    }
    for (auto& entry : sources) delete entry.second;

    delete mSourceManager;
    mSourceManager = nullptr;

    // The main composition's own layers go while the tree's GPU state still exists.
    for (RenderLayer* layer : layers()) {
        removeLayer(layer);
        delete layer;
    }
}

RenderManager* RenderManager::manager() const { return const_cast<RenderManager*>(this); }

int RenderManager::compWidth(bool scaled) const {
    const int w = RenderComp::compWidth(false);
    return scaled && mRenderSettings ? mRenderSettings->convertByResolutionRatio(w) : w;
}

int RenderManager::compHeight(bool scaled) const {
    const int h = RenderComp::compHeight(false);
    return scaled && mRenderSettings ? mRenderSettings->convertByResolutionRatio(h) : h;
}

std::shared_ptr<Audio::AudioTrackManager> RenderManager::audioManager() {
    if (!mAudioManager && mRenderSettings && mRenderSettings->audioEnabled()) {
        mAudioManager = std::make_shared<Audio::AudioTrackManager>();
    }
    return mAudioManager;
}

void RenderManager::setFrameRate(double fps) {
    if (mSourceManager != nullptr) mSourceManager->setFrameRate(fps);
    RenderComp::setFrameRate(fps);
}

void* RenderManager::dynamicConstructResult(unsigned long) { return nullptr; }

void RenderManager::commit() { mGLGlobalSettings->commit(); }

// --- Drawing ---

bool RenderManager::draw(const std::shared_ptr<GLTexture>& target, const TimeUnit& time) {
    if (!mValid) return true;
    Driver::GL()->glDisable(GL_CULL_FACE);
    DrawLockScope lock(mDrawLock);
    // The decode cache hears of the frame and of the one after it, as with draw().
    const int64_t frame = time.convertFrameByFps(frameRate());
    if (mSourceManager != nullptr) mSourceManager->setFrameIndex(frame);
    drawLocked(target, time);
    if (mSourceManager != nullptr && frame + 1 < durationFrame())
        mSourceManager->setFrameIndex(frame + 1);
    return true;
}

void RenderManager::drawLocked(const std::shared_ptr<GLTexture>& target, const TimeUnit& time) {
    // Used as given: the main composition's clock is not clamped here.
    mCurrentCompTime = time;
    ++mDrawnFrames;
    DrawBudget::startFrame();
    UnionBudget::startFrame();
    FrameWork::startFrame();
    PictureFailure::startFrame();
    KeptGeometry::startFrame();
    CompilerRoom::startFrame();
    mFrameShapeItems = 0;
    mHeldPictureBytes = 0;
    mHeldPictureDepth = 0;
    mFrameRefusal.clear();
    mCountingShapeItems = true;
    mGLGlobalSettings->updateBeforeDraw(currentLocalTime());
    RenderComp::draw(target, time);
    mGLGlobalSettings->updateAfterDraw(time);
    // A frame whose drawing work passed its bound is refused as one of too many items is.
    if (FrameWork::failed() && mFrameRefusal.empty()) mFrameRefusal = FrameWork::failure();
    // So is one for which the GL driver would not make a picture.
    if (PictureFailure::failed() && mFrameRefusal.empty())
        mFrameRefusal = PictureFailure::failure();
    if (CompilerRoom::failed() && mFrameRefusal.empty()) mFrameRefusal = CompilerRoom::failure();
    CompilerRoom::endFrame();
    FrameWork::endFrame();
    PictureFailure::endFrame();
    UnionBudget::endFrame();
    KeptGeometry::endFrame();
    mCountingShapeItems = false;
    if (!mFrameRefusal.empty() && !mFrameRefusalLogged) {
        // Once per tree: a player keeps drawing frames.
        mFrameRefusalLogged = true;
        ZELogError("The frame at %g s is refused: %s", time.seconds(), mFrameRefusal.c_str());
    }
}

bool RenderManager::admitShapeItems(const RenderLayer& layer, int64_t items) {
    if (!mCountingShapeItems) return true;
    // Once the frame's drawing work passed its bound, or a picture of it was refused, no layer
    // paints more of it.
    if (!mFrameRefusal.empty() || FrameWork::failed() || PictureFailure::failed()) return false;
    // Items of one layer are at most kMaxLayerShapeItems + 1: no overflow.
    mFrameShapeItems += items;
    if (mFrameShapeItems <= WorkLimits::kMaxTreeShapeItems) return true;
    mFrameRefusal = FrameShapeItemsProblem(layer);
    return false;
}

bool RenderManager::holdCompPictures(const RenderComp& comp, int64_t bytes) {
    if (!mCountingShapeItems) return true;
    if (!mFrameRefusal.empty()) return false;
    // A pair of pictures of the table's largest size weighs 2^29 bytes: the sum over the few
    // thousand levels a tree may have stays far from overflowing.
    if (mHeldPictureBytes + bytes > WorkLimits::kMaxFramePictureBytes) {
        mFrameRefusal = FramePicturesProblem(comp, mHeldPictureDepth);
        return false;
    }
    mHeldPictureBytes += bytes;
    ++mHeldPictureDepth;
    return true;
}

void RenderManager::releaseCompPictures(int64_t bytes) {
    if (!mCountingShapeItems || mHeldPictureDepth == 0) return;
    mHeldPictureBytes -= bytes;
    --mHeldPictureDepth;
}

std::string RenderManager::FramePicturesProblem(const RenderComp& comp, int depth) {
    const std::string levels = depth == 1 ? "1 other" : std::to_string(depth) + " others";
    return "one frame would hold more than " +
           std::to_string(WorkLimits::kMaxFramePictureBytes >> 20) +
           " MiB of composition pictures at once (the precomposition \"" + comp.name() + "\" of " +
           std::to_string(comp.compWidth(true)) + "x" + std::to_string(comp.compHeight(true)) +
           ", drawn inside " + levels + ", passes the bound)";
}

void RenderManager::startShapeItemReading() { mShapeItemsRead = 0; }

void RenderManager::draw() {
    if (!mValid) return;
    Driver::GL()->glDisable(GL_CULL_FACE);
    // The time is read and the frame drawn under one hold of the lock, so a seek from another
    // thread lands wholly before or after the frame.
    DrawLockScope lock(mDrawLock);
    const TimeUnit time = currentLocalTime();
    if (mSourceManager != nullptr) mSourceManager->setFrameIndex(time.frame(false));
    drawLocked(nullptr, time);
    if (mSourceManager != nullptr && !comeToEnd()) {
        mSourceManager->setFrameIndex(currentLocalTime().frame(false) + 1);
    }
}

void RenderManager::draw(bool redrawAll) {
    if (redrawAll) {
        std::lock_guard<std::mutex> lock(mCompsMutex);
        for (auto& entry : mComps) entry.second->markContentDirty(true);
    }
    draw();
}

bool RenderManager::comeToEnd() const {
    if (!mValid) return true;
    return currentLocalTime().frame(false) + 1 >= durationFrame();
}

bool RenderManager::isComeToEnd() {
    DrawLockScope lock(mDrawLock);
    return comeToEnd();
}

bool RenderManager::stepForward() {
    if (!mValid) return false;
    DrawLockScope lock(mDrawLock);
    return setCurrentCompTime(TimeUnit(currentLocalTime().frame(false) + 1, frameRate()));
}

bool RenderManager::stepBackward() {
    if (!mValid) return false;
    DrawLockScope lock(mDrawLock);
    return setCurrentCompTime(TimeUnit(currentLocalTime().frame(false) - 1, frameRate()));
}

// --- Decode cache ---

void RenderManager::createSourceManager() {
    if (!mValid || mSourceManager != nullptr) return;
    std::shared_ptr<RenderSettings> settings = mRenderSettings;
    if (!settings || !settings->sourceCacheEnabled()) return;
    mSourceManager = new SourceManager(settings->sourceCacheSize());
    mSourceManager->loadFromManager(this);
}

void RenderManager::startSourceManager() {
    if (mSourceManager != nullptr) mSourceManager->setFrameIndex(0);
}

void RenderManager::removeSourceManamger() {
    if (mSourceManager == nullptr) return;
    {
        // The cache's entries own the rotation passes of rotated videos.
        std::lock_guard<std::mutex> lock(mSourcesMutex);
        for (auto& entry : mSources) entry.second->releaseSharedRotatePass();
    }
    delete mSourceManager;
    mSourceManager = nullptr;
}

// --- Watermarks ---

std::string RenderManager::addWatermark(const std::string& path, const Vec2T<float>& position,
                                        const Vec2T<float>& timeRange, const Vec2T<float>& scale) {
    return addWatermark(std::vector<std::string>{path}, position, timeRange, scale);
}

std::string RenderManager::addWatermark(const std::vector<std::string>& paths,
                                        const Vec2T<float>& position, const Vec2T<float>& timeRange,
                                        const Vec2T<float>& scale) {
    if (paths.empty()) return std::string();
    const std::string id =
        paths.size() == 1
            ? createAVFileSource(paths.front(), Unique::GenerateID(), 0.0, std::string(), true)
            : createImageSequenceSource(paths, Unique::GenerateID(), 0.0, std::string());
    auto* layer = new RenderAVLayer(this);
    layer->setSourceID(id, true);
    if (AVSource* source = layer->layerSource()) {
        // A watermark repeats for as long as it shows.
        ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
        record.loop = 1;
        source->setSourceExtraAttribute(record);
    }
    const double fps = frameRate();
    if (timeRange.y <= kWholeCompositionDuration) {
        layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
        layer->setLayerDuration(TimeUnit(durationFrame(), fps));
    } else {
        layer->setLayerInPoint(TimeUnit(std::max(static_cast<double>(timeRange.x), 0.0), fps));
        layer->setLayerDuration(TimeUnit(static_cast<double>(timeRange.y), fps));
    }
    layer->setScale(Vec3T<float>(scale.x, scale.y, 1.0f));
    layer->setPosition(Vec3T<float>(position.x, position.y, 0.0f));
    addLayer(layer, false, GroupWatermark);
    layer->contentLoaded();
    return id;
}

void RenderManager::removeWatermark(const std::string& id) {
    for (RenderLayer* layer : layers()) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        if (av == nullptr || !av->hasContent() || av->sourceID() != id) continue;
        if (removeLayer(av)) {
            delete av;
            removeSource(id, true);
        }
        return;
    }
}

}  // namespace Tolvane::Core
