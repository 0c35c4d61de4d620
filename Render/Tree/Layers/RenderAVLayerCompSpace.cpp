// Drawing of layers whose picture is already in composition space (shape and text layers).
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"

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
            drawMask(src, local, pictureBox);
            src = maskedTexture();
            pass.setMaskTexture(src);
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
