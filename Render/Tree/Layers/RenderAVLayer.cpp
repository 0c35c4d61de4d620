#include "Render/Tree/Layers/RenderAVLayer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/AEBlendPass.h"
#include "Render/GPU/AEBlendPass2.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/Renderbuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/CompWindow.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

namespace {

// Saves the current destination and restores it when the scope ends.
class SavedDestination {
public:
    explicit SavedDestination(std::shared_ptr<GLRenderDestination> destination)
        : mDestination(std::move(destination)) {
        if (mDestination) mDestination->save();
    }
    ~SavedDestination() {
        if (mDestination) mDestination->restore();
    }
    SavedDestination(const SavedDestination&) = delete;
    SavedDestination& operator=(const SavedDestination&) = delete;
    GLRenderDestination* operator->() const { return mDestination.get(); }
    explicit operator bool() const { return mDestination != nullptr; }

private:
    std::shared_ptr<GLRenderDestination> mDestination;
};

RenderAVLayer* asAVLayer(RenderLayer* layer) { return dynamic_cast<RenderAVLayer*>(layer); }

}  // namespace

// --- Construction ---

RenderAVLayer::RenderAVLayer(RenderComp* comp) : RenderAVLayer(comp, kKindSource) {}

RenderAVLayer::RenderAVLayer(RenderComp* comp, int kind) : RenderLayer(comp, kind) {
    setUpParts(nullptr);
    addLayerFlags(kFlagEffects);
}

RenderAVLayer::RenderAVLayer(const RenderAVLayer& other)
    : RenderLayer(other), mMatteType(other.mMatteType), mBlendMode(other.mBlendMode) {
    setUpParts(&other);
    // The copy shows its own duplicate of the source.
    RenderManager* root = manager();
    if (other.mSource != nullptr && root != nullptr) {
        setAVSource(root->source(root->duplicateSource(other.mSourceID)));
    }
    cloneLayerStyles(other);
}

RenderAVLayer::RenderAVLayer(RenderAVLayer* other, ShareSource)
    : RenderLayer(*other), mMatteType(other->mMatteType), mBlendMode(other->mBlendMode) {
    setUpParts(other);
    if (other->mSource != nullptr) setSourceID(other->mSourceID, true);
    cloneLayerStyles(*other);
}

void RenderAVLayer::setUpParts(const RenderAVLayer* model) {
    mCompositePass = new CompositeRenderPass(this, mBlendMode, mMatteType, 0, 0, false);
    // The copy of a group has the names and switches of the model, not its members: the
    // styles' groups come back with the cloned styles.
    mLayerStyleGroup =
        model != nullptr ? std::make_shared<NamedGroupStream>(*model->mLayerStyleGroup)
                         : std::make_shared<NamedGroupStream>("ADBE Layer Styles", "Layer Styles");
    mStreamGroup->addStream(mLayerStyleGroup);
    if (model != nullptr) {
        mMaskGroup = std::make_shared<MaskGroup>(*model->mMaskGroup);
        mMaskGroup->setParent(this);
    } else {
        mMaskGroup = std::make_shared<MaskGroup>(this);
    }
    mStreamGroup->addStream(mMaskGroup->streamGroup());
}

RenderAVLayer::~RenderAVLayer() {
    removeSource();
    unprepare();
    delete mCompositePass;
    mCompositePass = nullptr;
}

// --- Source binding ---

void RenderAVLayer::setAVSource(AVSource* source) {
    if (mParentComp != nullptr) mParentComp->markContentDirty(true);
    if (mSource != nullptr) mSource->unuseThisSource(this);
    mSource = source;
    if (source == nullptr) {
        mSourceID.clear();
        return;
    }
    mSourceID = source->key();
    const int w = source->width(false);
    const int h = source->height(false);
    setSize(w, h);
    mSizeExtendData.reset(Vec2i(w, h));
    source->useThisSource(this);
    if (layerDuration().isZero()) setLayerDuration(source->sourceDuration());
}

void RenderAVLayer::setSourceID(const std::string& id, bool bind) {
    mSourceID = id;
    if (!bind) return;
    RenderManager* root = manager();
    setAVSource(root != nullptr ? root->source(id) : nullptr);
}

