// Order-independent transparency of RenderComp's 3D batches: back-to-front depth peeling.
//
// Every peel draws the whole batch again over the result so far (the first into a copy of it,
// the others into it, within the box the layers reach, over a copy of that box). Each layer's
// compositor keeps, at each pixel, only the farthest fragment that is still nearer than the
// depth the previous peel left in the read depth texture (depth test GEQUAL against a write
// depth texture cleared to 0, plus a discard against the read texture), and blends it over the
// result so far. So the first peel lays the farthest surface, the next one the surface in front
// of it, and so on; an occlusion query ends the loop after the first peel in which no fragment
// passed. Two half-transparent layers that cross therefore blend the same whatever their order
// in the layer list.
//
// Worked example: two fully overlapping layers take three peels: the far one, the near one
// over it, and an empty third peel whose query answers 0.
#include <chrono>
#include <limits>
#include <thread>

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"

namespace Tolvane::Core {

namespace {

// OpenGL ES 3 names that the ES 2 headers lack on some systems.
constexpr GLenum kAnySamplesPassed = 0x8C2F;
constexpr GLenum kCurrentQuery = 0x8865;
constexpr GLenum kQueryResult = 0x8866;
constexpr GLenum kQueryResultAvailable = 0x8867;
constexpr GLenum kDepthComponent32F = 0x8CAC;
constexpr GLenum kDepthComponent24 = 0x81A6;

// The smallest depth range fitted around a batch, in composition units.
constexpr float kMinClipRange = 10.0f;
// Clipping planes every frame starts from (and peeling gives back).
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 200000.0f;

// The nested composition a batch entry shows, or null.
AVSource* compositionSourceOf(RenderLayer* layer) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    AVSource* source = av != nullptr ? av->layerSource() : nullptr;
    return source != nullptr && source->sourceType() == kAVSourceTypeComp &&
                   source->sourceComp() != nullptr
               ? source
               : nullptr;
}

}  // namespace

bool RenderComp::shouldPeel(const Batch& batch) const {
    if (batch.size() < 2 || !mOITBlend) return false;
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    // Depth textures that a shader samples and occlusion queries are OpenGL ES 3 features.
    return settings && settings->glVersion() > 2 && Driver::GL()->glBeginQuery != nullptr;
}

void RenderComp::fitClippingPlanes(const Batch& batch) {
    RenderCameraLayer* camera = cameraLayer();
    if (camera == nullptr) return;
    float minNear = std::numeric_limits<float>::max();
    float maxFar = 0.0f;
    for (const auto& entry : batch) {
        auto* av = dynamic_cast<RenderAVLayer*>(entry.first);
        if (av == nullptr) continue;
        // Each entry at the time of the composition it belongs to: a layer of a collapsed
        // precomposition stands where that composition's clock puts it.
        const Vec2T<float> range = av->getLimitDistanceToCamera(entry.second, true);
        minNear = std::min(minNear, range.x);
        maxFar = std::max(maxFar, range.y);
    }
    // Worked example: layers 2 to 5 units away give range 10 (the minimum), near 1, far 13.
    const float range = std::max(maxFar - std::max(minNear, 0.0f), kMinClipRange);
    const float nearPlane = std::max(minNear - 0.1f * range, kDefaultNear);
    const float farPlane = nearPlane + 1.0f + 1.1f * range;
    camera->setNearFar(nearPlane, farPlane, true);
}

