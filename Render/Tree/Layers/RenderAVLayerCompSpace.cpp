// Drawing of layers whose picture is already in composition space (shape and text layers).
#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/PointBox.h"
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

namespace {

// Beyond this many layer pixels from the origin a rectangle is not laid out in float.
constexpr double kMaxPlaneReach = 16777216.0;

// The part of a layer's plane (z = 0 in the layer's own pixels) that the view holds, as a
// rectangle of layer pixels (left, top, right, bottom): the eight corners of the view volume
// (-1..1 on every axis of clip space) taken back into the layer's space, and the points where
// the volume's twelve edges cross the plane. world takes the layer's pixels to the composition,
// viewProjection the composition to clip space. False when the plane misses the view or the
// layer is flattened to a line.
bool planeInView(const Mat4T<float>& world, const Mat4T<float>& viewProjection, double rect[4]) {
    Mat4T<double> w, vp;
    for (int i = 0; i < 16; ++i) {
        w.elements[i] = world.elements[i];
        vp.elements[i] = viewProjection.elements[i];
    }
    // Only the plane matters: the layer's depth axis becomes the plane's normal, so that the map
    // can be undone whatever the layer's z scale.
    const Vec3T<double> x(w.at(0, 0), w.at(1, 0), w.at(2, 0));
    const Vec3T<double> y(w.at(0, 1), w.at(1, 1), w.at(2, 1));
    const Vec3T<double> normal = x.cross(y);
    const double length = normal.length();
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    w.at(0, 2) = normal.x / length;
    w.at(1, 2) = normal.y / length;
    w.at(2, 2) = normal.z / length;
    w.at(3, 2) = 0.0;
    Mat4T<double> back;
    if (!(vp * w).getInverse(back)) return false;
    Vec3T<double> corners[8];
    for (int i = 0; i < 8; ++i) {
        const Vec4T<double> q =
            back * Vec4T<double>((i & 1) != 0 ? 1.0 : -1.0, (i & 2) != 0 ? 1.0 : -1.0,
                                 (i & 4) != 0 ? 1.0 : -1.0, 1.0);
        if (!(std::fabs(q.w) > 1e-12)) return false;
        corners[i] = Vec3T<double>(q.x / q.w, q.y / q.w, q.z / q.w);
    }
    PointBox box;
    for (int i = 0; i < 8; ++i) {
        const Vec3T<double>& a = corners[i];
        if (a.z == 0.0) box.add(a.x, a.y);
        for (int bit : {1, 2, 4}) {
            if ((i & bit) != 0) continue;
            const Vec3T<double>& b = corners[i | bit];
            if ((a.z < 0.0 && b.z > 0.0) || (a.z > 0.0 && b.z < 0.0)) {
                const double t = a.z / (a.z - b.z);
                box.add(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            }
        }
    }
    if (!box.any) return false;
    rect[0] = box.minX;
    rect[1] = box.minY;
    rect[2] = box.maxX;
    rect[3] = box.maxY;
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(rect[i]) < kMaxPlaneReach)) return false;
    }
    return true;
}

}  // namespace

bool RenderAVLayer::placeOnOwnPlane(CompositeRenderPass& pass, RenderComp* comp) {
    RenderCameraLayer* camera = comp->cameraLayer();
    if (camera == nullptr || !is3D()) return false;
    Mat4T<float> view;
    if (!static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal().getInverse(view))
        return false;
    const Mat4T<float> world = getCurrentWorldAETransformWithLocal();
    const Mat4T<float>& projection = camera->getProjectionMatrix();
    double rect[4];
    if (!planeInView(world, projection * view, rect)) return false;
    // A rectangle of whole layer pixels, grown against rounding: what lies beyond the view is
    // clipped away.
    const double margin = 1.0 + 0.01 * std::max(rect[2] - rect[0], rect[3] - rect[1]);
    const double left = std::floor(rect[0] - margin);
    const double top = std::floor(rect[1] - margin);
    const double width = std::ceil(rect[2] + margin) - left;
    const double height = std::ceil(rect[3] + margin) - top;
    if (!(width < kMaxPlaneReach) || !(height < kMaxPlaneReach)) return false;
    Mat4T<float> transform = world;
    transform.translate(static_cast<float>(left), static_cast<float>(top), 0.0f);
    pass.setTransform(transform);
    pass.setCamera(view);
    pass.setProjection(projection);
    pass.setSourceSize(static_cast<int>(width), static_cast<int>(height));
    pass.setUseScreenTexture(true);
    return true;
}

void RenderAVLayer::setCompSpaceMaskMatrices(RenderComp* comp) {
    MaskGroup& masks = *maskGroup();
    RenderCameraLayer* camera = is3D() ? comp->cameraLayer() : nullptr;
    if (camera != nullptr) {
        const Mat4T<float> view =
            static_cast<RenderLayer*>(camera)->getCurrentWorldAETransformWithLocal().inverted();
        masks.setProjection(camera->getProjectionMatrix());
        masks.setTransform(view * getCurrentWorldAETransformWithLocal());
    } else if (masks.isCompatible()) {
        masks.setProjection(comp->drawingProjection());
        masks.setTransform(getCurrentWorldAETransformWithLocal());
    } else {
        // The masked picture is the composition-sized one the layer was painted into, and the
        // outlines are in the layer's own coordinates: the layer's transform places them on it,
        // as it placed the content. A composition drawing a window of itself painted that part.
        masks.setContentSize(mParentComp->width(false), mParentComp->height(false));
        masks.useContentProjection();
        masks.setTransform(getCurrentWorldAETransformWithLocal());
        if (comp->windowed())
            masks.setContentView(comp->viewRect(),
                                 Vec2i(comp->compWidth(true), comp->compHeight(true)));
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
        mvp = comp->drawingProjection() * getCurrentWorldAETransformWithLocal();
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
        masks.drawnSize() == Vec2i(picture->width, picture->height);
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
    // The picture is already in composition space: composite it untransformed, over the part of
    // the composition the picture holds.
    const RectT<float> view = comp->viewRect();
    Mat4T<float> onView;
    onView.translate(view.x, view.y, 0.0f);
    pass.setAlpha(getCurrentAlpha());
    pass.setTransform(onView);
    pass.setCamera(Mat4T<float>());
    pass.setProjection(comp->drawingProjection());
    pass.setSourceTexture(src);
    const bool asPicture = !adjustment || adjustmentAsPicture;
    if (asPicture) pass.setSourceSize(view.width, view.height);
    // A depth peel keeps, at each pixel, the fragment of the right depth: drawn untransformed,
    // every fragment of the picture would lie at one depth, so that of two crossing layers only
    // one could be peeled. The picture goes on the layer's own plane instead, read at each
    // fragment's place on the screen (where it was drawn through the camera).
    const bool screenSampled = pass.useScreenTexture();
    const bool onPlane =
        !adjustment && pass.oitLastDepthTexture() != 0 && placeOnOwnPlane(pass, comp);
    // A 3D layer's picture was drawn through the camera against the batch's depth and wrote its
    // own: the untransformed quad leaves the depth alone, whether or not the layer collapses
    // transformations.
    if (is3D()) pass.setDepthDrawnWithSource();
    setMatte(pass, comp);
    if (pictureBox != nullptr) pass.setContentBox(*pictureBox);
    pass.draw(background, local);
    if (onPlane) pass.setUseScreenTexture(screenSampled);
    if (styled) endOfDrawStyle(background, local);
}

}  // namespace Tolvane::Core