AVSource* RenderAVLayer::layerSource() {
    if (mSource != nullptr && mSource->key() == mSourceID) return mSource;
    RenderManager* root = manager();
    setAVSource(root != nullptr && !mSourceID.empty() ? root->source(mSourceID) : nullptr);
    return mSource;
}

void RenderAVLayer::removeSource() {
    if (mSource != nullptr) mSource->unuseThisSource(this);
    mSource = nullptr;
    mSourceID.clear();
}

bool RenderAVLayer::isCompositeLayer() const {
    if (mSource != nullptr) return mSource->sourceType() == kAVSourceTypeComp;
    if (mSourceID.empty()) return false;
    RenderManager* root = manager();
    AVSource* registered = root != nullptr ? root->source(mSourceID) : nullptr;
    return registered != nullptr && registered->sourceType() == kAVSourceTypeComp;
}

void RenderAVLayer::contentLoaded() {
    RenderManager* root = manager();
    setAVSource(root != nullptr && !mSourceID.empty() ? root->source(mSourceID) : nullptr);
    mCompositePass->contentLoaded();
    RenderPass::contentLoaded();
}

bool RenderAVLayer::hasContent() const {
    if (mSource != nullptr && mSource->isValid()) return true;
    return isAdjustmentLayer() && numValidEffects() > 0;
}

bool RenderAVLayer::hasAnimation() {
    if (RenderLayer::hasAnimation() || (mSource != nullptr && mSource->hasAnimatedSource())) {
        return true;
    }
    for (const auto& entry : mLayerStyles) {
        if (entry.second && entry.second->hasAnimation()) return true;
    }
    return false;
}

void RenderAVLayer::setParentComp(RenderComp* comp) { RenderLayer::setParentComp(comp); }

bool RenderAVLayer::contentFollowsVisibility() const {
    if (mSource == nullptr) return false;
    switch (mSource->sourceType()) {
        case kAVSourceTypeComp:
        case kAVSourceTypeCustom:
            return true;
        case kAVSourceTypeFile:
            return mSource->fileType() == kAVFileTypeVideo ||
                   mSource->fileType() == kAVFileTypeGif ||
                   mSource->fileType() == kAVFileTypeVideoSequence;
        default:
            return false;
    }
}

// --- Matte, blend mode, masks ---

RenderLayer* RenderAVLayer::matteLayer() const {
    if (mParentComp == nullptr || mMatteType == CompositeRenderPass::kMatteNone) return nullptr;
    RenderLayer* next = mParentComp->nextLayer(mLayerID);
    return next != nullptr && next->layerKind() != kKindCamera ? next : nullptr;
}

void RenderAVLayer::setMatteType(int type) {
    mMatteType = type;
    mCompositePass->setMatteType(type);
}

void RenderAVLayer::setBlendMode(BlendMode mode) {
    mBlendMode = mode;
    mCompositePass->setBlendMode(mode);
}

bool RenderAVLayer::hasMask() const { return mMaskGroup->hasMask() && mMaskGroup->isEnabled(); }

bool RenderAVLayer::adjustsPicture(const RenderLayer* before) const {
    if (!isAdjustmentLayer()) return false;
    if (numValidEffects() > 0) return true;
    // The matte of the layer before it is read as a picture (RenderAVLayer::renderMatte).
    const auto* matted = dynamic_cast<const RenderAVLayer*>(before);
    return matted != nullptr && matted->matteType() != CompositeRenderPass::kMatteNone;
}

bool RenderAVLayer::adjustsPicture() const {
    return isAdjustmentLayer() &&
           adjustsPicture(mParentComp != nullptr ? mParentComp->lastLayer(mLayerID) : nullptr);
}

bool RenderAVLayer::break3DDepthTest() {
    if (numValidLayerStyle() > 0 || isAdjustmentLayer()) return true;
    return isCompositeLayer() && isCollapse() && (hasMask() || numValidEffects() > 0);
}

void RenderAVLayer::useOITLastDepthTexture(GLuint texture) {
    mCompositePass->setOITLastDepthTexture(texture);
}

// --- Per frame ---

void RenderAVLayer::prepareForFrame(const TimeUnit& time) {
    prepareForFrameWithMask(time, false, mSuppressCollapse, true);
}

void RenderAVLayer::prepareForFrameForce(const TimeUnit& time) {
    prepareForFrameWithMask(time, false, true, false);
}

