// The unit of shape drawing that reaches the GPU: a set of paths painted with one brush under one
// transform and opacity. It owns its mesher (PLMeshConstruct) and painter (PLPainter) and decides
// when the mesh is rebuilt: when the brush's geometric attributes change beyond small thresholds
// (stroke width by more than 0.2, a miter join's limit by more than 0.1, type, cap, join or fill
// rule), when a path was re-flattened or changed, or when the shape itself changed. Colours,
// gradients and opacity never rebuild it.
//
// A shape whose on-screen scale is 0 or not finite (a layer scaled to nothing) is neither
// meshed nor drawn that frame.
//
// Used on the thread that draws the render tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/PixelBox.h"
#include "Render/Shape/PLMeshConstruct.h"
#include "Render/Shape/PLPatternShader.h"

namespace Tolvane::Core {

class PLBrush;
class PLPaintBatch;
class PLPainter;
class PLPath;
class ShapeDrawingOwner;

// The factor by which an owner's diagonal grows on screen under mvp x local: W x H the owner's
// unscaled size, times the resolution ratio it draws at (the tree's, and the draw scale of a
// composition shown smaller than its size), so that paths drawn smaller are flattened coarser
// and paths drawn larger finer (without an owner: the affine's own length factor). 0, infinite
// or NaN when the transform collapses the picture.
float PLOnScreenScale(ShapeDrawingOwner* owner, const Mat4T<float>& mvp,
                      const AffineT<double>& local);
// The affine as a 4 x 4 matrix acting on (x, y, 0, 1).
Mat4T<float> PLAffineToMat4(const AffineT<double>& affine);

class PLShape : public ChangeMarker {
public:
    explicit PLShape(ShapeDrawingOwner* owner);
    PLShape(const PLShape& other);
    PLShape& operator=(const PLShape&) = delete;
    ~PLShape() override;

    void addPath(const std::shared_ptr<PLPath>& path);
    void addPaths(const std::vector<std::shared_ptr<PLPath>>& paths);
    void clearPath();
    void setBrush(const std::shared_ptr<PLBrush>& brush);
    // Always marks the shape changed, even for the same affine.
    void setTransform(const AffineT<double>& affine);
    void offset(const Vec2T<double>& by);
    void rotate(float degrees);
    void scale(float factor);
    // Marks changed only when the value differs.
    void setOpacity(float percent);
    void setAntiAlias(bool antiAlias);
    void setAllowedBlend(bool allowed) { mAllowedBlend = allowed; }
    void setPreparePathInside(bool inside);
    void setOwner(ShapeDrawingOwner* owner) { mOwner = owner; }
    // What log lines call the shape within its owner (the group sets its items' keys).
    void setLabel(std::string label) { mLabel = std::move(label); }
    const std::string& label() const { return mLabel; }

    std::vector<std::shared_ptr<PLPath>> paths() const;
    // Every path's caches, in path order (the storage is reused between calls).
    const std::vector<std::shared_ptr<PLPathCache>>& pathCaches();
    bool hasPathCaches() const;
    RectT<double> boundingBox() const;
    RectT<float> getRoughlyRect() const;
    double getInverseScale() const { return 1.0 / mScreenScale; }

    void handleChanged() override;
    void prepareForTime(const TimeUnit& time);
    // Paints into the current render destination; false when nothing was drawn.
    bool draw();
    // Paints blended over (or under) the current destination's picture, each pixel once
    // (PLPainter::drawOver, at depth level level, its alpha times opacity); false when nothing
    // was drawn.
    bool drawOver(int level, PLPaintBlend blend = PLPaintBlend::kPlain,
                  const PLPaintMatte* matte = nullptr, float opacity = 1.0f);
    // What drawOver with the plain blend and no matte would draw, handed to batch instead
    // (PLPainter::addTo); false, with nothing added, when the paint must be drawn by drawOver.
    bool addTo(PLPaintBatch& batch, int level, float opacity = 1.0f);
    // Writes the depth of the painted area (as the last draw placed it) into the current
    // destination; the caller masks colour writes.
    void drawDepth();
    // Whether drawPaintedArea can draw what the last draw painted (PLPainter::drawArea).
    bool hasPaintedArea() const;
    // Draws the area the last draw painted, band included, into the current destination; the
    // caller masks colour writes.
    void drawPaintedArea();
    // The pixels of a width x height destination that draw can touch: the prepared mesh under
    // the painter's transform, with a pixel to spare. Empty when the shape is not drawable.
    PixelBox screenBox(int width, int height) const;
    // Whether the last draw left every pixel of a width x height destination opaque: an opaque
    // fill (solid, or a gradient whose colours and opacity stops are all opaque) at full
    // opacity in the Normal mode, over one convex outline that holds the whole destination.
    bool paintsOpaqueCover(int width, int height) const;
    // Releases the painter's GL objects.
    void unprepare();
    // Lets go of the mesh's CPU copies (the painter let go of its GL buffers): it is built again
    // when the shape is next prepared.
    void releaseMesh();
    // Lets go of every piece of geometry the shape keeps for its next frame: the mesh, the
    // painter's GL buffers and the list of its paths' caches. All are built again when the
    // shape is next prepared, with the same result; until then it draws nothing, and has no
    // painted area (hasPaintedArea is false).
    void letGoOfGeometry();
    // The bytes letGoOfGeometry lets go of: the mesh's vectors and the painter's buffers at
    // their capacities, and the list of caches (the caches are their paths').
    int64_t keptBytes() const;
    // For tests: the mesher takes the coverage route (PLMeshConstruct::setCoverageRouteForced)
    // from the next preparation on, which builds the mesh again.
    void setCoverageRouteForced(bool forced);

    ShapeDrawingOwner* owner() const { return mOwner; }
    const std::shared_ptr<PLBrush>& brush() const { return mBrush; }
    const Mat4T<float>& matrix() const { return mMatrix; }
    float opacity() const { return mOpacity; }
    bool antiAlias() const { return mAntiAlias; }
    bool allowedBlend() const { return mAllowedBlend; }
    double screenScale() const { return mScreenScale; }
    // False for the frame when the on-screen scale was 0 or not finite.
    bool drawable() const { return mDrawable; }
    const PLShapeBrushAttr& brushAttr() const { return mBrushAttr; }
    PLMeshConstruct& mesher() { return *mMesher; }
    PLPainter& painter() { return *mPainter; }

    // Width change a stroke mesh absorbs, and the same for a miter join's limit.
    static constexpr float kWidthThreshold = 0.2f;
    static constexpr float kMiterThreshold = 0.1f;

private:
    // Compares the brush with the attributes of the mesh; true when it needs a rebuild.
    bool updateBrushAttr();

    ChangeMarker mMeshMarker;
    PLShapeBrushAttr mBrushAttr;
    ShapeDrawingOwner* mOwner;
    Mat4T<float> mMatrix;
    AffineT<double> mAffine;
    float mOpacity = 100.0f;
    bool mAntiAlias = true;
    bool mAllowedBlend = false;
    bool mPreparePathInside = true;
    bool mDrawable = true;
    double mScreenScale = 1.0;
    std::vector<std::pair<std::shared_ptr<PLPath>, int64_t>> mPathEntries;
    std::vector<std::shared_ptr<PLPathCache>> mCaches;
    std::unique_ptr<PLMeshConstruct> mMesher;
    std::unique_ptr<PLPainter> mPainter;
    std::shared_ptr<PLBrush> mBrush;
    std::string mLabel;
};

}  // namespace Tolvane::Core
