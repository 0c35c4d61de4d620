/*
 * Turns a set of paths, a brush and a transform into a mesh and has it painted. prepareForTime has
 * to run before the drawing calls of a frame: it settles the brush, the on-screen scale, the
 * paths, the mesh and the painter's matrix in that order, as the later steps use the earlier ones.
 * Two marks are kept apart: the shape's own says that the picture changed, mMeshMarker that the
 * geometry must be built again, so a new colour sets the first without the second. The drawing
 * calls test mDrawable and mBrush, then leave the work to the painter.
 */
#include "Render/Shape/PLShape.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/Vec4T.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Shape/PLBrush.h"
#include "Render/Shape/PLFillBrush.h"
#include "Render/Shape/PLGradientPattern.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLStrokeBrush.h"

namespace Tolvane::Core {

// Gives x' = a * x + b * y + tx and y' = c * x + d * y + ty. The translation goes into column 3,
// where a point's w of 1 brings it in; the entries not set here keep Mat4T's defaults.
Mat4T<float> PLAffineToMat4(const AffineT<double>& m) {
    Mat4T<float> out;
    out.at(0, 0) = static_cast<float>(m.a);
    out.at(0, 1) = static_cast<float>(m.b);
    out.at(0, 3) = static_cast<float>(m.tx);
    out.at(1, 0) = static_cast<float>(m.c);
    out.at(1, 1) = static_cast<float>(m.d);
    out.at(1, 3) = static_cast<float>(m.ty);
    return out;
}

float PLOnScreenScale(ShapeDrawingOwner* owner, const Mat4T<float>& mvp,
                      const AffineT<double>& local) {
    if (owner == nullptr) {
        // Outside a tree: how much the affine alone grows areas, as a length factor.
        return static_cast<float>(std::sqrt(std::fabs(local.a * local.d - local.b * local.c)));
    }
    const Mat4T<float> m = mvp * PLAffineToMat4(local);
    const float w = static_cast<float>(owner->width(false));
    const float h = static_cast<float>(owner->height(false));
    // An owner without a size has no diagonal to measure, and the division at the end would be 0 /
    // 0.
    if (w * w + h * h == 0.0f) return 1.0f;
    const Vec4T<float> q0 = m.mult(Vec4T<float>(0.0f, 0.0f, 0.0f, 1.0f));
    const Vec4T<float> q1 = m.mult(Vec4T<float>(w, h, 0.0f, 1.0f));
    // Clip space spans the part of the composition its picture holds: all of it, or a window.
    const Vec2T<float> share = owner->containerViewShare();
    // Clip space is 2 units wide, hence w / 2. For a 200 x 100 owner whose corners land on (-1,
    // -1) and (1, 1) with a full share, dx = -200 and dy = -100, so the root is sqrt(50000 /
    // 50000) = 1, and a resolution ratio of 0.5 makes the result 0.5. A q.w of 0 gives an infinite
    // or NaN result, which prepareForTime turns into a shape that is not drawable.
    const float dx = (q0.x / q0.w - q1.x / q1.w) * (w / 2.0f) * share.x;
    const float dy = (q0.y / q0.w - q1.y / q1.w) * (h / 2.0f) * share.y;
    // dx and dy are composition units; the tree draws them at its resolution ratio (a
    // precomposition's draw scale included), which shrinks or enlarges them on screen.
    return std::sqrt((dx * dx + dy * dy) / (w * w + h * h)) * owner->resolutionRatio();
}

PLShape::PLShape(ShapeDrawingOwner* owner)
    : mOwner(owner),
      mMesher(std::make_unique<PLMeshConstruct>()),
      mPainter(std::make_unique<PLPainter>(this)) {}

// The copy shares the paths and the brush with other but gets a mesher and painter of its own, so
// neither shape's mesh or GL buffers depend on the other's lifetime. No mesh is copied: the
// generations restart at -1 and the copy's first preparation builds one.
PLShape::PLShape(const PLShape& other)
    : ChangeMarker(other),
      mOwner(other.mOwner),
      mMatrix(other.mMatrix),
      mAffine(other.mAffine),
      mAntiAlias(other.mAntiAlias),
      mPreparePathInside(other.mPreparePathInside),
      mMesher(std::make_unique<PLMeshConstruct>()),
      mPainter(std::make_unique<PLPainter>(this)),
      mBrush(other.mBrush) {
    for (const auto& entry : other.mPathEntries) mPathEntries.emplace_back(entry.first, -1);
}

PLShape::~PLShape() = default;

void PLShape::addPath(const std::shared_ptr<PLPath>& path) {
    if (!path) return;
    // The number beside a path is the flatten generation this shape last saw. Starting from -1,
    // the path's real generation reads as new in prepareForTime and has the mesh built.
    mPathEntries.emplace_back(path, -1);
    markChanged();
}

void PLShape::addPaths(const std::vector<std::shared_ptr<PLPath>>& paths) {
    for (const auto& path : paths) {
        if (path) mPathEntries.emplace_back(path, -1);
    }
    markChanged();
}

void PLShape::clearPath() {
    mPathEntries.clear();
    markChanged();
}

void PLShape::setBrush(const std::shared_ptr<PLBrush>& brush) {
    mBrush = brush;
    markChanged();
}

void PLShape::setTransform(const AffineT<double>& affine) {
    mAffine = affine;
    // mAffine feeds the on-screen scale and mMatrix the painter's transform, so whatever changes
    // one must refresh the other, or paths would be flattened for a size they are not drawn at.
    mMatrix = PLAffineToMat4(affine);
    markChanged();
}

void PLShape::offset(const Vec2T<double>& by) {
    mAffine.premultiply(AffineT<double>(1, 0, by.x, 0, 1, by.y));
    mMatrix = PLAffineToMat4(mAffine);
    markChanged();
}

void PLShape::rotate(float degrees) {
    // The factor is pi / 180: 90 degrees become about 1.5708.
    const float rad = degrees * 0.017453292f;
    const double cs = std::cos(rad), sn = std::sin(rad);
    mAffine.premultiply(AffineT<double>(cs, -sn, 0, sn, cs, 0));
    mMatrix = PLAffineToMat4(mAffine);
    markChanged();
}

void PLShape::scale(float factor) {
    mAffine.premultiply(AffineT<double>(factor, 0, 0, 0, factor, 0));
    mMatrix = PLAffineToMat4(mAffine);
    markChanged();
}

void PLShape::setOpacity(float percent) {
    if (percent == mOpacity) return;
    mOpacity = percent;
    markChanged();
}

void PLShape::setAntiAlias(bool antiAlias) {
    mAntiAlias = antiAlias;
    markChanged();
}

void PLShape::setPreparePathInside(bool inside) {
    mPreparePathInside = inside;
    markChanged();
}

std::vector<std::shared_ptr<PLPath>> PLShape::paths() const {
    std::vector<std::shared_ptr<PLPath>> out;
    out.reserve(mPathEntries.size());
    for (const auto& entry : mPathEntries) out.push_back(entry.first);
    return out;
}

const std::vector<std::shared_ptr<PLPathCache>>& PLShape::pathCaches() {
    mCaches.clear();
    for (const auto& entry : mPathEntries) {
        const auto& caches = entry.first->pathCaches();
        mCaches.insert(mCaches.end(), caches.begin(), caches.end());
    }
    return mCaches;
}

bool PLShape::hasPathCaches() const {
    return std::any_of(mPathEntries.begin(), mPathEntries.end(),
                       [](const auto& entry) { return !entry.first->pathCaches().empty(); });
}

RectT<double> PLShape::boundingBox() const {
    bool first = true;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& entry : mPathEntries) {
        const RectT<double> box = entry.first->boundingBox();
        const auto x0 = static_cast<float>(box.x), y0 = static_cast<float>(box.y);
        const auto x1 = static_cast<float>(box.x + box.width);
        const auto y1 = static_cast<float>(box.y + box.height);
        // The first box is taken as it is. Joined to the zeros above, a box far from the origin
        // would stretch to reach (0, 0). Boxes spanning 10..30 and 20..50 in x give x = 10 and
        // width = 40; without paths the result is all zeros.
        minX = first ? x0 : std::min(minX, x0);
        minY = first ? y0 : std::min(minY, y0);
        maxX = first ? x1 : std::max(maxX, x1);
        maxY = first ? y1 : std::max(maxY, y1);
        first = false;
    }
    return RectT<double>(minX, minY, maxX - minX, maxY - minY);
}