void RenderAVLayer::renderMatte(const TimeUnit& time) {
    releaseMatte();
    RenderLayer* matte = matteLayer();
    if (matte == nullptr || !matte->visibleAtCurrentTime() || !matte->hasContent()) return;
    RenderAVLayer* matteAV = asAVLayer(matte);
    const bool raw = matteAV != nullptr && !matte->is3D() && !matte->isCollapse() &&
                     !matteAV->hasMask() && matte->numValidEffects() == 0 &&
                     matteAV->numValidLayerStyle() == 0;
    if (raw) {
        // A matte that needs no processing of its own is used as its source picture, placed by
        // its transform in the compositor.
        matteAV->prepareForFrameWithMask(time, false, true, false);
        AVSource* source = matteAV->layerSource();
        if (source != nullptr) mMatteTexture = source->glTexture();
        return;
    }
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> current =
        destinations ? destinations->currentDestination() : nullptr;
    if (!current) return;
    const bool suppress = matte->isCollapse() && matteAV != nullptr && matteAV->isCompositeLayer()
                              ? !matteAV->break3DDepthTest()
                              : false;
    std::shared_ptr<GLTexture> texture = generateTexture(current->width(), current->height());
    if (!texture) return;
    SavedDestination destination(current);
    destination->setTexture(texture);
    if (matte->is3D()) {
        OpenGLSuite* gl = Driver::GL();
        if (is3D()) {
            if (mDepthRenderbuffer == 0) {
                mDepthRenderbuffer =
                    NewRenderbuffer(DepthOnlyFormat(glGlobalSettings().get(), GL_DEPTH24_STENCIL8),
                                    current->width(), current->height());
            }
            destination->setAttachment(GL_DEPTH_ATTACHMENT,
                                       static_cast<int32_t>(mDepthRenderbuffer), false);
        }
        destination->setDepthBufferEnable(true);
        destinations->useCurrentDestination(true);
        gl->glClearDepthf(1.0f);
        gl->glClear(GL_DEPTH_BUFFER_BIT);
        destination->setDepthBufferEnable(false);
    }
    // A 2D matte whose drawing ends in one composite of its own, over nothing, into this
    // picture is cleared and drawn only where its quad (or its painted box) lies; the compositor
    // reads the rest of the picture as transparent. Sampled through mipmaps the whole picture
    // would count, so a layer with mipmaps keeps it whole.
    CompositeRenderPass* mattePass = matteAV != nullptr ? matteAV->compositeRenderPass() : nullptr;
    const bool boxed = mattePass != nullptr && !matte->is3D() && !matte->isAdjustmentLayer() &&
                       matteAV->numValidLayerStyle() == 0 && !mipmapEnabled();
    if (boxed) mattePass->setClearOnlyWhereDrawn(true);
    const bool savedSuppress = matte->suppressCollapse();
    matte->setSuppressCollapse(suppress);
    if (matte->draw(nullptr, time)) {
        // A matte may have handed its own picture over as the target instead of drawing.
        mMatteTexture = destination->wantedTexture() ? destination->wantedTexture() : texture;
        mMatteRendered = true;
        mMatteBoxed = boxed && mattePass->lastDrewWithinBox();
        if (mMatteBoxed) mMatteBox = mattePass->lastDrawnBox();
    }
    matte->setSuppressCollapse(savedSuppress);
    if (boxed) mattePass->setClearOnlyWhereDrawn(false);
}

void RenderAVLayer::prepareForFrameWithMask(const TimeUnit& time, bool drawMasks,
                                            bool forceSourceUpdate, bool ownComposite) {
    renderMatte(time);
    RenderLayer::prepareForFrame(time);
    const TimeUnit sourceTime = parentTimeToSourceTime(time);
    if (AVSource* source = layerSource()) {
        // A collapsed composition is only prepared: the parent draws its layers itself.
        const bool prepareOnly = !forceSourceUpdate && source->sourceType() == kAVSourceTypeComp &&
                                 isCollapse() && !break3DDepthTest();
        RenderComp* shown = source->sourceComp();
        if (shown != nullptr && !prepareOnly) {
            shown->setDrawScale(shownCompScale());
            // The window depends on the draw scale: set after it.
            shown->setWindow(ownComposite ? shownCompWindow(*shown) : PixelBox{});
        }
        source->update(this, sourceTime, !prepareOnly);
    }
    if (numValidLayerStyle() > 0) {
        if (mStyleBlendPass == nullptr) mStyleBlendPass = new AEBlendPass(this);
        if (mStyleCopyPass == nullptr) mStyleCopyPass = new AEBlendPass2(this);
    }
    if (drawMasks && hasMask() && !isAdjustmentLayer())
        drawMask(getPureSourceTexture(), sourceTime);
}

