// PLPainter's coverage route: a shape whose mesher took it is painted from its coverage, worked
// out on the CPU from the shape's own outlines in the pixels of its box (CoverageRasterizer, the
// outlines taken there by the painter's transform, CoverageProjector) and handed to the tree's
// coverage canvas, with the brush's coverage program over the cover quad. A fill's outlines are
// counted by its fill rule; a stroke is the union of its pieces (StrokeOutline), counted non-zero.
//
// A coverage is made once for whatever decides it (coverageKey): every paint whose outlines,
// placement, box, rule or stroke style and anti-aliasing digest alike takes the one kept by the
// tree's CoverageCache, in this frame or a later one, at no cost. One to be made takes its work
// from the frame's (FrameWork) first; past the frame's bound it is not made and the frame fails.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "Render/GPU/CoverageCache.h"
#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/Geometry/CoverageProjector.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Geometry/StrokeOutline.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLBrush.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLShape.h"

namespace Tolvane::Core {

namespace {

// Arcs of a stroke's joins and caps within a quarter of a screen pixel of the circle.
constexpr double kArcTolerancePixels = 0.25;

std::atomic<uint64_t> gCoveragesMade{0};

}  // namespace

uint64_t PLPainter::CoveragesMade() { return gCoveragesMade.load(std::memory_order_relaxed); }

bool PLPainter::coverageRoute() const { return mShape->mesher().route() == PLMeshRoute::kCoverage; }

bool PLPainter::evenOdd() const {
    const PLShapeBrushAttr& attr = mShape->brushAttr();
    return attr.type == kPLBrushFill && attr.fillRule != kPLFillRuleNonZero;
}

StrokeOutlineStyle PLPainter::strokeStyle() const {
    const PLShapeBrushAttr& attr = mShape->brushAttr();
    StrokeOutlineStyle style;
    style.halfWidth = static_cast<double>(attr.width) * 0.5;
    style.join = attr.join;
    style.cap = attr.cap;
    style.miterLimit = std::isfinite(attr.miterLimit) ? attr.miterLimit : 4.0;
    style.tolerance = kArcTolerancePixels * mShape->getInverseScale();
    return style;
}

CoverageCache::Key PLPainter::coverageKey(const PixelBox& viewport, const PixelBox& box) const {
    CoverageCache::Digest digest;
    const PLShapeBrushAttr& attr = mShape->brushAttr();
    const bool fill = attr.type == kPLBrushFill;
    digest.add(fill);
    if (fill) {
        digest.add(evenOdd());
    } else {
        const StrokeOutlineStyle style = strokeStyle();
        digest.add(style.halfWidth);
        digest.add(style.join);
        digest.add(style.cap);
        digest.add(style.miterLimit);
        digest.add(style.tolerance);
    }
    digest.add(mShape->antiAlias());
    for (int i = 0; i < 16; ++i) digest.add(mTransform.data()[i]);
    digest.add(viewport.x);
    digest.add(viewport.y);
    digest.add(viewport.width);
    digest.add(viewport.height);
    // The outlines as handOutlines hands them: each with its placement and, for a stroke,
    // whether it is closed (a fill closes every outline).
    for (const auto& cache : mShape->pathCaches()) {
        if (!cache || cache->points.empty()) continue;
        digest.add(static_cast<int64_t>(cache->points.size()));
        if (!fill) digest.add(cache->closed);
        PLMeshConstruct::DigestPlacedPoints(*cache, digest);
    }
    return digest.key(box);
}

void PLPainter::handOutlines(RingSink& sink) {
    const std::vector<std::shared_ptr<PLPathCache>>& caches = mShape->pathCaches();
    const PLShapeBrushAttr& attr = mShape->brushAttr();
    const bool fill = attr.type == kPLBrushFill;
    StrokeOutlineStyle style;
    if (!fill) style = strokeStyle();
    for (const auto& cache : caches) {
        if (!cache || cache->points.empty()) continue;
        const AffineT<double>& m = PLMeshConstruct::Placement(*cache);
        const bool placed = !PLMeshConstruct::IsIdentity(m);
        if (fill) {
            // An open polyline is filled as if closed.
            sink.beginRing();
            for (const Vec2T<double>& p : cache->points) {
                const Vec2T<double> q = placed ? m.transformPoint(p) : p;
                sink.point(q.x, q.y);
            }
            sink.closeRing();
            continue;
        }
        // A stroke's width is in the placed coordinates, as the mesh route offsets them.
        const Vec2T<double>* points = cache->points.data();
        if (placed) {
            mPlaced.clear();
            for (const Vec2T<double>& p : cache->points) mPlaced.push_back(m.transformPoint(p));
            points = mPlaced.data();
        }
        StrokeOutline::Emit(points, cache->points.size(), cache->closed, style, sink);
    }
}

CoverageCanvas* PLPainter::drawCoverage() {
    ShapeDrawingOwner* owner = mShape->owner();
    const std::vector<PLDrawCommand>& commands = mShape->mesher().drawCommands();
    if (owner == nullptr || mVertexBuffer == 0 || mIndexBuffer == 0 || commands.empty() ||
        commands.front().count == 0) {
        return nullptr;
    }
    std::shared_ptr<GLGlobalSettings> settings = owner->glGlobalSettings();
    if (!settings) return nullptr;
    // The coverage has the bound destination's pixels: the shape's box within its viewport.
    GLint viewport[4] = {};
    Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
    PixelBox box = mShape->screenBox(viewport[2], viewport[3]);
    box.x += viewport[0];
    box.y += viewport[1];
    if (box.empty()) return nullptr;
    // A frame past its bound of work draws nothing more.
    if (FrameWork::failed()) return nullptr;
    CoverageCanvas& canvas = settings->coverageCanvas();
    CoverageCache& kept = settings->coverageCache();
    const PixelBox view{viewport[0], viewport[1], viewport[2], viewport[3]};
    // A box too large to keep is never found kept: its outlines are not digested.
    const bool keepable = kept.keeps(box);
    CoverageCache::Key key;
    const uint8_t* bytes = nullptr;
    if (keepable) {
        key = coverageKey(view, box);
        bytes = kept.find(key);
    }
    const int viewRight = viewport[0] + viewport[2];
    const int viewTop = viewport[1] + viewport[3];
    if (bytes == nullptr) {
        CoverageRasterizer& raster = canvas.rasterizer();
        if (!raster.begin(box.width, box.height)) {
            noteCoverageRefused(box, "passes the rasterizer's bound a side");
            return nullptr;
        }
        CoverageProjector projector(raster, mTransform, true, view, box);
        handOutlines(projector);
        // Its work is known before it is made: past what is left of the frame's, the frame
        // fails here, naming the layer (the box is dropped by the next begin).
        if (!FrameWork::takeCoverage(raster.workEstimate(), owner->drawingName())) return nullptr;
        const CoverageRasterizer::Rule rule =
            evenOdd() ? CoverageRasterizer::Rule::kEvenOdd : CoverageRasterizer::Rule::kNonZero;
        gCoveragesMade.fetch_add(1, std::memory_order_relaxed);
        if (!keepable) {
            // Too large to keep: resolved into the canvas's picture strip by strip, so that a
            // box of any size holds one strip.
            if (!canvas.resolve(viewRight, viewTop, box, rule, mShape->antiAlias())) {
                noteCoverageRefused(box, "could not be laid into the coverage picture");
                return nullptr;
            }
            mCoverageUpload = canvas.uploads();
            return &canvas;
        }
        uint8_t* made = canvas.coverage(static_cast<size_t>(box.area()));
        raster.resolve(rule, mShape->antiAlias(), made, static_cast<size_t>(box.width));
        kept.keep(key, made);
        bytes = made;
    }
    if (!canvas.upload(viewRight, viewTop, box, bytes)) {
        noteCoverageRefused(box, "could not be laid into the coverage picture");
        return nullptr;
    }
    mCoverageUpload = canvas.uploads();
    return &canvas;
}

std::string PLPainter::itemName() const {
    const size_t paths = mShape->pathCaches().size();
    return std::string(mShape->brushAttr().type == kPLBrushFill ? "fill" : "stroke") + " over " +
           std::to_string(paths) + (paths == 1 ? " path" : " paths");
}

void PLPainter::noteCoverageRefused(const PixelBox& box, const char* why) {
    // A picture the GL driver refused fails the frame whole instead.
    if (mCoverageRefusalLogged || PictureFailure::failed()) return;
    mCoverageRefusalLogged = true;
    ShapeDrawingOwner* owner = mShape->owner();
    const std::string item = itemName();
    ZELogWarn("Shape %s (%s) of %s is not drawn: its coverage of %dx%d pixels %s", item.c_str(),
              mShape->label().c_str(),
              owner != nullptr ? owner->drawingName().c_str() : "a shape drawing", box.width,
              box.height, why);
    if (owner != nullptr) owner->noteNotDrawn(item);
}

void PLPainter::drawCoverQuad() {
    const std::vector<PLDrawCommand>& commands = mShape->mesher().drawCommands();
    if (commands.empty()) return;
    bindTriangles();
    const PLDrawCommand& cover = commands.front();
    Driver::GL()->glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(cover.count), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(cover.first) * sizeof(uint32_t)));
}

