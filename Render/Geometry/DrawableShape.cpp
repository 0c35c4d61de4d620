/*
 * Holds the state of a shape drawing and turns it into fill and stroke draws. Setters store a
 * value and mark the geometry stale only when it differs; transforms mark it stale only through
 * the scale they imply. prepareForFrame then refreshes the caches and painters once for however
 * many setters ran, and drawSelf draws with whatever painters that step left, so it has to come
 * after it. Shape and brushes are held as plain pointers and not deleted here, while transforms
 * are copied.
 */
#include "Render/Geometry/DrawableShape.h"

#include <cmath>

#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Geometry/ShapePainter.h"

namespace Tolvane::Core {

DrawableShape::DrawableShape(ShapeDrawingOwner* owner, bool ownWidth)
    : RenderPass(owner, "", ownWidth ? 1 : 0, 0),
      mOwner(owner),
      mFillCache(std::make_unique<ShapeFillCache>(this)),
      mStrokeCache(std::make_unique<ShapeStrokeCache>(this)) {}

// Painters go before the caches, and all four go while the vertex buffer and the other members are
// still alive.
DrawableShape::~DrawableShape() {
    mFillPainter.reset();
    mStrokePainter.reset();
    mFillCache.reset();
    mStrokeCache.reset();
}

std::unique_ptr<DrawableShape> DrawableShape::create(ShapeDrawingOwner* owner, bool ownWidth) {
    return std::make_unique<DrawableShape>(owner, ownWidth);
}

// Only the pointer is compared, so a shape edited in place goes unnoticed here: its editor has to
// call markShapeDirty. The same holds for the two brushes below.
void DrawableShape::setContentShape(Shape* shape) {
    if (shape == mContentShape) return;
    mContentShape = shape;
    mShapeDirty = true;
}

void DrawableShape::setFillBrush(Brush* brush) {
    if (brush == mFillBrush) return;
    mFillBrush = brush;
    mShapeDirty = true;
}

void DrawableShape::setStrokeBrush(Brush* brush) {
    if (brush == mStrokeBrush) return;
    mStrokeBrush = brush;
    mShapeDirty = true;
}

void DrawableShape::setAntiAlias(bool antiAlias) {
    if (antiAlias == mAntiAlias) return;
    mAntiAlias = antiAlias;
    mShapeDirty = true;
}

void DrawableShape::setMiterLimit(float limit) {
    if (limit == mMiterLimit) return;
    mMiterLimit = limit;
    mShapeDirty = true;
}

void DrawableShape::setStrokeWidth(float width) {
    if (width == mStrokeWidth) return;
    mStrokeWidth = width;
    mShapeDirty = true;
}

void DrawableShape::setLineCap(DrawableShapeCapStyle cap) {
    if (cap == mLineCap) return;
    mLineCap = cap;
    mShapeDirty = true;
}

void DrawableShape::setLineJoin(DrawableShapeJoinStyle join) {
    if (join == mLineJoin) return;
    mLineJoin = join;
    mShapeDirty = true;
}

// The comparison is with the last accepted scale, not the last one offered, so a slow drift still
// triggers a rebuild once its steps add up past the tolerance.
void DrawableShape::setInverseScale(float inverseScale) {
    if (std::fabs(inverseScale - mInverseScale) <= 1e-6f) return;
    mInverseScale = inverseScale;
    mShapeDirty = true;
}

// Takes the mean length of the x and y rows of the combined 2D part, so a pure rotation leaves the
// scale alone. Scales of 2 in x and 4 in y give sum 6, s = 3 and an inverse scale of 1/3. The
// projection has no part in it.
void DrawableShape::updateInverseScale() {
    Mat4T<float> m = mLocalTransform;
    if (mThirdTransform) Mat4T<float>::mult(*mThirdTransform, mLocalTransform, m);
    const float* e = m.elements;
    const float sum = std::sqrt(e[0] * e[0] + e[4] * e[4]) + std::sqrt(e[1] * e[1] + e[5] * e[5]);
    // Rounding to four decimals keeps float noise in a turning matrix from counting as a new
    // scale; a mean scale under 0.00005 becomes 0 and is refused below.
    const float s = std::round(sum / 2.0f * 10000.0f) / 10000.0f;
    // A transform that collapses the shape (or is not finite) keeps the last scale.
    if (!(s > 0.0f) || !std::isfinite(s)) return;
    setInverseScale(1.0f / s);
}

void DrawableShape::setLocalTransform(const AffineT<float>& affine) {
    mLocalTransform.setIdentity();
    // The x row (a, b, tx) goes to elements 0, 4 and 12 and the y row (c, d, ty) to 1, 5 and 13,
    // so b does not sit next to a in memory.
    float* e = mLocalTransform.elements;
    e[0] = affine.a;
    e[4] = affine.b;
    e[12] = affine.tx;
    e[1] = affine.c;
    e[5] = affine.d;
    e[13] = affine.ty;
    updateInverseScale();
}

void DrawableShape::setThirdTransform(const Mat4T<float>& matrix) {
    if (!mThirdTransform) mThirdTransform = std::make_unique<Mat4T<float>>();
    *mThirdTransform = matrix;
    updateInverseScale();
}

// Leaves the geometry alone: the matrix is read when getMVPTransform builds the product, and the
// inverse scale does not depend on it.
void DrawableShape::setProjection(const Mat4T<float>& matrix) {
    if (!mProjection) mProjection = std::make_unique<Mat4T<float>>();
    *mProjection = matrix;
}

const Mat4T<float>& DrawableShape::getProjection() {
    if (!mProjection) {
        const float w = static_cast<float>(width(false));
        const float h = static_cast<float>(height(false));
        // Orthographic over x -w/2..w/2, y -h/2..h/2, depth -1..100, moved so that shape
        // coordinates 0..w, 0..h fill clip space.
        Mat4T<float> ortho;
        float* o = ortho.elements;
        // With a width of 200 the factor is 0.01, and after the shift by -100 x = 0 lands on -1
        // and x = 200 on 1. A zero size gives a factor of 0 instead of a division by zero.
        o[0] = w != 0.0f ? 2.0f / w : 0.0f;
        o[5] = h != 0.0f ? 2.0f / h : 0.0f;
        // These two terms send z = 1 to -1 and z = -100 to 1, so a flat shape at z = 0 lies at
        // about -0.98, just inside the near plane.
        o[10] = -2.0f / 101.0f;
        o[14] = -99.0f / 101.0f;
        ortho.translate(-w / 2.0f, -h / 2.0f, 0.0f);
        mProjection = std::make_unique<Mat4T<float>>(ortho);
    }
    return *mProjection;
}

// A point meets the local transform first, then the third one if set, then the projection. The
// product is built in place, so mult must accept its left operand as its output.
Mat4T<float> DrawableShape::getMVPTransform() {
    Mat4T<float> mvp = getProjection();
    if (mThirdTransform) Mat4T<float>::mult(mvp, *mThirdTransform, mvp);
    Mat4T<float>::mult(mvp, mLocalTransform, mvp);
    return mvp;
}

// The stroke's bounds win when both brushes are set. They come from the caches, which
// prepareForFrame fills, so they follow a setter only after the next prepare.
RectT<float> DrawableShape::getBoundingBox() {
    if (mStrokeBrush) return mStrokeCache->getCachedBounds();
    if (mFillBrush) return mFillCache->getCachedBounds();
    return RectT<float>();
}

void DrawableShape::setParent(RenderPassOwner* parent) { mParent = parent; }

void DrawableShape::prepareForFrame(const TimeUnit& time) {
    RenderPass::prepareForFrame(time);
    getProjection();
    if (!mShapeDirty) return;
    // A painter keeps the brush it was made with: a replaced brush gets a new painter.
    if (mFillPainter && mFillPainter->brush() != mFillBrush) mFillPainter.reset();
    // Clearing a brush drops its painter here too, since null differs from the brush it was made
    // with; drawSelf can therefore test the painters alone.
    if (mStrokePainter && mStrokePainter->brush() != mStrokeBrush) mStrokePainter.reset();
    if (mFillBrush) {
        mFillCache->cacheShape(true);
        if (mFillPainter) {
            mFillPainter->updateData(true);
        } else {
            mFillPainter = std::make_unique<ShapePainter>(mFillBrush, this, true);
        }
    }
    if (mStrokeBrush) {
        mStrokeCache->cacheShape(true);
        if (mStrokePainter) {
            mStrokePainter->updateData(false);
        } else {
            mStrokePainter = std::make_unique<ShapePainter>(mStrokeBrush, this, false);
        }
    }
    mShapeDirty = false;
}

// The fill is drawn first so that the stroke lies over it. Without a content shape it returns
// before the destination is touched. With a stroke painter the result is the stroke's alone; the
// fill's counts only when there is none.
bool DrawableShape::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!mContentShape) return false;
    if (mOwner) {
        if (auto manager = mOwner->frameBufferManager()) manager->useCurrentDestination(true);
    }
    bool fillResult = false;
    bool strokeResult = false;
    if (mFillPainter) fillResult = mFillPainter->draw(input, time);
    if (mStrokePainter) strokeResult = mStrokePainter->draw(input, time);
    if (mStrokePainter) return strokeResult;
    return fillResult;
}

}  // namespace Tolvane::Core