float RenderAVLayer::shownCompScale() const {
    // Effects, styles, adjustment and 3D placement work on the picture at the layer's own
    // resolution; so does a collapsed layer, whose composition joins its parent's drawing.
    if (is3D() || isCollapse() || adjustsPicture() || numValidEffects() > 0 ||
        numValidLayerStyle() > 0) {
        return 1.0f;
    }
    // The largest stretch of the layer's placement in its composition (the larger singular
    // value of its 2 x 2 part), times the scale that composition itself is drawn at. Worked out
    // as half the sum of the lengths of the matrix's rotation and reflection parts, which
    // cancels nothing: the square root of a difference of squares would lift a turned layer's
    // exact scale (a half, say) by its rounding error into the next step.
    const Mat4T<float> m = getCurrentWorldAETransformWithLocal();
    const float a = m.at(0, 0), b = m.at(0, 1), c = m.at(1, 0), d = m.at(1, 1);
    const float stretch = 0.5f * (std::hypot(a + d, c - b) + std::hypot(a - d, b + c));
    const float parentScale = mParentComp != nullptr && mParentComp->realRenderComp() != nullptr
                                  ? mParentComp->realRenderComp()->drawScale()
                                  : 1.0f;
    const float shown = stretch * parentScale;
    if (!std::isfinite(shown) || shown > kMaxReducedCompScale) return 1.0f;
    // In steps, so that a scale animating by small amounts does not resize the pictures every
    // frame; never below the smallest step.
    const float steps = static_cast<float>(kCompScaleSteps);
    return std::max(1.0f / steps, std::ceil(shown * steps - 0.001f) / steps);
}

PixelBox RenderAVLayer::shownCompWindow(const RenderComp& shown) const {
    // The layer's own picture, laid in 2D by its transform alone: effects, styles, adjustment,
    // 3D placement and collapsing work on the whole picture, and mipmaps average beyond any
    // window's edge.
    RenderComp* parent = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (parent == nullptr || is3D() || isCollapse() || adjustsPicture() || numValidEffects() > 0 ||
        numValidLayerStyle() > 0 || mipmapEnabled() || (hasMask() && mMaskGroup->isCompatible()) ||
        !shown.windowable()) {
        return PixelBox{};
    }
    const float parentWidth = static_cast<float>(parent->compWidth(false));
    const float parentHeight = static_cast<float>(parent->compHeight(false));
    if (!(parentWidth > 0.0f) || !(parentHeight > 0.0f)) return PixelBox{};
    CompWindow::Figures figures;
    figures.size = Vec2T<float>(static_cast<float>(shown.compWidth(false)),
                                static_cast<float>(shown.compHeight(false)));
    figures.drawn = Vec2i(shown.wholeDrawnWidth(), shown.wholeDrawnHeight());
    figures.placement = getCurrentWorldAETransformWithLocal();
    figures.parentView = parent->viewRect();
    figures.parentPixelsPerUnit =
        Vec2T<float>(static_cast<float>(parent->wholeDrawnWidth()) / parentWidth,
                     static_cast<float>(parent->wholeDrawnHeight()) / parentHeight);
    return CompWindow::Needed(figures);
}

