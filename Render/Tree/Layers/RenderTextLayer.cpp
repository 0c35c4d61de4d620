#include "Render/Tree/Layers/RenderTextLayer.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"

namespace Tolvane::Core {

namespace {

Mat4T<float> inverseOf(const Mat4T<float>& m) {
    Mat4T<float> inverse;
    m.getInverse(inverse);
    return inverse;
}

}  // namespace

RenderTextLayer::RenderTextLayer(RenderComp* comp) : RenderAVLayer(comp, kKindText) {
    addLayerFlags(kFlagCollapse);
    mProvider = std::make_shared<TextSourceProvider>(this, comp != nullptr ? comp->frameRate() : 0);
    registerTextSource();
    mStreamGroup->addStream(mProvider->streamGroup());
}

RenderTextLayer::RenderTextLayer(const RenderTextLayer& other) : RenderAVLayer(other) {
    // The base copy bound a duplicate of the other layer's source; the copy draws through a
    // text source of its own, so that duplicate would only linger in the registry.
    const std::string duplicate = sourceID();
    mProvider = std::make_shared<TextSourceProvider>(*other.mProvider);
    mProvider->setLayer(this);
    registerTextSource();
    mStreamGroup->addStream(mProvider->streamGroup());
    RenderManager* root = manager();
    AVSource* orphan = root != nullptr && !duplicate.empty() ? root->source(duplicate) : nullptr;
    if (orphan != nullptr && orphan->noneUseThisSource()) root->removeSource(duplicate, true);
}

RenderTextLayer::~RenderTextLayer() {
    // The provider may outlive the layer in its text source: its render object's passes belong
    // to this layer, so they go now, and the provider forgets the layer.
    if (mProvider && mProvider->layer() == this) {
        mProvider->unprepare();
        mProvider->setLayer(nullptr);
    }
    mProvider.reset();
}

void RenderTextLayer::registerTextSource() {
    RenderManager* root = manager();
    if (root == nullptr) return;
    const std::string id = root->createTextSource(mProvider, Unique::GenerateID(), std::string());
    setSourceID(id, true);
}

int RenderTextLayer::width(bool scaled) const {
    return mParentComp != nullptr ? mParentComp->width(scaled) : RenderAVLayer::width(scaled);
}

int RenderTextLayer::height(bool scaled) const {
    return mParentComp != nullptr ? mParentComp->height(scaled) : RenderAVLayer::height(scaled);
}

void RenderTextLayer::setAVSource(AVSource* source) {
    RenderAVLayer::setAVSource(source);
    AVSource* bound = boundSource();
    if (bound != nullptr && bound->getTextProvider()) mProvider = bound->getTextProvider();
}

RectT<float> RenderTextLayer::layerRect() {
    return mProvider ? mProvider->getPureTextRectWithoutAnim() : RectT<float>(0, 0, 0, 0);
}

void RenderTextLayer::prepareForFrame(const TimeUnit& time) {
    mSizeExtendData.baseSize = Vec2i(width(false), height(false));
    RenderComp* comp = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (comp != nullptr) {
        RenderCameraLayer* camera = is3D() ? comp->cameraLayer() : nullptr;
        if (camera != nullptr) {
            const Mat4T<float> view =
                inverseOf(static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal());
            mMVP = camera->getProjectionMatrix() * view * getCurrentWorldAETransformWithLocal();
        } else if (!is3D()) {
            mMVP = comp->compOrthoProjectionMatrix() * getCurrentWorldAETransformWithLocal();
        }
    }
    RenderAVLayer::prepareForFrame(time);
}

void RenderTextLayer::setMaskMatrices(RenderComp* comp) {
    MaskGroup& masks = *maskGroup();
    RenderCameraLayer* camera = is3D() ? comp->cameraLayer() : nullptr;
    if (camera != nullptr) {
        masks.setProjection(camera->getProjectionMatrix());
        masks.setTransform(
            inverseOf(static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal()) *
            getCurrentWorldAETransformWithLocal());
    } else {
        masks.setProjection(comp->compOrthoProjectionMatrix());
        masks.setTransform(getCurrentWorldAETransformWithLocal());
    }
}

bool RenderTextLayer::drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) {
    RenderComp* comp = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (comp == nullptr) return true;
    const TimeUnit local = parentTimeToLocalTime(time);
    const std::shared_ptr<GLTexture> text = getPureSourceTexture();
    std::shared_ptr<GLTexture> src = text;
    CompositeRenderPass& pass = *compositeRenderPass();
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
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
            setMaskMatrices(comp);
            drawMask(text, local);
            pass.setMaskTexture(maskedTexture());
        } else {
            // The text itself limits where the adjusted background shows.
            pass.setMaskTexture(text);
        }
    } else {
        if (hasMask()) {
            setMaskMatrices(comp);
            drawMask(src, local);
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
    // The text is already in composition space: composite it untransformed.
    pass.setAlpha(getCurrentAlpha());
    pass.setCamera(Mat4T<float>());
    pass.setTransform(Mat4T<float>());
    pass.setProjection(comp->compOrthoProjectionMatrix());
    pass.setSourceTexture(src);
    if (!adjustment) pass.setSourceSize(comp->width(false), comp->height(false));
    setMatte(pass, comp, !adjustment);
    pass.draw(background, local);
    if (styled) endOfDrawStyle(background, local);
    releaseMatte();
    return true;
}

}  // namespace Tolvane::Core
