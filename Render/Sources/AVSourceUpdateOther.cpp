// Per-frame update of composition and solid-colour sources, the composition-texture cache of
// depth-peeled batches, and the quarter-turn of rotated pictures.
#include "Render/Sources/AVSource.h"

#include <cmath>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/GPU/RotateRenderPass.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

constexpr double kSameTime = 0.001;
constexpr float kRateEpsilon = 1e-6f;

// The destination to draw into: the current one, or a new one of w x h pushed for the drawing
// (pushed is then set, and the caller pops it).
std::shared_ptr<GLRenderDestination> drawingDestination(GLFrameBufferManager& destinations, int w,
                                                        int h, bool& pushed) {
    std::shared_ptr<GLRenderDestination> destination = destinations.currentDestination();
    pushed = false;
    if (!destination) {
        destination = std::make_shared<GLRenderDestination>(w, h);
        destinations.pushDestination(destination);
        pushed = true;
    }
    return destination;
}

}  // namespace

TimeUnit AVSource::compTime(const TimeUnit& time) const {
    RenderComp* comp = mSourceComp;
    if (comp == nullptr) return time;
    const double compRate = comp->frameRate();
    const double ratio = std::fabs(static_cast<float>(mFrameRate)) > kRateEpsilon && compRate != 0.0
                             ? mFrameRate / compRate
                             : 1.0;
    TimeUnit t(ratio * time.seconds(), compRate);
    if (mExtraAttribute.loop == 1)
        t = TimeUnit(ZeSecondsMod(t.seconds(), comp->duration(), true), compRate);
    if (mPlayback) t.setTime(comp->duration() - t.seconds());
    return t;
}

void AVSource::updateComp(RenderAVLayer*, const TimeUnit& time, bool force, bool draw) {
    RenderComp* comp = mSourceComp;
    const TimeUnit previous = comp->currentLocalTime();
    comp->setCurrentCompTime(compTime(time));
    const TimeUnit current = comp->currentLocalTime();
    if (!draw) {
        // Shown collapsed: only the layers' transforms for the time; the parent draws them.
        comp->prepareDataForTime(current);
    } else if (!mCacheCompTextureForOIT) {
        if (force || !comp->getDestination() ||
            !ZeSecondsEqual(previous.seconds(), current.seconds(), kSameTime)) {
            comp->draw(nullptr, current);
        }
    } else {
        const int64_t key = ZeSeconds2Milli(current.seconds());
        auto cached = mCompTextureCache.find(key);
        if (!force && cached != mCompTextureCache.end()) {
            mMainTexture = cached->second;
        } else {
            drawAndKeepComp(cached != mCompTextureCache.end() ? cached->second : nullptr);
            mCompTextureCache[key] = mMainTexture;
        }
        mOwnsMainTexture = false;
    }
    comp->markContentDirty(false);
}

void AVSource::drawAndKeepComp(std::shared_ptr<GLTexture> texture) {
    RenderComp* comp = mSourceComp;
    comp->draw(nullptr, comp->currentLocalTime());
    std::shared_ptr<GLGlobalSettings> settings = mManager ? mManager->glGlobalSettings() : nullptr;
    std::shared_ptr<GLTexture> output = comp->getOutputTexture();
    const bool copy = settings && output && output->id != settings->mTransparentTexture.id &&
                      comp->getDestination();
    if (copy) {
        const int w = comp->compWidth(true);
        const int h = comp->compHeight(true);
        if (!texture) texture = settings->mTextureManager->generateTexture(w, h);
        // The picture the composition's destination draws into, copied by a draw so that the
        // copy waits for the drawing queued before it.
        const std::shared_ptr<GLTexture>& drawn = comp->getDestination()->wantedTexture();
        if (texture && drawn) settings->copyBox(*drawn, *texture, PixelBox::Whole(w, h));
    }
    mMainTexture = texture;
}

void AVSource::setCacheCompTextureForOIT(bool on) {
    mCacheCompTextureForOIT = on;
    if (on) return;
    mCompTextureCache.clear();
    mMainTexture.reset();
}

void AVSource::updateSolidColor(RenderAVLayer*, const TimeUnit&) {
    if (mMainTexture) return;
    std::shared_ptr<GLGlobalSettings> settings = mManager ? mManager->glGlobalSettings() : nullptr;
    if (!settings) return;
    const int w = width(true);
    const int h = height(true);
    // Owned by the source, not pooled: the colour stays until the source is unloaded. Storage
    // the driver refuses fails the frame (PictureFailure); the next frame asks again.
    const PictureAllocation allocation(PictureFailure::Kind::kTexture, w, h);
    const GLTexture made = CreateTexture(w, h, true, nullptr);
    if (!allocation.taken()) {
        DeleteTexture(made);
        return;
    }
    mMainTexture = std::make_shared<GLTexture>(made);
    mOwnsMainTexture = true;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    bool pushed = false;
    std::shared_ptr<GLRenderDestination> destination =
        drawingDestination(destinations, w, h, pushed);
    destination->save();
    destination->setTexture(mMainTexture);
    destinations.useCurrentDestination(false);
    OpenGLSuite* gl = Driver::GL();
    gl->glClearColor(mColor.r, mColor.g, mColor.b, mColor.a);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    destination->restore();
    if (pushed) destinations.popDestination();
}

void AVSource::rotate() {
    std::shared_ptr<GLGlobalSettings> settings = mManager ? mManager->glGlobalSettings() : nullptr;
    if (!settings || mRotatePass == nullptr) return;
    const int w = width(true);
    const int h = height(true);
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    std::shared_ptr<GLTexture> texture = settings->mTextureManager->generateTexture(w, h);
    bool pushed = false;
    std::shared_ptr<GLRenderDestination> destination =
        drawingDestination(destinations, w, h, pushed);
    destination->save();
    destination->setTexture(texture);
    destination->setDepthBufferEnable(false);
    const bool ok = mRotatePass->draw(mMainTexture, TimeUnit());
    if (ok) {
        mRotatedTexture = texture;
    } else {
        mRotatedTexture.reset();
    }
    destination->restore();
    if (pushed) destinations.popDestination();
}

void AVSource::updateText(RenderAVLayer*, const TimeUnit& time) {
    // The provider draws for its layer, into a picture of the layer's size: without one there
    // is nothing to draw into.
    if (!mTextProvider || mTextProvider->layer() == nullptr) return;
    if (mUserTextData && mUserTextDirty) {
        mTextProvider->setUserTextData(mUserTextData.get());
        mUserTextDirty = false;
    }
    mTextProvider->readFrame(mManager, time);
    mTextProvider->updateTextureWithCurrentFrameData(mManager, mMainTexture);
    mOwnsMainTexture = false;
    RenderLayer* layer = mTextProvider->layer();
    if (mMainTexture && layer != nullptr) {
        mSize = Vec2i(layer->width(false), layer->height(false));
    } else {
        mSize = Vec2i(10, 10);
    }
}

}  // namespace Tolvane::Core