RectT<float> PLShape::getRoughlyRect() const {
    bool first = true;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& entry : mPathEntries) {
        const RectT<float> box = entry.first->roughlyRect();
        minX = first ? box.x : std::min(minX, box.x);
        minY = first ? box.y : std::min(minY, box.y);
        maxX = first ? box.x + box.width : std::max(maxX, box.x + box.width);
        maxY = first ? box.y + box.height : std::max(maxY, box.y + box.height);
        first = false;
    }
    return RectT<float>(minX, minY, maxX - minX, maxY - minY);
}

void PLShape::handleChanged() {
    ChangeMarker::handleChanged();
    if (mBrush) mBrush->handleChanged();
    // With mPreparePathInside off the paths are prepared by other code, and their marks are left
    // alone here.
    if (mPreparePathInside) {
        for (const auto& entry : mPathEntries) entry.first->handleChanged();
    }
}

bool PLShape::updateBrushAttr() {
    if (!mBrush) return false;
    bool rebuild = false;
    if (mBrush->brushType() == kPLBrushFill) {
        const auto* fill = dynamic_cast<const PLFillBrush*>(mBrush.get());
        // A fill brush that is not a PLFillBrush has no rule to ask for and counts as even-odd.
        const int32_t rule = fill ? fill->fillRule() : kPLFillRuleEvenOdd;
        if (mBrushAttr.type != kPLBrushFill || mBrushAttr.fillRule != rule) {
            rebuild = true;
            mBrushAttr.reset();
            mBrushAttr.type = kPLBrushFill;
            mBrushAttr.fillRule = rule;
        }
        return rebuild;
    }
    const auto* stroke = dynamic_cast<const PLStrokeBrush*>(mBrush.get());
    if (stroke == nullptr) return false;
    const int32_t type = stroke->brushType();
    rebuild = type != mBrushAttr.type ||
              std::fabs(mBrushAttr.width - stroke->strokeWidth()) > kWidthThreshold ||
              stroke->capStyle() != mBrushAttr.cap || stroke->joinStyle() != mBrushAttr.join;
    // The limit matters to miter joins alone, so animating it under another join costs no rebuild.
    if (!rebuild && stroke->joinStyle() == kPLLineJoinMiter &&
        std::fabs(stroke->miterLimit() - mBrushAttr.miterLimit) > kMiterThreshold) {
        rebuild = true;
    }
    if (rebuild) {
        mBrushAttr.reset();
        mBrushAttr.type = type;
        mBrushAttr.join = stroke->joinStyle();
        mBrushAttr.cap = stroke->capStyle();
        mBrushAttr.width = stroke->strokeWidth();
        mBrushAttr.miterLimit = stroke->miterLimit();
    }
    return rebuild;
}

