// The frame loop of RenderComp: GL objects, the batching walk, batch drawing, the final pass.
//
// One frame: prepareForFrame chooses the camera and prepares the layers' transforms;
// drawSelf pushes the composition's destination, starts from the tree's transparent texture and
// lets every drawn layer composite itself over the accumulated picture into a fresh pooled
// texture. Consecutive 3D layers are gathered into a batch that shares one depth buffer. The
// final full-screen pass (main compositions, or a visible background colour) runs last. Every
// layer's compositor logs where it wrote, so the composition knows the box beyond which its
// picture is transparent (drawnBox) unless a layer drew in a way that does not say where.
#include "Render/Tree/Compositions/RenderComp.h"

#include <algorithm>

#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/DrawingScope.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/GPU/Renderbuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"

namespace Tolvane::Core {

void RenderComp::prepareForFrame(const TimeUnit& time) {
    prepareDataForTime(time);
    const int w = compWidth(true);
    const int h = compHeight(true);
    if (mDepthRenderbuffer < 0) {
        // The depth of the 3D batches and of paints laid over one another; masks bring their
        // own stencil. Only where the context has no depth-only 24-bit storage is the packed
        // depth-and-stencil format used, its stencil attachable as well.
        const GLenum format = DepthOnlyFormat(glGlobalSettings().get(), GL_DEPTH24_STENCIL8);
        const GLuint name = NewRenderbuffer(format, w, h);
        if (name != 0) mDepthRenderbuffer = static_cast<int32_t>(name);
        mStencilRenderbuffer = format == GL_DEPTH24_STENCIL8 ? mDepthRenderbuffer : -1;
        mSharedDepthStencil = true;
    }
    if (!mDestination) {
        mDestination = std::make_shared<GLRenderDestination>(w, h);
        mDestination->setAttachment(GL_DEPTH_ATTACHMENT, mDepthRenderbuffer, false);
        mDestination->setAttachment(GL_STENCIL_ATTACHMENT, mStencilRenderbuffer, false);
    }
}

bool RenderComp::draw(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    // A composition that shows itself through its layers is drawn once per path.
    if (!enterWalk(kWalkDraw)) return false;
    // Its pictures are held while the compositions it shows are drawn into theirs: weighed
    // before any of them is made, and not made once the frame would hold too many.
    RenderManager* tree = manager();
    const int64_t pictures = heldPictureBytes();
    if (tree != nullptr && !tree->holdCompPictures(*this, pictures)) {
        leaveWalk(kWalkDraw);
        return false;
    }
    const TimeUnit time = currentLocalTime();
    // Pictures the GL driver refuses while it draws are named after it.
    const DrawingScope scope(
        tree == this ? DrawingScope::Kind::kMainComposition : DrawingScope::Kind::kPrecomposition,
        mCompName);
    prepareForFrame(time);
    const bool drew = drawSelf(input, time);
    if (tree != nullptr) tree->releaseCompPictures(pictures);
    leaveWalk(kWalkDraw);
    return drew;
}

int64_t RenderComp::heldPictureBytes() const {
    const int64_t w = std::max(compWidth(true), 0);
    const int64_t h = std::max(compHeight(true), 0);
    return w * h * kPictureBytesPerPixel * kPicturesHeldWhileDrawing;
}

bool RenderComp::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit& time) {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    if (!settings || !mDestination) return true;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    destinations.pushDestination(mDestination);
    mDestination->setTexture(nullptr);
    // The background the first layer draws over; the compositor treats it as no background.
    mOutputTexture = std::make_shared<GLTexture>(settings->mTransparentTexture);
    mOutputOpaque = false;
    mDrawnBox = PixelBox{};
    mDrawnBoxKnown = true;
    mDrawnParts.clear();

    Batch batch;
    layersReserve(this, batch, time);
    drawLayers(batch, nullptr, time);
    mDrawnTexture = mOutputTexture ? mOutputTexture->id : 0;

    // A frame a picture was refused for is not finished either: the final pass would make one
    // more picture of the composition's size.
    if (!shouldDrawFlipVerticalPass() || PictureFailure::failed()) {
        mFlipVerticalPassDrawn = false;
        destinations.popDestination();
        return true;
    }
    // The final pass fills the picture with the background colour.
    mDrawnBoxKnown = false;
    FullScreenRenderPass& pass = *mFlipVerticalPass;
    const TimeUnit now = currentLocalTime();
    if (pass.useCustomOutputDestination() && mKeepOutputTexture) {
        mDestination->setTexture(generateTexture(compWidth(true), compHeight(true)));
        pass.setJustCopy(false);
        pass.setUseCurrentDestination(true);
        pass.draw(mOutputTexture, now);
        destinations.popDestination();
        mOutputTexture = mDestination->texture();
        pass.setJustCopy(true);
        pass.setUseCurrentDestination(false);
        pass.draw(mOutputTexture, now);
    } else if (pass.useCustomOutputDestination()) {
        destinations.popDestination();
        pass.setJustCopy(false);
        pass.draw(mOutputTexture, now);
    } else if (mOutputOpaque && !pass.upsideDown() && !mOutputTexture->upsideDown) {
        // A background colour under an opaque picture changes nothing: the picture is kept.
    } else {
        pass.setJustCopy(false);
        mDestination->setTexture(generateTexture(compWidth(true), compHeight(true)));
        destinations.useCurrentDestination(true);
        pass.draw(mOutputTexture, now);
        destinations.popDestination();
        mOutputTexture = mDestination->texture();
    }
    mFlipVerticalPassDrawn = true;
    return true;
}