void RenderAVLayer::drawMask(const std::shared_ptr<GLTexture>& source, const TimeUnit& localTime,
                             const PixelBox* box) {
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> current =
        destinations ? destinations->currentDestination() : nullptr;
    if (!current) {
        mMaskedTexture = source;
        return;
    }
    // A collapsed layer's masks cut the composition-sized picture it is drawn into.
    MaskGroup& masks = *mMaskGroup;
    if (mLayerKind == kKindText || !isCollapse() || masks.isCompatible() ||
        mParentComp == nullptr) {
        masks.setContentSize(width(false), height(false));
    } else {
        masks.setContentSize(mParentComp->width(false), mParentComp->height(false));
    }
    // A view set for this draw (a composition-space picture holding a window) sizes it.
    Vec2i size = masks.drawnSize();
    // A composition's picture is masked at its own size. Holding a window of the composition,
    // the masks cut that part of the layer. Drawn smaller than the layer (shown reduced), the
    // masked picture is composited onto the layer's place as the unmasked one would be, and
    // masking it at the layer's size would only draw its pixels again, four times over at half
    // the size.
    RenderComp* nested = mSource != nullptr ? mSource->sourceComp() : nullptr;
    const bool ownPicture = mLayerKind != kKindText && !isCollapse() && !masks.isCompatible();
    if (source && nested != nullptr && nested->windowed() && ownPicture) {
        size = Vec2i(source->width, source->height);
        masks.setContentView(nested->viewRect(), size);
    } else if (source && mSource != nullptr && mSource->sourceType() == kAVSourceTypeComp &&
               ownPicture && source->width < size.x && source->height < size.y &&
               source->width > 0 && source->height > 0) {
        size = Vec2i(source->width, source->height);
        masks.setDrawnSize(size);
    }
    mMaskedTexture = generateTexture(size.x, size.y);
    SavedDestination destination(current);
    destination->setTexture(mMaskedTexture);
    const TimeUnit maskTime = masks.isCompatible() ? localTimeToParentTime(localTime) : localTime;
    if (box != nullptr) masks.setPixelBox(*box);
    if (!masks.draw(source, maskTime)) mMaskedTexture = source;
}

std::shared_ptr<GLTexture> RenderAVLayer::getPureSourceTexture() {
    return mSource != nullptr ? mSource->glTexture() : nullptr;
}

std::shared_ptr<GLTexture> RenderAVLayer::getSourceTexture() {
    if (hasMask() && !isAdjustmentLayer()) return mMaskedTexture;
    return getPureSourceTexture();
}

std::shared_ptr<GLTexture> RenderAVLayer::runEffects(const std::shared_ptr<GLTexture>& input,
                                                     const TimeUnit& time) {
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    SavedDestination destination(destinations ? destinations->currentDestination() : nullptr);
    if (!destination) return input;
    if (!RenderLayer::drawSelf(input, time)) return input;
    std::shared_ptr<GLTexture> result = destination->texture();
    return result ? result : input;
}

void RenderAVLayer::setPlacement(CompositeRenderPass& pass, RenderComp* comp, bool identity) {
    const Mat4T<float> transform =
        identity ? Mat4T<float>() : getCurrentWorldAETransformWithLocal();
    if (!is3D()) {
        pass.setCamera(Mat4T<float>());
        pass.setTransform(transform);
        pass.setProjection(comp->drawingProjection());
        return;
    }
    RenderCameraLayer* camera = comp->cameraLayer();
    if (camera == nullptr) return;
    Mat4T<float> view;
    static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal().getInverse(view);
    pass.setCamera(view);
    pass.setTransform(transform);
    pass.setProjection(camera->getProjectionMatrix());
}

void RenderAVLayer::setMatte(CompositeRenderPass& pass, RenderComp* comp) {
    if (mMatteType == CompositeRenderPass::kMatteNone) return;
    RenderLayer* matte = matteLayer();
    if (matte == nullptr) {
        pass.setMatteType(CompositeRenderPass::kMatteNone);
        return;
    }
    pass.setMatteType(mMatteType);
    pass.setMatteTexture(mMatteTexture);
    if (mMatteRendered) {
        // The rendered picture already carries the matte layer's opacity, and holds the part of
        // the composition its picture holds.
        const RectT<float> view = comp->viewRect();
        Mat4T<float> onView;
        onView.translate(view.x, view.y, 0.0f);
        pass.setMatteAlpha(1.0f);
        pass.setMatteTransform(onView);
        pass.setMatteSize(Vec2T<float>(view.width, view.height));
        if (mMatteBoxed) pass.setMatteBox(mMatteBox);
    } else {
        pass.setMatteAlpha(matte->getCurrentAlpha());
        pass.setMatteTransform(matte->getCurrentWorldAETransformWithLocal());
        pass.setMatteSize(Vec2T<float>(static_cast<float>(matte->width(false)),
                                       static_cast<float>(matte->height(false))));
    }
}

