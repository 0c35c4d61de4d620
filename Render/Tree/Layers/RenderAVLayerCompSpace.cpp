// Drawing of layers whose picture is already in composition space (shape and text layers).
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPainter.h"

namespace Tolvane::Core {

void RenderAVLayer::setCompSpaceMaskMatrices(RenderComp* comp) {
    MaskGroup& masks = *maskGroup();
    RenderCameraLayer* camera = is3D() ? comp->cameraLayer() : nullptr;
    if (camera != nullptr) {
        const Mat4T<float> view =
            static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal().inverted();
        masks.setProjection(camera->getProjectionMatrix());
        masks.setTransform(view * getCurrentWorldAETransformWithLocal());
    } else if (masks.isCompatible()) {
        masks.setProjection(comp->compOrthoProjectionMatrix());
        masks.setTransform(getCurrentWorldAETransformWithLocal());
    } else {
        // The masked picture is the composition-sized one the layer was painted into, and the
        // outlines are in the layer's own coordinates: the layer's transform places them on it,
        // as it placed the content.
        masks.setContentSize(mParentComp->width(false), mParentComp->height(false));
        masks.useContentProjection();
        masks.setTransform(getCurrentWorldAETransformWithLocal());
    }
}

void RenderAVLayer::updateCompSpaceMVP(Mat4T<float>& mvp) {
    RenderComp* comp = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (comp == nullptr) return;
    RenderCameraLayer* camera = is3D() ? comp->cameraLayer() : nullptr;
    if (camera != nullptr) {
        const Mat4T<float> view =
            static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal().inverted();
        mvp = camera->getProjectionMatrix() * view * getCurrentWorldAETransformWithLocal();
    } else if (!is3D()) {
        mvp = comp->compOrthoProjectionMatrix() * getCurrentWorldAETransformWithLocal();
    }
}

bool RenderAVLayer::paintMaskedStraightOver(const std::shared_ptr<GLTexture>& picture,
                                            const std::shared_ptr<GLTexture>& background,
                                            const TimeUnit& local, const PixelBox* pictureBox) {
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    CompositeRenderPass* pass = compositeRenderPass();
    MaskGroup& masks = *maskGroup();
    // Source-over of straight colour onto opaque pixels is what GL's blend does; over any other
    // picture the mask's program lays the masked picture over the pixel it reads back. Either way
    // the masked picture would be drawn into the composition's picture itself, pixel for pixel.
    // The composition's promises are taken last (they are used up).
    const bool qualifies =
        pass != nullptr && picture && background && destination && settings &&
        background->id != settings->mTransparentTexture.id && !background->upsideDown &&
        destination->wantedTexture() && destination->wantedTexture()->id == background->id &&
        hasMask() && !masks.isCompatible() && !isAdjustmentLayer() && !is3D() && !mipmapEnabled() &&
        numValidEffects() == 0 && numValidLayerStyle() == 0 &&
        mMatteType == CompositeRenderPass::kMatteNone && mBlendMode == kBlendNormal &&
        destination->canOverPaint() && picture->width == destination->width() &&
        picture->height == destination->height() &&
        masks.contentSize(true) == Vec2i(picture->width, picture->height);
    if (!qualifies) return false;
    if (!pass->backgroundPaintable(settings->framebufferFetch())) return false;
    const bool opaque = pass->backgroundOpaque();
    const int level =
        destination->beginOverPaint(MaskPainter::kOverLevels, PLPainter::kOverDepthLevels);
    if (level < 0) return false;
    pass->takeBackgroundInPlace();
    pass->takeBackgroundOpaque();
    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    PLPainter::BlendOverPicture(opaque);
    if (pictureBox != nullptr) masks.setPixelBox(*pictureBox);
    masks.drawOver(picture, local, getCurrentAlpha(), level, !opaque);
    gl->glDisable(GL_BLEND);
    settings->mBlendEnabled = false;
    destination->setDepthBufferEnable(false);
    mMaskedTexture.reset();
    pass->reportPaintedInPlace(
        opaque, pictureBox != nullptr ? *pictureBox : CompositeRenderPass::Anywhere());
    return true;
}

void RenderAVLayer::drawCompSpacePicture(const std::shared_ptr<GLTexture>& picture,
                                         const std::shared_ptr<GLTexture>& background,
                                         const TimeUnit& time, bool adjustmentAsPicture,
                                         const PixelBox* pictureBox) {
    RenderComp* comp = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (comp == nullptr) return;
    const TimeUnit local = parentTimeToLocalTime(time);
    std::shared_ptr<GLTexture> src = picture;
    CompositeRenderPass& pass = *compositeRenderPass();
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;

    // Effects: on what lies below for an adjustment layer, on the picture otherwise.
    auto runEffects = [&](const std::shared_ptr<GLTexture>& input) {
        if (!destination) return input;
        destination->save();
        std::shared_ptr<GLTexture> result = input;
        if (RenderLayer::drawSelf(input, time) && destination->texture())
            result = destination->texture();
        destination->restore();
        return result;
    };
    const bool adjustment = isAdjustmentLayer();
    if (adjustment) {
        src = runEffects(background);
        if (hasMask()) {
            setCompSpaceMaskMatrices(comp);
            drawMask(picture, local);
            pass.setMaskTexture(maskedTexture());
        } else {
            // The picture itself decides where the adjustment shows.
            pass.setMaskTexture(picture);
        }
    } else {
        if (hasMask()) {
            setCompSpaceMaskMatrices(comp);
            if (paintMaskedStraightOver(src, background, local, pictureBox)) return;
            drawMask(src, local, pictureBox);
            src = mMaskedTexture;
            if (numValidEffects() > 0) {
                // What the effects make of the masked picture is cut by the masks' coverage:
                // the masked picture's alpha is its own alpha times the coverage, which would
                // take the picture's alpha twice.
                const std::shared_ptr<GLTexture> masked = src;
                drawMask(nullptr, local, pictureBox);
                pass.setMaskTexture(mMaskedTexture);
                mMaskedTexture = masked;
            } else {
                // The masked picture carries the masks in its alpha: nothing more to cut.
                pass.setMaskTexture(nullptr);
            }
        } else {
            pass.setMaskTexture(nullptr);
        }
        src = runEffects(src);
    }

    const bool styled = numValidLayerStyle() > 0;
    if (styled) {
        startToDrawStyle(local);
    } else {
        pass.setDrawAsFinal(true);
    }
    // The picture is already in composition space: composite it untransformed.
    pass.setAlpha(getCurrentAlpha());
    pass.setTransform(Mat4T<float>());
    pass.setCamera(Mat4T<float>());
    pass.setProjection(comp->compOrthoProjectionMatrix());
    pass.setSourceTexture(src);
    const bool asPicture = !adjustment || adjustmentAsPicture;
    if (asPicture) pass.setSourceSize(comp->width(false), comp->height(false));
    setMatte(pass, comp);
    if (pictureBox != nullptr) pass.setContentBox(*pictureBox);
    pass.draw(background, local);
    if (styled) endOfDrawStyle(background, local);
}

}  // namespace Tolvane::Core
