#include "Render/Tree/Layers/RenderShapeLayer.h"

#include <algorithm>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLOverPaint.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLShape.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Masks/MaskGroup.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kRootVectorsGroup = "ADBE Root Vectors Group";

}  // namespace

RenderShapeLayer::RenderShapeLayer(RenderComp* comp) : RenderAVLayer(comp, kKindShape) {
    addLayerFlags(kFlagCollapse);
    mRootShapeGroup = std::make_shared<PLGroup>(this);
    mRootShapeGroup->streamGroup()->setMatchName(kRootVectorsGroup);
    mStreamGroup->addStream(mRootShapeGroup->streamGroup());
    createTextureSource();
}

int64_t RenderShapeLayer::shapeItems(int64_t cap) const {
    return mRootShapeGroup ? mRootShapeGroup->itemCount(cap) : 0;
}

bool RenderShapeLayer::carriesTooManyShapeItems() const {
    return shapeItems(WorkLimits::kMaxLayerShapeItems) > WorkLimits::kMaxLayerShapeItems;
}

bool RenderShapeLayer::admitsShapeItem() {
    if (mShapeItemsRead > WorkLimits::kMaxLayerShapeItems) return false;
    RenderManager* root = manager();
    if (root != nullptr && !root->admitsShapeItemRead()) return false;
    ++mShapeItemsRead;
    return true;
}

bool RenderShapeLayer::repeatsTooManyCopies() const {
    int64_t made = 0;
    if (mRootShapeGroup) mRootShapeGroup->repeatedPaths(WorkLimits::kMaxLayerRepeatCopies, made);
    return made > WorkLimits::kMaxLayerRepeatCopies;
}

RenderShapeLayer::RenderShapeLayer(const RenderShapeLayer& other) : RenderAVLayer(other) {
    mRootShapeGroup = std::make_shared<PLGroup>(*other.mRootShapeGroup);
    mRootShapeGroup->setParent(this);
    mRootShapeGroup->streamGroup()->setMatchName(kRootVectorsGroup);
    mStreamGroup->addStream(mRootShapeGroup->streamGroup());
    // The source layer's copy made a duplicate of the other layer's texture source; the copy
    // paints into a source of its own, so that duplicate would only linger in the registry.
    const std::string duplicate = sourceID();
    createTextureSource();
    RenderManager* root = manager();
    AVSource* orphan = root != nullptr && !duplicate.empty() ? root->source(duplicate) : nullptr;
    if (orphan != nullptr && orphan->noneUseThisSource()) root->removeSource(duplicate, true);
}

RenderShapeLayer::~RenderShapeLayer() {
    mCollectData.reset();
    mRootShapeGroup.reset();
}

void RenderShapeLayer::createTextureSource() {
    RenderManager* root = manager();
    if (root == nullptr || mParentComp == nullptr) return;
    const std::string id =
        root->createTextureSource(nullptr, ColorFormatRGBA, mParentComp->compWidth(false),
                                  mParentComp->compHeight(false), Unique::GenerateID());
    setSourceID(id, true);
}

void RenderShapeLayer::prepareForFrame(const TimeUnit& time) {
    mSizeExtendData.baseSize = Vec2i(width(false), height(false));
    const TimeUnit local = parentTimeToLocalTime(time);
    updateCompSpaceMVP(mMVP);

    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    std::shared_ptr<GLTexture> painted;
    // The frame's count of shape items decides whether the layer is prepared and painted at
    // all: past it the frame is refused, and the layer paints nothing. Drawn again at the same
    // time in the same frame (each peel of a depth-peeled batch) it is counted once.
    RenderManager* root = manager();
    if (root != nullptr &&
        (root->drawnFrames() != mCountedFrame || local.seconds() != mCountedTime)) {
        mCountedFrame = root->drawnFrames();
        mCountedTime = local.seconds();
        mAdmitted = root->admitShapeItems(*this, shapeItems(WorkLimits::kMaxLayerShapeItems));
    }
    const bool admitted = root == nullptr || mAdmitted;
    if (admitted) mRootShapeGroup->prepareForTime(local);
    mCollectData.reset();
    mPicture.release();
    mPictureBounded = false;
    mPictureBox = PixelBox{};
    mPaintInPlace = false;
    bool listed = false;
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    if (!admitted) {
        // Nothing painted: no picture.
    } else if (destination && settings &&
               paintsStraightOver(*destination, *settings, local, listed)) {
        // Painted in drawSelf, straight into the composition's picture: no picture of its own.
        mPaintInPlace = true;
        if (!listed) mRootShapeGroup->collectPaints(local, mCollectData);
    } else if (destination && settings) {
        if (listed) mCollectData.reset();
        painted = paintPicture(local, *destination, *settings);
    }
    mRootShapeGroup->handleChanged();

    if (AVSource* source = layerSource()) {
        source->setSize(Vec2i(width(false), height(false)));
        source->setMainTexture(painted);
    }
    RenderAVLayer::prepareForFrame(time);
}

