// Layer transforms: the layer's own matrix (TransformManager), its world matrix through parent
// links and collapsed owners, the centred 3D matrix for 3D effects, and point conversions
// between layer and composition space.
//
// Parent-variant rule: a 3D parent of a 2D layer contributes its 2D matrix; otherwise the
// parent's full matrix. Parents are always taken without their anchor offset.
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

namespace Tolvane::Core {

namespace {}  // namespace

// --- Shortcuts to the transform manager ---

void RenderLayer::setAnchor(const Vec3T<float>& anchor) { mTransformManager->setAnchor(anchor); }

void RenderLayer::setPosition(const Vec3T<float>& position) {
    mTransformManager->setPosition(position);
}

void RenderLayer::setRotation(const Vec3T<float>& degrees) {
    mTransformManager->setRotation(degrees);
}

void RenderLayer::setScale(const Vec3T<float>& factors) {
    // Factors are plain ratios here, while the manager keeps percent: 1.5 goes in as 150, and
    // scale() divides by 100 on the way out.
    mTransformManager->setScale(factors * 100.0f);
}

void RenderLayer::setAlpha(float alpha) { mTransformManager->setOpacity(alpha * 100.0f); }

void RenderLayer::setTransform(const Vec3T<float>& anchor, const Vec3T<float>& position,
                               const Vec3T<float>& degrees, const Vec3T<float>& factors) {
    setAnchor(anchor);
    setPosition(position);
    setRotation(degrees);
    setScale(factors);
}

Vec3T<float> RenderLayer::anchor() const { return mTransformManager->currentAnchor(); }

Vec3T<float> RenderLayer::position() const { return mTransformManager->currentPosition(); }

Vec3T<float> RenderLayer::rotation() const { return mTransformManager->rotation(); }

Vec3T<float> RenderLayer::scale() const { return mTransformManager->currentScale() / 100.0f; }

float RenderLayer::alpha() const { return mTransformManager->currentOpacity() / 100.0f; }

// Multiplies the layer's own opacity by that of each collapsed owner, from the inside out: an
// alpha of 0.5 under an owner at 0.8 gives 0.4. Parent links carry no opacity and are not
// followed.
float RenderLayer::getCurrentAlpha() const {
    float result = alpha();
    LayerLinkWalk walk;
    walk.enter(this);
    const RenderLayer* layer = this;
    while (const RenderLayer* owner = layer->collapseCompLayer()) {
        // A repeated or refused owner ends the walk, which could otherwise circle for ever. The
        // product gathered so far is still returned.
        if (walk.passed(owner) || !walk.enter(owner)) {
            if (!mLinkProblemReported) {
                mLinkProblemReported = true;
                ZELogWarn("Layer %s: its composition is shown inside itself; owner opacity ignored",
                          mLayerID.c_str());
            }
            break;
        }
        result *= owner->alpha();
        layer = owner;
    }
    return result;
}

void RenderLayer::setLayerLocalAETransform(const Mat4T<float>& matrix) {
    // getCurrentWorldAETransformWithLocal() multiplies this matrix in; the other world matrices
    // here do not.
    mLayerLocalTransform = matrix;
    markCompDirty();
}

// --- Own matrices ---

Mat4T<float> RenderLayer::getAETransform(bool anchored) const {
    return anchored ? mTransformManager->aeTransformWithAnchorOffset(false)
                    : mTransformManager->aeTransform(false);
}

Mat4T<float> RenderLayer::getAETransform2d(bool anchored) const {
    return anchored ? mTransformManager->aeTransformWithAnchorOffset(true)
                    : mTransformManager->aeTransform(true);
}

Mat4T<float> RenderLayer::getAETransform(const TimeUnit& parentTime, bool anchored) const {
    // The caller gives the composition's clock, but the streams are evaluated on the layer's own,
    // so a shifted or stretched layer needs this conversion first.
    const TimeUnit local = parentTimeToLocalTime(parentTime);
    return anchored ? mTransformManager->aeTransformWithAnchorOffset(local, false)
                    : mTransformManager->aeTransform(local, false);
}

Mat4T<float> RenderLayer::getAETransform2d(const TimeUnit& parentTime, bool anchored) const {
    const TimeUnit local = parentTimeToLocalTime(parentTime);
    return anchored ? mTransformManager->aeTransformWithAnchorOffset(local, true)
                    : mTransformManager->aeTransform(local, true);
}

// --- World matrices ---

Mat4T<float> RenderLayer::worldNoCollapse(const TimeUnit& parentTime, bool anchored, bool force2D,
                                          LayerLinkWalk& walk) const {
    walk.enter(this);
    const Mat4T<float> own =
        force2D ? getAETransform2d(parentTime, anchored) : getAETransform(parentTime, anchored);
    const RenderLayer* parent = walkParent(walk, false);
    if (parent == nullptr) return own;
    // Once chosen, 2D is passed on upwards. For a 2D layer with a 3D parent and a 3D grandparent,
    // parent2D turns true at the first step and arrives as force2D at the next, so both contribute
    // their 2D matrices. A 3D layer with a 3D parent gets the full one.
    const bool parent2D = force2D || (parent->is3D() && !is3D());
    // The parent stands on the left, so a point goes through this layer's matrix first and the
    // parent's second. Swapping the factors would place the layer wrongly.
    return parent->worldNoCollapse(parentTime, false, parent2D, walk) * own;
}

// Counterpart of worldNoCollapse() for the present moment. No time is handed up the chain; each
// layer answers from its manager's current values, and walkParent() gets true so that the walk can
// also cross into a collapsed owner.
Mat4T<float> RenderLayer::currentWorld(bool anchored, bool force2D, LayerLinkWalk& walk) const {
    walk.enter(this);
    const Mat4T<float> own = force2D ? getAETransform2d(anchored) : getAETransform(anchored);
    const RenderLayer* parent = walkParent(walk, true);
    if (parent == nullptr) return own;
    const bool parent2D = force2D || (parent->is3D() && !is3D());
    return parent->currentWorld(false, parent2D, walk) * own;
}

Mat4T<float> RenderLayer::getWorldAETransformNoCollapse(const TimeUnit& parentTime,
                                                        bool anchored) const {
    LayerLinkWalk walk;
    return worldNoCollapse(parentTime, anchored, false, walk);
}

Mat4T<float> RenderLayer::getWorldAETransformNoCollapse2d(const TimeUnit& parentTime,
                                                          bool anchored) const {
    LayerLinkWalk walk;
    return worldNoCollapse(parentTime, anchored, true, walk);
}

Mat4T<float> RenderLayer::getCurrentWorldAETransform(bool anchored) const {
    LayerLinkWalk walk;
    return currentWorld(anchored, false, walk);
}

Mat4T<float> RenderLayer::getCurrentWorldAETransform2d(bool anchored) const {
    LayerLinkWalk walk;
    return currentWorld(anchored, true, walk);
}

Mat4T<float> RenderLayer::getCurrentWorldAETransformWithLocal() const {
    Mat4T<float> m = getCurrentWorldAETransform(true);
    m.translate(mExtendShift.x, mExtendShift.y, 0.0f);
    // The local matrix stands rightmost, so it acts on a point before the extend shift and the
    // world matrix do.
    return m * mLayerLocalTransform;
}

// Takes the layer's own matrix from the caller, puts the current world matrix of its parent on the
// left, and then moves the result into centred 3D space.
Mat4T<float> RenderLayer::centredWorldTransform(const Mat4T<float>& own) const {
    Mat4T<float> m = own;
    LayerLinkWalk walk;
    walk.enter(this);
    if (const RenderLayer* parent = walkParent(walk, true)) {
        const bool parent2D = parent->is3D() && !is3D();
        m = parent->currentWorld(false, parent2D, walk) * m;
    }
    const float w =
        mParentComp != nullptr ? static_cast<float>(mParentComp->compWidth(false)) : 0.0f;
    const float h =
        mParentComp != nullptr ? static_cast<float>(mParentComp->compHeight(false)) : 0.0f;
    m = TransformManager::ConvertCoordinateFrom2DTo3D(m, w, h);
    m.elements[4] = -m.elements[4];
    m.elements[5] = -m.elements[5];
    m.elements[6] = -m.elements[6];
    // The shift has to come before the y flip: after a scale by -1 the same -h/2 would move the
    // picture the other way.
    m.translate(-w / 2.0f, -h / 2.0f, 0.0f);
    m.scale(1.0f, -1.0f, 1.0f);
    return m;
}

// The time argument is ignored. The manager's current values are used, so they must already stand
// at the wanted time.
Mat4T<float> RenderLayer::getWorldTransform3d(const TimeUnit&) {
    return centredWorldTransform(mTransformManager->aeTransformWithAnchorOffset(false));
}

// --- Point conversions ---

Vec3T<float> RenderLayer::localPointToCompPoint(const Vec3T<float>& point,
                                                CoordinateSystemMode mode,
                                                const TimeUnit& parentTime) const {
    if (mParentComp == nullptr) return point;
    const float w = static_cast<float>(mParentComp->compWidth(false));
    const float h = static_cast<float>(mParentComp->compHeight(false));
    const Mat4T<float> world = getWorldAETransformNoCollapse(parentTime, true);
    switch (mode) {
        case kCoordinateTopLeft:
            return world.mult(point);
        case kCoordinateCentred: {
            const Vec3T<float> q = world.mult(point);
            // Moves the origin to the composition's centre and turns y and z round. In a 1920 x
            // 1080 composition (0, 0, 10) becomes (-960, 540, -10), and (960, 540, 0) becomes the
            // origin.
            return Vec3T<float>(q.x - w / 2.0f, h / 2.0f - q.y, -q.z);
        }
        default:
            return point;
    }
}

Vec3T<float> RenderLayer::compPointToLocalPoint(const Vec3T<float>& point,
                                                CoordinateSystemMode mode,
                                                const TimeUnit& parentTime) const {
    if (mParentComp == nullptr) return point;
    const float w = static_cast<float>(mParentComp->compWidth(false));
    const float h = static_cast<float>(mParentComp->compHeight(false));
    const Mat4T<float> inverse = getWorldAETransformNoCollapse(parentTime, true).inverted();
    switch (mode) {
        case kCoordinateTopLeft:
            return inverse.mult(point);
        case kCoordinateCentred: {
            // Undoes the centring before the inverse is applied: at 1920 x 1080, (-960, 540, -10)
            // goes back to (0, 0, 10).
            const Vec3T<float> c(point.x + w / 2.0f, h / 2.0f - point.y, -point.z);
            const Vec3T<float> q = inverse.mult(c);
            return Vec3T<float>(q.x - w / 2.0f, h / 2.0f - q.y, -q.z);
        }
        default:
            return point;
    }
}

namespace {

// projection x view x world for a 3D layer, the composition's orthographic projection x world
// for a 2D one.
Mat4T<float> pointProjection(const RenderLayer& layer, RenderComp& comp,
                             const TimeUnit& parentTime) {
    const Mat4T<float> world = layer.getWorldAETransformNoCollapse(parentTime, true);
    if (!layer.is3D()) return comp.compOrthoProjectionMatrix() * world;
    RenderCameraLayer* camera = comp.cameraLayer();
    // A 3D layer in a composition without a camera is projected like a 2D one.
    if (camera == nullptr) return comp.compOrthoProjectionMatrix() * world;
    // The camera's world matrix leads from camera space to composition space; the view needs the
    // opposite direction, hence the inverse. It is taken at the same parentTime as the layer's
    // world matrix, so both belong to one moment.
    const Mat4T<float> view = camera->getWorldAETransformNoCollapse(parentTime, true).inverted();
    return camera->getProjectionMatrix() * view * world;
}

}  // namespace

Vec3T<float> RenderLayer::localPointToCompPoint(const Vec3T<float>& point,
                                                const TimeUnit& parentTime) const {
    if (mParentComp == nullptr) return point;
    const float w = static_cast<float>(mParentComp->compWidth(false));
    const float h = static_cast<float>(mParentComp->compHeight(false));
    const Vec3T<float> q = pointProjection(*this, *mParentComp, parentTime).multAndProject(point);
    // Maps the projected range -1 to 1 onto pixels: with a width of 1920, an x of -1 gives 0, 0
    // gives 960 and 1 gives 1920. The z stays the projected depth.
    return Vec3T<float>((q.x + 1.0f) * w / 2.0f, (q.y + 1.0f) * h / 2.0f, q.z);
}

Vec3T<float> RenderLayer::compPointToLocalPoint(const Vec3T<float>& point,
                                                const TimeUnit& parentTime) const {
    if (mParentComp == nullptr) return point;
    const float w = static_cast<float>(mParentComp->compWidth(false));
    const float h = static_cast<float>(mParentComp->compHeight(false));
    // Reverses the pixel mapping: x = 480 at a width of 1920 gives -0.5. The z has to be a
    // projected depth, as localPointToCompPoint() returns it, for the point to come back to its
    // place. Width and height are divisors and must not be 0.
    const Vec3T<float> n(2.0f * point.x / w - 1.0f, 2.0f * point.y / h - 1.0f, point.z);
    return pointProjection(*this, *mParentComp, parentTime).inverted().multAndProject(n);
}

}  // namespace Tolvane::Core
