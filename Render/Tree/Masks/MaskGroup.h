// The masks of one AV layer: an ordered list of MaskPath objects, combined once per frame into
// one coverage mesh (MaskMeshConstructor) through which the MaskPainter paints the layer's
// source; or, where combining them by clipping costs too much, their coverage worked out one by one
// on the CPU and combined there (the mesher's coverage route, MaskCoverage). The masks'
// parameters are published as the indexed stream group "ADBE Mask Parade" ("Masks"), one
// "ADBE Mask Atom" group per mask.
//
// Compatible mode (ZE1 layers whose mask is vector shape data) forwards every operation to an
// owned MaskRender instead; the mask list, mesh and painter then stay idle.
//
// Per frame (drawing thread): setContentSize, contentSize(true) for the target size, draw. The
// mesh is rebuilt only when a mask, the list, a matrix, the content size or the inverse flag
// changed; draw acknowledges every change afterwards.
#pragma once

#include <memory>
#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/IndexedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class MaskMeshConstructor;
class MaskPainter;
class MaskPath;
class MaskRender;
class RenderAVLayer;
class Shape;

class MaskGroup : public IndexedStreamCollector {
public:
    explicit MaskGroup(RenderAVLayer* layer);
    MaskGroup(const MaskGroup& other);
    ~MaskGroup() override;

    void handleChanged() override;

    void setParent(RenderAVLayer* layer);
    RenderAVLayer* parent() const { return mParent; }

    void addMask(const std::shared_ptr<MaskPath>& mask);
    void removeMask(const std::shared_ptr<MaskPath>& mask);
    void clearMask();
    const std::vector<std::shared_ptr<MaskPath>>& masks() const { return mMasks; }
    // More masks than WorkLimits::kMaxLayerMasks allows: the tree is refused where it is built,
    // and readers add no further masks to the group.
    bool carriesTooManyMasks() const;

    // A new size sets the projection that maps layer pixels onto the destination.
    void setContentSize(int width, int height);
    // Back to that projection (after setProjection gave another): the transform then maps the
    // outlines into the content's pixels.
    void useContentProjection();
    Vec2i contentSize(bool scaled) const;
    void setProjection(const Mat4T<float>& matrix);
    void setTransform(const Mat4T<float>& matrix);
    void setLocalTransform(const Mat4T<float>& matrix);
    const Mat4T<float>& finalMatrix() const { return mFinalMatrix; }
    const Mat4T<float>& projection() const { return mProjection; }

    void setEnable(bool enable);
    bool isEnabled() const { return mEnabled; }
    void setInverse(bool inverse);
    bool isInverse() const { return mInverse; }
    // Compatible mode: the renderer's flag. Otherwise: a mask of a mode other than None exists.
    bool hasMask() const;

    // Evaluates the masks and rebuilds the mesh when anything changed.
    void prepareForTime(const TimeUnit& time);
    // True when the current destination now holds the masked picture.
    bool draw(const std::shared_ptr<GLTexture>& source, const TimeUnit& time);
    // Paints the masked source at `opacity` over the bound destination (MaskPainter::drawOver,
    // whose conditions the caller meets, overPicture included); false in compatible mode or when
    // nothing could be painted.
    bool drawOver(const std::shared_ptr<GLTexture>& source, const TimeUnit& time, float opacity,
                  int firstLevel, bool overPicture = false);
    // For the next draw only: the source is transparent outside these pixels of the destination,
    // so only they are cleared and drawn; the masked picture then holds nothing defined beside
    // them. The compatible renderer draws the whole picture.
    void setPixelBox(const PixelBox& box) {
        mPixelBox = box;
        mHasPixelBox = true;
    }
    // The box of the current draw, or null when the whole destination is drawn.
    const PixelBox* pixelBox() const { return mHasPixelBox ? &mPixelBox : nullptr; }
    // For the next draw only: the destination holds the content at this size instead of
    // contentSize(true) (a composition's picture drawn smaller than the layer), the masks scaled
    // with it.
    void setDrawnSize(const Vec2i& size) {
        mDrawnSize = size;
        mHasDrawnSize = true;
    }
    // The size of the destination the current draw fills.
    Vec2i drawnSize() const { return mHasDrawnSize ? mDrawnSize : contentSize(true); }
    // For the next draw only: the destination holds only this part of the content (its units,
    // y down), drawn at drawn pixels (a window of a composition's picture), and the masks are
    // placed on it. Only the content's own projection follows the view.
    void setContentView(const RectT<float>& view, const Vec2i& drawn) {
        mView = view;
        mHasView = true;
        setDrawnSize(drawn);
    }
    void unprepare();

    void setCompatible(bool compatible);
    bool isCompatible() const { return mCompatible; }
    void setMaskShapeData(const std::vector<Shape*>& shapes, bool adopt);
    MaskRender* maskRender() const { return mMaskRender.get(); }
    void removeMaskRender();

    MaskMeshConstructor& meshConstructor() { return *mMeshConstructor; }
    MaskPainter& painter() { return *mPainter; }

    // Half-size of the full rectangle that inverted and subtracting masks are cut from.
    static constexpr double kFullRectHalfSize = 100000.0;

private:
    RenderAVLayer* mParent = nullptr;
    bool mEnabled = true;
    bool mInverse = false;
    std::vector<std::shared_ptr<MaskPath>> mMasks;
    std::shared_ptr<MaskPainter> mPainter;
    Vec2i mContentSize;
    Mat4T<float> mTransform;
    Mat4T<float> mLocalTransform;
    Mat4T<float> mProjection;
    Mat4T<float> mFinalMatrix;
    // The projection is the content's (useContentProjection), not one given by setProjection.
    bool mContentProjected = true;
    std::shared_ptr<MaskMeshConstructor> mMeshConstructor;
    std::unique_ptr<MaskRender> mMaskRender;
    bool mCompatible = false;
    PixelBox mPixelBox;
    bool mHasPixelBox = false;
    Vec2i mDrawnSize;
    bool mHasDrawnSize = false;
    RectT<float> mView;
    bool mHasView = false;
};

}  // namespace Tolvane::Core