std::shared_ptr<GLTexture> RenderShapeLayer::paintPicture(const TimeUnit& local,
                                                          GLRenderDestination& destination,
                                                          GLGlobalSettings& settings) {
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    if (!destinations) return nullptr;
    // A 3D shape layer outside depth peeling is painted against the depth its batch has drawn
    // so far (the layers before it in the batch hide what lies behind them), then writes its
    // own depth: crossing 3D layers cut through each other as solids do. The paint itself
    // writes no depth, so the brushes of one layer, which share its plane, never hide each
    // other.
    const bool depth = is3D() && compositeRenderPass() != nullptr &&
                       compositeRenderPass()->oitLastDepthTexture() == 0;
    OpenGLSuite* gl = Driver::GL();
    destination.save();
    if (depth) {
        destination.setDepthBufferEnable(true);
        gl->glDepthMask(GL_FALSE);
    }
    const bool drew = mRootShapeGroup->draw(local, mCollectData);
    if (depth) {
        gl->glDepthMask(GL_TRUE);
        if (drew) {
            destination.setTexture(mRootShapeGroup->canvas().texture());
            destinations->useCurrentDestination(false);
            gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            mRootShapeGroup->drawDepth();
            gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        destination.setDepthBufferEnable(false);
        destinations->useCurrentDestination(false);
    }
    std::shared_ptr<GLTexture> painted;
    if (drew) {
        mPicture.adopt(mRootShapeGroup->canvas());
        mPictureBounded = pictureBoundedByPaint() || (depth && pictureBoundedInBatch());
        if (!mPictureBounded) mPicture.fillUnused(settings);
        mPictureBox = mPicture.drawn();
        painted = mPicture.texture();
    }
    destination.restore();
    return painted;
}

bool RenderShapeLayer::paintsStraightOver(const GLRenderDestination& destination,
                                          GLGlobalSettings& settings, const TimeUnit& local,
                                          bool& listed) {
    // Source-over is associative: painting the shapes one over the other into the picture gives
    // what compositing their picture over it would, at full opacity, Normal everywhere, with
    // nothing that reads or cuts the picture. Over an opaque picture GL's blend of straight
    // colour is exact; over any other the paint programs lay each paint over the pixel they
    // read back. The composition's promises are taken last (they are used up). The picture
    // would have the destination's size, composited pixel for pixel.
    CompositeRenderPass* pass = compositeRenderPass();
    const bool matted = matteType() != CompositeRenderPass::kMatteNone;
    // A fading layer (a common fade in or out) paints at its opacity: without a matte, for a
    // single paint, as below.
    mPaintAlpha = getCurrentAlpha();
    const bool faded = mPaintAlpha < 1.0f;
    const bool plain =
        pass != nullptr && pictureBoundedByPaint() && !hasMask() && (!matted || !is3D()) &&
        !(matted && faded) && blendMode() == kBlendNormal && mPaintAlpha > 0.0f &&
        destination.canOverPaint() && destination.width() == containerWidth(true) &&
        destination.height() == containerHeight(true) && mRootShapeGroup->blendsNormally();
    if (!plain || !pass->backgroundPaintable(settings.framebufferFetch())) return false;
    const bool opaque = pass->backgroundOpaque();
    if (matted || faded) {
        // A matte or an opacity cut into each paint gives what cutting their picture gives only
        // for a single paint (over is not linear in the cut where paints overlap partly
        // covered).
        mRootShapeGroup->collectPaints(local, mCollectData);
        listed = true;
        if (mRootShapeGroup->paintOrder().size() > 1) return false;
    }
    pass->takeBackgroundInPlace();
    pass->takeBackgroundOpaque();
    mPaintBlend = opaque ? PLPaintBlend::kPlain : PLPaintBlend::kOver;
    return true;
}

bool RenderShapeLayer::paintStraightOver() {
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    const std::deque<PLShape*>& order = mRootShapeGroup->paintOrder();
    CompositeRenderPass* pass = compositeRenderPass();
    if (!destination || !pass) return false;
    const bool opaque = mPaintBlend == PLPaintBlend::kPlain;
    // With nothing to paint the picture stays as it is. The destination is bound all the same:
    // a track matte drawn in prepareForFrame left its own picture attached, and the
    // composition takes what is attached as its picture.
    if (order.empty()) {
        destinations->useCurrentDestination(false);
        pass->reportPaintedInPlace(opaque, PixelBox{});
        return true;
    }
    // The matte, as the compositor would have read it, read by the paints themselves.
    PLPaintMatte matte;
    RenderComp* comp = mParentComp != nullptr ? mParentComp->realRenderComp() : nullptr;
    if (matteType() != CompositeRenderPass::kMatteNone && matteLayer() != nullptr &&
        comp != nullptr) {
        setMatte(*pass, comp);
        matte.type = matteType();
        matte.bind = [pass](GLShader& program, int unit) {
            return pass->bindMatteToPaint(program, unit);
        };
    }
    // A paint whose program is missing would be lost halfway: every program is asked for first.
    if (!opaque || matte.type != 0) {
        for (PLShape* shape : order) {
            if (!shape->painter().hasProgram(mPaintBlend, matte.type)) {
                pass->releaseMatte();
                return false;
            }
        }
    }
    PLOverPaint over;
    const bool began = over.begin(*destination, static_cast<int>(order.size()), mPaintBlend,
                                  matte.type != 0 ? &matte : nullptr, mPaintAlpha);
    if (began) {
        // Beyond the box a matte was drawn in, it leaves nothing of the paints to draw.
        PixelBox box;
        const bool boxed = matte.type != 0 && pass->matteHidesBeyondBox(box);
        OpenGLSuite* gl = Driver::GL();
        if (boxed) {
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(box.x, box.y, box.width, box.height);
        }
        // Where the matte is a picture of shapes, the paints are drawn only where those shapes
        // painted: elsewhere in the box the matte leaves nothing of them either.
        RenderShapeLayer* area = boxed ? matteOfPaintedArea() : nullptr;
        if (area != nullptr) over.passOnlyWithin(*area->rootShapeGroup());
        PixelBox painted;
        for (PLShape* shape : order) {
            over.paint(*shape);
            painted = painted.united(shape->screenBox(destination->width(), destination->height()));
        }
        if (area != nullptr) over.passEverywhere();
        if (boxed) gl->glDisable(GL_SCISSOR_TEST);
        over.end();
        pass->reportPaintedInPlace(opaque, painted);
    }
    pass->releaseMatte();
    return began;
}

RenderShapeLayer* RenderShapeLayer::matteOfPaintedArea() const {
    auto* matte = dynamic_cast<RenderShapeLayer*>(matteLayer());
    if (matte == nullptr || !mattePicture()) return nullptr;
    // Read raw, the matte is the layer's own picture; rendered, it is that picture (or its
    // paints laid straight) drawn untransformed over nothing.
    const bool ownPicture = matteRendered() || matte->mPicture.texture() == mattePicture();
    return ownPicture && matte->paintsOnlyItsShapes() ? matte : nullptr;
}

bool RenderShapeLayer::paintsOnlyItsShapes() const {
    return pictureBoundedByPaint() && !hasMask() && mRootShapeGroup->paintedAreaDrawable();
}

bool RenderShapeLayer::drawSelf(const std::shared_ptr<GLTexture>& background,
                                const TimeUnit& time) {
    const bool drew = compositeSelf(background, time);
    keepOrLetGo();
    return drew;
}

void RenderShapeLayer::keepOrLetGo() {
    if (KeptGeometry::keep(mKept, keptGeometryBytes())) return;
    mRootShapeGroup->letGoOfGeometry();
    KeptGeometry::letGo(mKept);
}

int64_t RenderShapeLayer::keptGeometryBytes() const { return mRootShapeGroup->keptBytes(); }

bool RenderShapeLayer::compositeSelf(const std::shared_ptr<GLTexture>& background,
                                     const TimeUnit& time) {
    mHandedOverOpaque = false;
    if (mPaintInPlace) {
        mPaintInPlace = false;
        if (paintStraightOver()) {
            releaseMatte();
            return true;
        }
        // The depth buffer could not be used after all: the picture is painted now and
        // composited as any other.
        ZELogWarn("Shape layer %s: painted into a picture of its own, not over the composition",
                  mLayerID.c_str());
        std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
        std::shared_ptr<GLRenderDestination> destination =
            destinations ? destinations->currentDestination() : nullptr;
        std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
        AVSource* source = layerSource();
        if (destination && settings && source != nullptr) {
            source->setMainTexture(
                paintPicture(parentTimeToLocalTime(time), *destination, *settings));
        }
    }
    std::shared_ptr<GLTexture> picture = getPureSourceTexture();
    if (handOverAsBottomLayer(background)) {
        if (AVSource* source = layerSource()) source->setMainTexture(nullptr);
        mPicture.release();
        releaseMatte();
        return true;
    }
    // A bounded picture is drawn only within its box, or not at all when nothing was painted.
    const bool bounded =
        mPictureBounded || (!picture && (pictureBoundedByPaint() || pictureBoundedInBatch()));
    drawCompSpacePicture(picture, background, time, true, bounded ? &mPictureBox : nullptr);
    if (AVSource* source = layerSource()) source->setMainTexture(nullptr);
    mPicture.release();
    releaseMatte();
    return true;
}

bool RenderShapeLayer::handOverAsBottomLayer(const std::shared_ptr<GLTexture>& background) {
    // Composited over nothing at full opacity, without mask, matte or another blend, a picture
    // comes out as it is: the composition's picture becomes the layer's own, cleared beside the
    // painted box, instead of a copy drawn into a fresh texture. A track matte drawn over nothing
    // whose reader looks only within the drawn box (clearsOnlyWhereDrawn) takes the picture as
    // it is, with its box.
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    const std::shared_ptr<GLTexture>& picture = mPicture.texture();
    CompositeRenderPass* pass = compositeRenderPass();
    const bool asBoxedMatte = !background && pass != nullptr && pass->clearsOnlyWhereDrawn();
    const bool overNothing = asBoxedMatte || (background && settings &&
                                              background->id == settings->mTransparentTexture.id);
    // A 3D layer's compositor drops the transparent pixels of its picture instead of copying
    // them: the picture is not the composite.
    if (!mPictureBounded || is3D() || !picture || !settings || !destination || !overNothing ||
        !destination->wantedTexture() || destination->wantedTexture()->width != picture->width ||
        destination->wantedTexture()->height != picture->height || hasMask() ||
        matteType() != CompositeRenderPass::kMatteNone || blendMode() != kBlendNormal ||
        getCurrentAlpha() < 1.0f) {
        return false;
    }
    // An opaque fill over the whole picture (a background rectangle) makes the composition's
    // picture opaque, so that the layers above may blend over it by GL.
    mHandedOverOpaque = mRootShapeGroup->paintsOpaqueCover(picture->width, picture->height);
    const PixelBox painted =
        mPictureBox.intersected(PixelBox::Whole(picture->width, picture->height));
    if (asBoxedMatte) {
        pass->reportHandedOverWithinBox(painted);
    } else {
        // Cleared beside the painted box: the composition's picture holds the paints alone.
        mPicture.fillUnused(*settings);
        pass->logWrite(painted);
    }
    destination->setTexture(picture);
    destinations->useCurrentDestination(false);
    return true;
}

bool RenderShapeLayer::pictureBoundedByPaint() const {
    return !is3D() && !isAdjustmentLayer() && numValidEffects() == 0 && numValidLayerStyle() == 0 &&
           !mipmapEnabled();
}

bool RenderShapeLayer::pictureBoundedInBatch() const {
    // Painted against its batch's depth, the picture is composited as a 2D one is (the depth
    // was written by the paint): only the painted box is read, unless the picture goes through
    // effects, styles, adjustment or mipmaps, or is peeled (the peeling compositor reads it
    // whole).
    const CompositeRenderPass* pass = compositeRenderPass();
    return is3D() && pass != nullptr && pass->oitLastDepthTexture() == 0 && !isAdjustmentLayer() &&
           numValidEffects() == 0 && numValidLayerStyle() == 0 && !mipmapEnabled();
}

bool RenderShapeLayer::compositesInPlaceInBatch() const {
    // The compositor of a 3D shape layer tests no depth (the paint did): drawn into the batch's
    // accumulated picture within the painted box, it gives the pixels of a composite over a
    // copy of that picture. The track matte is left to the ordinary way.
    return pictureBoundedInBatch() && matteType() == CompositeRenderPass::kMatteNone;
}

bool RenderShapeLayer::compositesInPlace() const {
    // The track matte is drawn in prepareForFrame into a texture of its own, with the
    // destination saved and restored around it.
    return pictureBoundedByPaint() && compositeRenderPass() != nullptr;
}

void RenderShapeLayer::unprepare() {
    mPicture.release();
    mPictureBox = PixelBox{};
    mPictureBounded = false;
    mRootShapeGroup->unprepare();
    KeptGeometry::letGo(mKept);
    RenderAVLayer::unprepare();
}

RectT<float> RenderShapeLayer::layerRect() {
    const size_t count = std::min(mCollectData.paths.size(), mCollectData.pathTransforms.size());
    if (count == 0) return RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
        const RectT<double> box = mCollectData.paths[i]->boundingBox();
        const AffineT<double>& m = mCollectData.pathTransforms[i];
        for (int u = 0; u < 2; ++u) {
            for (int v = 0; v < 2; ++v) {
                const double cx = box.x + box.width * u;
                const double cy = box.y + box.height * v;
                const auto x = static_cast<float>(m.a * cx + m.b * cy + m.tx);
                const auto y = static_cast<float>(m.c * cx + m.d * cy + m.ty);
                minX = first ? x : std::min(minX, x);
                maxX = first ? x : std::max(maxX, x);
                minY = first ? y : std::min(minY, y);
                maxY = first ? y : std::max(maxY, y);
                first = false;
            }
        }
    }
    return RectT<float>(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace Tolvane::Core
