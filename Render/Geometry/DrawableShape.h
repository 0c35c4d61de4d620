// The stencil vector canvas pass: draws one borrowed Shape with a borrowed fill Brush and/or
// stroke Brush into the current render destination (which must carry a stencil attachment).
// Fills go through the stencil buffer, even-odd by inverting stencil bits, with an optional
// anti-aliasing fringe and an optional inverted fill (everything outside the shape).
//
// Geometry (flattening, joins, vertices) is rebuilt only when a setter changed something or the
// scale of the transforms moved by more than 1e-6; a frame otherwise re-submits uniforms and
// draws. The mask renderer and the shape groups are the users; the mask group sets projection
// and transforms. The drawing binds (and clears) the current destination of its owner's tree
// before it draws; without an owner it draws into whatever destination is bound.
#pragma once

#include <memory>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/GPU/RenderPass.h"
#include "Render/Geometry/ShapeFillCache.h"
#include "Render/Geometry/ShapeStrokeCache.h"
#include "Render/Geometry/ShapeVertexBuffer.h"

namespace Tolvane::Core {

class Brush;
class Shape;
class ShapeDrawingOwner;
class ShapePainter;

enum DrawableShapeJoinStyle : int32_t {
    kDrawableShapeJoinRound = 0,
    kDrawableShapeJoinBevel = 1,
    kDrawableShapeJoinMiter = 2,
};

// How overlapping paths of one shape fill: even-odd (the default, by inverting stencil bits) or
// non-zero (by counting windings: a path tagged as a hole cancels a solid one).
enum DrawableShapeFillRule : int32_t {
    kDrawableShapeFillEvenOdd = 0,
    kDrawableShapeFillNonZero = 1,
};

enum DrawableShapeCapStyle : int32_t {
    kDrawableShapeCapRound = 0,
    kDrawableShapeCapSquare = 1,
    kDrawableShapeCapButt = 2,
};

class DrawableShape : public RenderPass {
public:
    // owner: the layer the drawing draws for, also the parent of its passes. ownWidth true gives
    // an own width of 1 (every caller passes false: the layer's size).
    DrawableShape(ShapeDrawingOwner* owner, bool ownWidth);
    ~DrawableShape() override;

    static std::unique_ptr<DrawableShape> create(ShapeDrawingOwner* owner, bool ownWidth);

    void setContentShape(Shape* shape);
    void setFillBrush(Brush* brush);
    void setStrokeBrush(Brush* brush);
    void setAntiAlias(bool antiAlias);
    void setMiterLimit(float limit);
    void setStrokeWidth(float width);
    void setLineCap(DrawableShapeCapStyle cap);
    void setLineJoin(DrawableShapeJoinStyle join);
    void setInverseScale(float inverseScale);
    void markShapeDirty() { mShapeDirty = true; }
    // Only the drawing changes: no geometry rebuild.
    void setShapeInverse(bool inverse) { mShapeInverse = inverse; }
    // Only the stencil pass changes: no geometry rebuild.
    void setFillRule(DrawableShapeFillRule rule) { mFillRule = rule; }
    DrawableShapeFillRule fillRule() const { return mFillRule; }

    void setLocalTransform(const AffineT<float>& affine);
    void setThirdTransform(const Mat4T<float>& matrix);
    void setProjection(const Mat4T<float>& matrix);
    // The projection; the default orthographic one of the unscaled size when none was set.
    const Mat4T<float>& getProjection();
    Mat4T<float> getMVPTransform();
    RectT<float> getBoundingBox();

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void setParent(RenderPassOwner* parent) override;
    void setOwner(ShapeDrawingOwner* owner) { mOwner = owner; }
    ShapeDrawingOwner* owner() const { return mOwner; }

    Shape* contentShape() const { return mContentShape; }
    Brush* fillBrush() const { return mFillBrush; }
    Brush* strokeBrush() const { return mStrokeBrush; }
    bool isShapeInverse() const { return mShapeInverse; }
    bool antiAlias() const { return mAntiAlias; }
    float inverseScale() const { return mInverseScale; }
    float strokeWidth() const { return mStrokeWidth; }
    float miterLimit() const { return mMiterLimit; }
    int lineJoin() const { return mLineJoin; }
    int lineCap() const { return mLineCap; }
    bool isShapeDirty() const { return mShapeDirty; }
    ShapeVertexBuffer& vertexBuffer() { return mVertexBuffer; }
    ShapeFillCache& fillCache() { return *mFillCache; }
    ShapeStrokeCache& strokeCache() { return *mStrokeCache; }
    ShapePainter* fillPainter() const { return mFillPainter.get(); }
    ShapePainter* strokePainter() const { return mStrokePainter.get(); }

private:
    void updateInverseScale();

    ShapeDrawingOwner* mOwner;
    Shape* mContentShape = nullptr;
    Brush* mStrokeBrush = nullptr;
    Brush* mFillBrush = nullptr;
    bool mShapeInverse = false;
    bool mAntiAlias = false;
    float mInverseScale = 1.0f;
    float mStrokeWidth = 3.0f;
    float mMiterLimit = 10.0f;
    std::unique_ptr<Mat4T<float>> mThirdTransform;
    std::unique_ptr<Mat4T<float>> mProjection;
    Mat4T<float> mLocalTransform;
    DrawableShapeJoinStyle mLineJoin = kDrawableShapeJoinMiter;
    DrawableShapeCapStyle mLineCap = kDrawableShapeCapButt;
    bool mShapeDirty = true;
    DrawableShapeFillRule mFillRule = kDrawableShapeFillEvenOdd;
    // Declared before the caches and painters, which use it while they are destroyed.
    ShapeVertexBuffer mVertexBuffer;
    std::unique_ptr<ShapeFillCache> mFillCache;
    std::unique_ptr<ShapeStrokeCache> mStrokeCache;
    std::unique_ptr<ShapePainter> mFillPainter;
    std::unique_ptr<ShapePainter> mStrokePainter;
};

}  // namespace Tolvane::Core