void RenderComp::swapOITReadAndWrite(bool clearDepth) {
    OpenGLSuite* gl = Driver::GL();
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    if (!settings || !mDestination) return;
    if (mOITDepthTextures[0].id == 0) {
        const int w = compWidth(true);
        const int h = compHeight(true);
        const bool es3 = settings->glVersion() > 2;
        for (GLTexture& depth : mOITDepthTextures) {
            GLuint name = 0;
            gl->glActiveTexture(GL_TEXTURE0);
            gl->glGenTextures(1, &name);
            gl->glBindTexture(GL_TEXTURE_2D, name);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // The highest depth precision the context offers. Storage the driver refuses fails
            // the frame (PictureFailure).
            const PictureAllocation allocation(PictureFailure::Kind::kTexture, w, h);
            gl->glTexImage2D(GL_TEXTURE_2D, 0,
                             static_cast<GLint>(es3 ? kDepthComponent32F : kDepthComponent24), w, h,
                             0, GL_DEPTH_COMPONENT, es3 ? GL_FLOAT : GL_UNSIGNED_INT, nullptr);
            allocation.taken();
            gl->glBindTexture(GL_TEXTURE_2D, 0);
            depth = GLTexture(name, w, h, false, static_cast<ColorFormat>(0));
        }
    }
    if (mOITCopyPass == nullptr) {
        mOITCopyPass = new FullScreenRenderPass(this, false, 0, -1);
        mOITCopyPass->setJustCopy(true);
    }
    if (mOITQuery == 0) gl->glGenQueries(1, &mOITQuery);
    mOITIndex = mOITIndex == 0 ? 1 : 0;
    if (!clearDepth) return;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    mDestination->setDepthBufferEnable(true);
    for (const GLTexture& depth : mOITDepthTextures) {
        mDestination->setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(depth.id), true);
        destinations.useCurrentDestination(false);
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // GL clamps the clear depth to 1: the far plane, behind which nothing is peeled.
        gl->glClearDepthf(1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    mDestination->setDepthBufferEnable(false);
}

void RenderComp::drawLayersPeeled(const Batch& batch, const TimeUnit&) {
    OpenGLSuite* gl = Driver::GL();
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    if (!settings) return;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    const int w = mDestination->width();
    const int h = mDestination->height();

    fitClippingPlanes(batch);
    // Nested compositions are drawn once and their pictures reused by every peel.
    for (const auto& entry : batch) {
        if (AVSource* source = compositionSourceOf(entry.first)) {
            source->setCacheCompTextureForOIT(true);
            entry.first->prepareForFrame(entry.second);
        }
    }

    mDestination->setTexture(nullptr);
    mDestination->save();
    mDestination->setTexture(generateTexture(w, h));
    swapOITReadAndWrite(true);

    // Every peel draws the same quads, so the pixels a peel can change are those the layers
    // wrote in the first one (known when every layer's compositor logs its writes). Later peels
    // draw into the picture itself, reading the picture so far from a copy of that box alone:
    // beside it they leave every pixel as it is, and nothing else is copied.
    PixelBox reach;
    bool reachKnown = true;
    bool samplesPassed = false;
    for (int peels = kMaxDepthPeels; peels > 0; --peels) {
        const bool firstPeel = peels == kMaxDepthPeels;
        std::shared_ptr<GLTexture> previous = mOutputTexture;
        std::shared_ptr<GLTexture> background;
        if (!firstPeel && reachKnown && previous && !previous->upsideDown && previous->width == w &&
            previous->height == h) {
            mDestination->setTexture(previous);
            destinations.useCurrentDestination(false);
            background = settings->copyOfBox(*previous, reach);
        }
        if (!background) {
            // Into a fresh picture holding a copy of the whole picture so far.
            background = previous;
            mDestination->setTexture(generateTexture(w, h));
            if (previous) mOITCopyPass->draw(previous, TimeUnit());
        }

        const GLTexture& writeDepth = mOITDepthTextures[1 - mOITIndex];
        mDestination->setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(writeDepth.id), true);
        mDestination->setDepthBufferEnable(true);
        destinations.useCurrentDestination(!previous);
        gl->glEnable(GL_DEPTH_TEST);
        // The write texture starts at the near plane: with GEQUAL the farthest fragment wins.
        gl->glClearDepthf(0.0f);
        gl->glClear(GL_DEPTH_BUFFER_BIT);
        mDestination->setDepthBufferEnable(false);

        GLint running = 0;
        gl->glGetQueryiv(kAnySamplesPassed, kCurrentQuery, &running);
        const bool queried = running == 0;
        if (queried) {
            gl->glBeginQuery(kAnySamplesPassed, mOITQuery);
        } else {
            ZELogError("OIT Error");
        }

        const GLuint readDepth = mOITDepthTextures[mOITIndex].id;
        for (const auto& entry : batch) {
            auto* av = dynamic_cast<RenderAVLayer*>(entry.first);
            if (av != nullptr) av->useOITLastDepthTexture(readDepth);
            if (firstPeel && reachKnown) {
                PixelBox wrote;
                reachKnown = drawLogged(entry.first, av, background, entry.second, wrote);
                reach = reach.united(wrote);
            } else {
                entry.first->draw(background, entry.second);
            }
        }

        if (queried) {
            gl->glEndQuery(kAnySamplesPassed);
            GLuint available = 0;
            for (int waits = 0;; ++waits) {
                gl->glGetQueryObjectuiv(mOITQuery, kQueryResultAvailable, &available);
                if (available != 0 || waits == kMaxQueryWaits) break;
                std::this_thread::sleep_for(std::chrono::microseconds(1000));
            }
        }
        mOutputTexture = mDestination->texture();
        swapOITReadAndWrite(false);
        if (queried) {
            GLuint result = 0;
            gl->glGetQueryObjectuiv(mOITQuery, kQueryResult, &result);
            samplesPassed = result != 0;
        }
        // A peel in which nothing passed leaves nothing behind it to peel.
        if (!samplesPassed) break;
    }

    for (const auto& entry : batch) {
        if (auto* av = dynamic_cast<RenderAVLayer*>(entry.first)) av->useOITLastDepthTexture(0);
        if (AVSource* source = compositionSourceOf(entry.first))
            source->setCacheCompTextureForOIT(false);
    }
    gl->glDisable(GL_DEPTH_TEST);
    if (RenderCameraLayer* camera = cameraLayer())
        camera->setNearFar(kDefaultNear, kDefaultFar, true);
    mDestination->restore();
}

void RenderComp::deletePeelingResources() {
    for (GLTexture& depth : mOITDepthTextures) {
        if (depth.id != 0) DeleteTexture(depth);
        depth = GLTexture();
    }
    if (mOITQuery != 0) {
        Driver::GL()->glDeleteQueries(1, &mOITQuery);
        mOITQuery = 0;
    }
    delete mOITCopyPass;
    mOITCopyPass = nullptr;
}

}  // namespace Tolvane::Core