void RenderComp::layersReserve(RenderComp* comp, Batch& batch, const TimeUnit& time) {
    for (RenderLayer* layer : comp->layers()) {
        // A frame a picture was refused for is not drawn further.
        if (PictureFailure::failed()) return;
        if (!layer->enabled() || !layer->visibleAtCurrentTime()) continue;
        // A layer showing a composition that is being drawn further up would draw it again.
        if (reentersWalk(layer, kWalkDraw)) continue;
        layer->preparePropertyForFrame(time);
        if (!layer->hasContent()) continue;
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        if (av != nullptr && av->isCompositeLayer() && av->isCollapse() &&
            !av->break3DDepthTest()) {
            // A collapsed precomposition's layers join this composition's walk.
            AVSource* source = av->layerSource();
            RenderComp* nested = source != nullptr ? source->sourceComp() : nullptr;
            if (nested == nullptr) continue;
            source->update(av, av->parentTimeToSourceTime(time), false);
            if (!nested->enterWalk(kWalkDraw)) continue;
            layersReserve(nested, batch, nested->currentLocalTime());
            nested->leaveWalk(kWalkDraw);
            continue;
        }
        if (!layer->is3D() || layer->isAdjustmentLayer() ||
            (av != nullptr && av->break3DDepthTest())) {
            drawLayers(batch, layer, time);
            batch.clear();
            continue;
        }
        batch.emplace_back(layer, time);
    }
}