void PLShape::prepareForTime(const TimeUnit& time) {
    // The brush goes first, since its streams must be read at this time before stateChanged can
    // tell whether it differs.
    if (mBrush) mBrush->prepareForTime(time);
    if ((mBrush && mBrush->stateChanged()) || stateChanged()) {
        markChanged();
        // This mark outlasts the early return below: a brush changed while the shape is not
        // drawable still gets its new mesh once it is.
        if (updateBrushAttr()) mMeshMarker.markChanged();
    }

    const Mat4T<float> mvp = mOwner != nullptr ? mOwner->mvpMatrix() : Mat4T<float>();
    const float scale = PLOnScreenScale(mOwner, mvp, mAffine);
    mDrawable = std::isfinite(scale) && scale > 0.0f;
    if (!mDrawable) return;
    // Set only past the check above, so it stays finite and above 0, and getInverseScale has no
    // division by 0 to fear.
    mScreenScale = scale;

    bool changed = false;
    for (auto& entry : mPathEntries) {
        PLPath& path = *entry.first;
        if (mPreparePathInside) path.prepareForTime(time, scale);
        // Compared by number as well as by the path's changed mark: a path shared with another
        // shape may have had its mark cleared there, while the number held here still shows a
        // flattening this shape has not seen.
        const int64_t generation = path.flattenGeneration();
        if (generation != entry.second) {
            entry.second = generation;
            changed = true;
        }
        if (path.stateChanged()) {
            changed = true;
            if (mPreparePathInside) path.handleChanged();
        }
    }
    // A kept mesh takes its work from the frame's budget again (keepForFrame); one that no longer
    // fits, or that took the coverage route for an earlier frame's budget, is built again.
    if ((changed && !mPathEntries.empty()) || mMeshMarker.stateChanged() ||
        mMesher->keepForFrame()) {
        markChanged();
        mMeshMarker.handleChanged();
        // pathCaches() is gathered here, after the loop, so that it holds the outlines flattened
        // for this scale. The inverse scale is the shape's length per screen unit: 2 at an
        // on-screen scale of 0.5.
        mMesher->construct(pathCaches(), mBrushAttr, mAntiAlias, getInverseScale());
        // Measuring the outlines again is drawing work of the frame (a frame past its bound
        // draws nothing more and is refused).
        const double measured = mMesher->takeMeasureWork();
        if (measured > 0.0)
            FrameWork::takeMeasures(measured,
                                    mOwner != nullptr ? mOwner->drawingName() : "a shape drawing");
    } else if (mMesher->changed()) {
        // A mesh built but not yet handed to the painter.
        markChanged();
    }

    // The shape's own transform acts first, then the owner's.
    const Mat4T<float> combined = mvp * mMatrix;
    if (stateChanged()) {
        mPainter->setTransform(combined);
    } else {
        // The shape itself is unchanged, but its owner may have moved. The comparison is with the
        // matrix the painter holds, so moves below the tolerance add up until one element passes
        // it; that one is enough to replace the matrix and mark the shape.
        const Mat4T<float>& held = mPainter->transform();
        for (int i = 0; i < 16; ++i) {
            if (std::fabs(held.elements[i] - combined.elements[i]) > 1e-6f) {
                mPainter->setTransform(combined);
                markChanged();
                break;
            }
        }
    }
}