void PLPainter::drawCover(const CoverageCanvas& canvas) {
    canvas.bind(*mProgram, mFreeUnit);
    drawCoverQuad();
}

bool PLPainter::paintCoverage(PLPaintBlend blend, const PLPaintMatte* matte, float opacity,
                              const int* level) {
    const int matteType = matte != nullptr && matte->bind ? matte->type : 0;
    if (!hasProgram(blend, matteType)) return false;
    uploadTriangles();
    CoverageCanvas* canvas = drawCoverage();
    if (canvas == nullptr || !beginPaint(blend, matte, opacity)) {
        // Nothing on screen: uploaded all the same, the copies go.
        mShape->mesher().handleChanged();
        auto* gl = Driver::GL();
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return false;
    }
    // One depth level below every earlier paint's; the quad paints each pixel once.
    if (level != nullptr) DepthAtLevel(*level);
    drawCover(*canvas);
    if (level != nullptr) EndDepthLevels();
    endPaint();
    return true;
}

bool PLPainter::drawCoverageArea() {
    if (!hasArea()) return false;
    // The canvas holds this shape's coverage while nothing was uploaded after the last paint;
    // otherwise it is worked out again.
    std::shared_ptr<GLGlobalSettings> settings =
        mShape->owner() != nullptr ? mShape->owner()->glGlobalSettings() : nullptr;
    CoverageCanvas* canvas = nullptr;
    if (settings && mCoverageUpload != 0 &&
        settings->coverageCanvas().uploads() == mCoverageUpload) {
        canvas = &settings->coverageCanvas();
    } else {
        canvas = drawCoverage();
    }
    if (canvas == nullptr || !beginPaint(PLPaintBlend::kPlain, nullptr)) return false;
    drawCover(*canvas);
    mProgram->unuseProgram();
    auto* gl = Driver::GL();
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace Tolvane::Core