void RenderComp::drawLayers(const Batch& batch, RenderLayer* next, const TimeUnit& time) {
    OpenGLSuite* gl = Driver::GL();
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    if (!settings) return;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    const int w = mDestination->width();
    const int h = mDestination->height();
    auto clear = [&](GLbitfield buffers) {
        mDestination->setDepthBufferEnable(true);
        destinations.useCurrentDestination(false);
        gl->glClearDepthf(1.0f);
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl->glClear(buffers);
        mDestination->setDepthBufferEnable(false);
    };
    auto clearColourAndDepth = [&]() { clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); };
    // The picture so far is this composition's own, of its size and the right way up: a layer
    // may draw straight into it.
    auto pictureDrawable = [&]() {
        return mCompositeInPlace && mOutputTexture &&
               mOutputTexture->id != settings->mTransparentTexture.id &&
               mOutputTexture->width == w && mOutputTexture->height == h &&
               !mOutputTexture->upsideDown;
    };

    // A plain batch shares one depth buffer cleared before its first layer, so its layers hide
    // each other by depth. A layer that composites within its own box without depth draws
    // straight into the picture so far (its compositor copies aside only that box) instead of
    // into a fresh texture over a full copy of it. Such a layer first in the batch clears only
    // the depth: there is a picture below to keep, or there is none and its compositor, drawing
    // over nothing, clears the whole fresh texture itself.
    static const Batch kNoLayers;
    const bool peel = shouldPeel(batch);
    if (peel) {
        drawLayersPeeled(batch, time);
        mDrawnBoxKnown = false;
    }
    bool first = true;
    for (const auto& entry : peel ? kNoLayers : batch) {
        auto* av = dynamic_cast<RenderAVLayer*>(entry.first);
        if (av != nullptr) av->useOITLastDepthTexture(0);
        const bool boxed = av != nullptr && av->compositesInPlaceInBatch();
        const bool inPlace = boxed && pictureDrawable();
        const bool overNothing =
            !mOutputTexture || mOutputTexture->id == settings->mTransparentTexture.id;
        mDestination->setTexture(inPlace ? mOutputTexture : generateTexture(w, h));
        if (first) {
            const bool keepColour = inPlace || (boxed && overNothing);
            clear(keepColour ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        first = false;
        drawTracked(entry.first, av, entry.second);
        mOutputTexture = mDestination->texture();
    }
    if (!batch.empty() && !peel) mOutputTexture = mDestination->texture();
    if (!batch.empty()) mOutputOpaque = false;

    if (next == nullptr) return;
    if (next->isAdjustmentLayer() && next->numValidEffects() == 0) return;
    if (!mOutputTexture) return;
    auto* av = dynamic_cast<RenderAVLayer*>(next);
    // A plain 2D layer over a picture drawn by this composition draws straight into it and
    // touches only its own pixels; others draw into a fresh texture.
    const bool inPlace = av != nullptr && av->compositesInPlace() && pictureDrawable();
    mDestination->setTexture(inPlace ? mOutputTexture : generateTexture(w, h));
    if (next->is3D()) clearColourAndDepth();
    if (av != nullptr) av->useOITLastDepthTexture(0);
    CompositeRenderPass* pass = av != nullptr ? av->compositeRenderPass() : nullptr;
    if (pass != nullptr) pass->setBackground(inPlace, mOutputOpaque);
    drawTracked(next, av, time);
    mOutputTexture = mDestination->texture();
    // Whether every pixel of the picture is now opaque: kept by a layer drawn in place over an
    // opaque picture, made by an opaque solid or picture covering the whole output or by an
    // opaque picture handed over as the composition's.
    mOutputOpaque =
        pass != nullptr && ((pass->lastDrewInPlace() && pass->lastKeptBackgroundOpaque()) ||
                            (av->paintsOpaquePicture() && pass->lastCoveredWholeOutput()) ||
                            av->handedOverOpaquePicture());
}

void RenderComp::drawTracked(RenderLayer* layer, RenderAVLayer* av, const TimeUnit& time) {
    if (!mDrawnBoxKnown) {
        layer->draw(mOutputTexture, time);
        return;
    }
    PixelBox wrote;
    mDrawnBoxKnown = drawLogged(layer, av, mOutputTexture, time, wrote);
    if (!mDrawnBoxKnown) return;
    mDrawnBox = mDrawnBox.united(wrote);
    if (!wrote.empty() && mDrawnParts.size() <= kMaxDrawnParts) mDrawnParts.push_back(wrote);
}

bool RenderComp::drawLogged(RenderLayer* layer, RenderAVLayer* av,
                            const std::shared_ptr<GLTexture>& background, const TimeUnit& time,
                            PixelBox& wrote) {
    CompositeRenderPass* pass =
        av != nullptr && av->logsItsWrites() ? av->compositeRenderPass() : nullptr;
    if (pass != nullptr) pass->beginWriteLog();
    layer->draw(background, time);
    if (pass == nullptr) return false;
    wrote = pass->endWriteLog().intersected(
        PixelBox::Whole(mDestination->width(), mDestination->height()));
    return true;
}

const std::vector<PixelBox>& RenderComp::drawnParts() const {
    static const std::vector<PixelBox> kNone;
    return mDrawnParts.size() <= kMaxDrawnParts ? mDrawnParts : kNone;
}

bool RenderComp::drawnBox(const GLTexture& picture, PixelBox& box) const {
    if (!mDrawnBoxKnown || mDrawnTexture == 0 || picture.id != mDrawnTexture || !mDestination ||
        picture.width != mDestination->width() || picture.height != mDestination->height()) {
        return false;
    }
    box = mDrawnBox;
    return true;
}

bool RenderComp::shouldDrawFlipVerticalPass() {
    if (!mUseFlipVerticalPass) return false;
    if (ZeSecondsGreaterThan(mBackgroundColor.a, 0.0, true)) {
        if (mFlipVerticalPass == nullptr) {
            mFlipVerticalPass = new FullScreenRenderPass(this, false, 0, -1);
            mFlipVerticalPass->setBackgroundColor(mBackgroundColor);
        }
        return true;
    }
    return mFlipVerticalPass != nullptr &&
           (mFlipVerticalPass->upsideDown() || mFlipVerticalPass->useCustomOutputDestination());
}

std::shared_ptr<GLTexture> RenderComp::getOutputTexture() {
    if (mFlipVerticalPassDrawn && mFlipVerticalPass != nullptr &&
        mFlipVerticalPass->useCustomOutputDestination()) {
        std::shared_ptr<GLTexture> passOutput = mFlipVerticalPass->getOutputTexture();
        if (mKeepOutputTexture && !passOutput) return mOutputTexture;
        return passOutput;
    }
    if (mDestination) return mOutputTexture;
    // A composition that a refused frame left undrawn has no picture yet: the refusal says why.
    const RenderManager* tree = manager();
    if (tree == nullptr || tree->frameRefusal().empty()) {
        ZELogWarn("Comp %s cannot get the output texture! Do not reuse collapsed comp!",
                  mCompName.c_str());
    }
    return nullptr;
}

void RenderComp::releaseDistTexture() {
    mOutputTexture.reset();
    if (mDestination) mDestination->setTexture(nullptr);
}

void RenderComp::deleteRenderbuffers() {
    if (mDepthRenderbuffer >= 0) {
        OpenGLSuite* gl = Driver::GL();
        GLuint depth = static_cast<GLuint>(mDepthRenderbuffer);
        gl->glDeleteRenderbuffers(1, &depth);
        if (!mSharedDepthStencil && mStencilRenderbuffer >= 0) {
            GLuint stencil = static_cast<GLuint>(mStencilRenderbuffer);
            gl->glDeleteRenderbuffers(1, &stencil);
        }
    }
    mDepthRenderbuffer = -1;
    mStencilRenderbuffer = -1;
}

void RenderComp::contentLoaded() {
    if (mFlipVerticalPass != nullptr) mFlipVerticalPass->buildShader();
    for (RenderLayer* layer : layers()) layer->contentLoaded();
}

void RenderComp::unprepare() {
    // Unpreparing a layer unloads its source, which unprepares the composition it shows: a
    // composition shown inside itself must not start over.
    if (!enterWalk(kWalkUnprepare)) return;
    deleteRenderbuffers();
    deletePeelingResources();
    for (RenderLayer* layer : layers()) layer->unprepare();
    mOutputTexture.reset();
    mDestination.reset();
    delete mDefaultCamera;
    mDefaultCamera = nullptr;
    if (mFlipVerticalPass != nullptr) mFlipVerticalPass->unprepare();
    mCurrentOwner = nullptr;
    mContentDirty = true;
    RenderLayer::unprepare();
    leaveWalk(kWalkUnprepare);
}

}  // namespace Tolvane::Core