bool RenderAVLayer::drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) {
    RenderComp* comp = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (comp != nullptr) {
        const TimeUnit local = parentTimeToLocalTime(time);
        std::shared_ptr<GLTexture> source = mSource != nullptr ? mSource->glTexture() : nullptr;
        if (hasMask() && !isAdjustmentLayer()) {
            drawMask(source, local);
            source = mMaskedTexture;
        }
        if (isAdjustmentLayer() && !shouldCollapse()) {
            drawAdjustment(background, comp, time, local);
        } else if (shouldCollapse()) {
            drawCollapsed(background, source, comp, time, local);
        } else {
            drawNormal(background, runEffects(source, time), comp, local);
        }
    }
    releaseMatte();
    return true;
}

bool RenderAVLayer::compositesInPlace() const {
    return typeid(*this) == typeid(RenderAVLayer) && mCompositePass != nullptr && !is3D() &&
           !isAdjustmentLayer() && !isCollapse() && mMatteType == CompositeRenderPass::kMatteNone &&
           numValidLayerStyle() == 0 && !mipmapEnabled();
}

bool RenderAVLayer::logsItsWrites() const {
    return mCompositePass != nullptr && numValidLayerStyle() == 0;
}

bool RenderAVLayer::paintsOpaqueSolid() const {
    return compositesInPlace() && mSource != nullptr && mSource->showsOwnSolidColour() &&
           mSource->sourceColor().a >= 1.0f && getCurrentAlpha() >= 1.0f && !hasMask() &&
           numValidEffects() == 0;
}

bool RenderAVLayer::paintsOpaquePicture() const {
    if (paintsOpaqueSolid()) return true;
    if (!compositesInPlace() || mSource == nullptr || getCurrentAlpha() < 1.0f || hasMask() ||
        numValidEffects() != 0) {
        return false;
    }
    const std::shared_ptr<GLTexture> picture = mSource->glTexture();
    return picture && picture->opaque;
}

bool RenderAVLayer::beginComposite(CompositeRenderPass& pass, RenderComp* comp,
                                   const TimeUnit& local) {
    const bool styled = numValidLayerStyle() > 0;
    if (styled) {
        startToDrawStyle(local);
    } else {
        pass.setDrawAsFinal(true);
    }
    pass.setAlpha(getCurrentAlpha());
    setPlacement(pass, comp, false);
    return styled;
}

void RenderAVLayer::drawNormal(const std::shared_ptr<GLTexture>& background,
                               std::shared_ptr<GLTexture> source, RenderComp* comp,
                               const TimeUnit& local) {
    CompositeRenderPass& pass = *mCompositePass;
    const bool styled = beginComposite(pass, comp, local);
    if (paintsOpaqueSolid()) pass.setSolidFill(mSource->sourceColor());
    // A composition's picture is transparent beyond where its layers drew.
    RenderComp* nested = mSource != nullptr ? mSource->sourceComp() : nullptr;
    PixelBox drawn;
    if (nested != nullptr && source && nested->drawnBox(*source, drawn))
        pass.setSourceContentBox(drawn, nested->drawnParts());
    // A picture holding a window of the composition is laid where that part of it lies.
    if (nested != nullptr && nested->windowed())
        pass.setSourceWindow(nested->window(),
                             Vec2i(nested->wholeDrawnWidth(), nested->wholeDrawnHeight()));
    pass.setSourceTexture(std::move(source));
    pass.setSourceSize(width(false), height(false));
    setMatte(pass, comp);
    pass.setResampleMode(resampleMode());
    pass.setDrawEdge(true);
    pass.draw(background, local);
    if (styled) endOfDrawStyle(background, local);
}

void RenderAVLayer::drawAdjustment(const std::shared_ptr<GLTexture>& background, RenderComp* comp,
                                   const TimeUnit& time, const TimeUnit& local) {
    // The effects run on what lies below; the layer's own picture (or its masked version)
    // limits where the adjusted background shows.
    std::shared_ptr<GLTexture> adjusted = runEffects(background, time);
    CompositeRenderPass& pass = *mCompositePass;
    if (hasMask()) {
        drawMask(getPureSourceTexture(), local);
        pass.setMaskTexture(mMaskedTexture);
    } else {
        pass.setMaskTexture(getPureSourceTexture());
    }
    pass.setUseScreenTexture(true);
    const bool styled = beginComposite(pass, comp, local);
    pass.setSourceTexture(adjusted);
    pass.setSourceSize(mSizeExtendData.size.x, mSizeExtendData.size.y);
    setMatte(pass, comp);
    pass.setDrawEdge(false);
    pass.setResampleMode(resampleMode());
    pass.draw(background, local);
    if (styled) endOfDrawStyle(background, local);
}