bool PLShape::draw() {
    if (!mDrawable || !mBrush) return false;
    return mPainter->draw();
}

bool PLShape::drawOver(int level, PLPaintBlend blend, const PLPaintMatte* matte, float opacity) {
    if (!mDrawable || !mBrush) return false;
    return mPainter->drawOver(level, blend, matte, opacity);
}

bool PLShape::addTo(PLPaintBatch& batch, int level, float opacity) {
    return mDrawable && mBrush && mPainter->addTo(batch, level, opacity);
}

void PLShape::drawDepth() {
    if (mDrawable && mBrush) mPainter->drawDepth();
}

// True when the shape is not drawable or has no brush: nothing was painted then, and
// drawPaintedArea, which draws nothing, matches that.
bool PLShape::hasPaintedArea() const { return !mDrawable || !mBrush || mPainter->hasArea(); }

void PLShape::drawPaintedArea() {
    if (mDrawable && mBrush) mPainter->drawArea();
}

PixelBox PLShape::screenBox(int width, int height) const {
    if (!mDrawable || !mBrush) return PixelBox{};
    const RectT<float>& b = mMesher->bounds();
    // Empty only when both sides are: a box 50 wide and 0 high still gets its pixels.
    if (b.width <= 0.0f && b.height <= 0.0f) return PixelBox{};
    const float corners[8] = {b.x,           b.y,           b.x + b.width, b.y, b.x, b.y + b.height,
                              b.x + b.width, b.y + b.height};
    // The painter's vertex stage negates y after its matrix.
    return ProjectedPixelBox(mPainter->transform(), corners, 4, 2, true, width, height, 1);
}

namespace {

// Every colour the fill can paint is opaque.
bool opaqueFill(const PLBrush& brush) {
    if (const auto* solid = dynamic_cast<const PLSolidFillBrush*>(&brush))
        return solid->color().a >= 1.0f;
    const auto* gradient = dynamic_cast<const PLGradientPattern*>(&brush);
    // A brush that is neither solid nor a gradient counts as not opaque, so a new kind of fill
    // must be added here before it can cover.
    if (gradient == nullptr) return false;
    for (const ColorT<float>& c : gradient->colors()) {
        if (c.a < 1.0f) return false;
    }
    for (float opacity : gradient->opacities()) {
        if (opacity < 1.0f) return false;
    }
    return true;
}

}  // namespace

// False means not proven rather than not covered: any condition that leaves a doubt ends the test.
bool PLShape::paintsOpaqueCover(int width, int height) const {
    // A paint from its coverage is not known to cover any pixel whole.
    if (!mDrawable || !mBrush || mBrushAttr.type != 1 ||
        mMesher->route() == PLMeshRoute::kCoverage || mOpacity < 100.0f ||
        mBrush->opacity() < 100.0f || mBrush->blendMode() != kBlendNormal || !opaqueFill(*mBrush))
        return false;
    std::vector<float> outline;
    if (!mMesher->singleOutline(outline)) return false;
    // The painter's vertex stage negates y after its matrix.
    return ProjectedPolygonCovers(mPainter->transform(), outline.data(), outline.size() / 2, true,
                                  width, height);
}

void PLShape::unprepare() {
    mPainter->unprepare();
    // The uploaded mesh is gone with the buffers, and its CPU copy after the upload.
    mMeshMarker.markChanged();
}

void PLShape::releaseMesh() {
    mMesher->release();
    // Without the mark, a shape with no other change could pass its next preparation with the mesh
    // gone.
    mMeshMarker.markChanged();
}

void PLShape::letGoOfGeometry() {
    mPainter->releaseBuffers();
    releaseMesh();
    // The swap gives back the vector's storage, which clear() would keep. The shape drops its
    // references here; the paths still hold their caches.
    std::vector<std::shared_ptr<PLPathCache>>().swap(mCaches);
}

int64_t PLShape::keptBytes() const {
    const auto capacity = [](const auto& v) {
        // Capacity counts memory reserved but unused: 3 elements in room for 100 count as 100.
        // sizeof does not evaluate v[0], so an empty vector is fine.
        return static_cast<int64_t>(v.capacity() * sizeof(v[0]));
    };
    return capacity(mMesher->drawCommands()) + capacity(mMesher->vertices()) +
           capacity(mMesher->indices()) + capacity(mMesher->fringeVertices()) + capacity(mCaches) +
           mPainter->keptBytes();
}

void PLShape::setCoverageRouteForced(bool forced) {
    mMesher->setCoverageRouteForced(forced);
    // The mesh is marked because the flag alone changes neither a path nor the brush.
    mMeshMarker.markChanged();
}

}  // namespace Tolvane::Core