void RenderAVLayer::drawCollapsed(const std::shared_ptr<GLTexture>& background,
                                  std::shared_ptr<GLTexture> source, RenderComp* comp,
                                  const TimeUnit& time, const TimeUnit& local) {
    // The content is first drawn flat into a composition-sized texture, the effects run on that,
    // and the result is composited untransformed.
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> current =
        destinations ? destinations->currentDestination() : nullptr;
    if (current) {
        std::shared_ptr<GLTexture> flat = generateTexture(comp->width(true), comp->height(true));
        SavedDestination destination(current);
        destination->setTexture(flat);
        if (mCollapsePass == nullptr) {
            mCollapsePass = new CompositeRenderPass(this, kBlendNormal, 0, 0, 0, false);
        }
        CompositeRenderPass& collapse = *mCollapsePass;
        if (isCompositeLayer()) {
            collapse.setAlpha(1.0f);
            setPlacement(collapse, comp, true);
            collapse.setSourceSize(comp->width(false), comp->height(false));
        } else {
            collapse.setAlpha(getCurrentAlpha());
            setPlacement(collapse, comp, false);
            collapse.setSourceSize(width(false), height(false));
        }
        collapse.setSourceTexture(source);
        collapse.setMatteType(CompositeRenderPass::kMatteNone);
        collapse.setResampleMode(0);
        collapse.setDrawEdge(true);
        if (collapse.draw(nullptr, local)) {
            source = flat;
        } else {
            ZELogError("Collapse draw error !");
        }
    }
    source = runEffects(source, time);
    CompositeRenderPass& pass = *mCompositePass;
    const bool styled = numValidLayerStyle() > 0;
    if (styled) {
        startToDrawStyle(local);
    } else {
        pass.setDrawAsFinal(true);
    }
    pass.setAlpha(1.0f);
    pass.setCamera(Mat4T<float>());
    pass.setTransform(Mat4T<float>());
    pass.setProjection(comp->drawingProjection());
    pass.setSourceTexture(std::move(source));
    pass.setSourceSize(comp->width(false), comp->height(false));
    // Peeled, the flat picture lies on the layer's own plane, at its depth (as a shape layer's).
    const bool screenSampled = pass.useScreenTexture();
    const bool onPlane = pass.oitLastDepthTexture() != 0 && !isCompositeLayer() &&
                         !isAdjustmentLayer() && placeOnOwnPlane(pass, comp);
    setMatte(pass, comp);
    pass.setResampleMode(resampleMode());
    pass.setDrawEdge(false);
    pass.draw(background, local);
    if (onPlane) pass.setUseScreenTexture(screenSampled);
    if (styled) endOfDrawStyle(background, local);
}

void RenderAVLayer::generateSourceTime(const TimeUnit& time, AVSource::SourceTimes& needs,
                                       std::set<std::string>& visited) {
    if (!visited.insert(mLayerID).second) return;
    if (RenderLayer* matte = matteLayer()) {
        RenderAVLayer* matteAV = asAVLayer(matte);
        if (matteAV != nullptr && matte->visibleAt(time) && matte->hasContent()) {
            matteAV->generateSourceTime(time, needs, visited);
        }
    }
    if (mSource != nullptr && mSource->sourceType() != kAVSourceTypeText) {
        mSource->generateSourceTime(this, parentTimeToSourceTime(time), needs);
    }
    if (numValidEffects() > 0) {
        for (RenderEffect* effect : mEffects) {
            if (effect->streamGroup()->enabled()) effect->generateSourceTime(time, needs, visited);
        }
    }
}

void RenderAVLayer::unprepare() {
    if (mSource != nullptr) mSource->unload(this);
    mCompositePass->unprepare();
    mMaskedTexture.reset();
    mMaskGroup->unprepare();
    releaseStyles();
    delete mCollapsePass;
    mCollapsePass = nullptr;
    releaseMatte();
    if (mDepthRenderbuffer != 0) {
        Driver::GL()->glDeleteRenderbuffers(1, &mDepthRenderbuffer);
        mDepthRenderbuffer = 0;
    }
    RenderLayer::unprepare();
}

}  // namespace Tolvane::Core
