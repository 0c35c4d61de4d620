#include "Render/Tree/Masks/MaskCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/Driver.h"
#include "Render/Geometry/CoverageProjector.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/StrokeOutline.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLBrush.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"

namespace Tolvane::Core {

namespace {

// a b of two coverages of 255 each, rounded.
inline int times(int a, int b) { return (a * b + 127) / 255; }

// Folds b into a by the combination.
inline int fold(CoverageCombine op, int a, int b) {
    switch (op) {
        case CoverageCombine::kReplace:
            return b;
        case CoverageCombine::kUnion:
            return a + b - times(a, b);
        case CoverageCombine::kDifference:
            return a - times(a, b);
        case CoverageCombine::kIntersection:
            return times(a, b);
        case CoverageCombine::kXor:
            return a + b - 2 * times(a, b);
    }
    return a;
}

// Folds one row of a step's coverage into the combined coverage a: its fill f, grown, shrunk or
// replaced by its band g where it is banded, inverted where it stands for the area outside.
void foldRow(const MaskOutlines::Step& step, bool banded, const uint8_t* f, const uint8_t* g,
             uint8_t* a, int width) {
    for (int x = 0; x < width; ++x) {
        int b = f[x];
        if (banded) {
            if (step.closedLine) {
                b = g[x];
            } else if (step.expansion > 0.0f) {
                b = b > g[x] ? b : g[x];
            } else {
                b = b - times(b, g[x]);
            }
        }
        if (step.inverted) b = 255 - b;
        a[x] = static_cast<uint8_t>(fold(step.op, a[x], b));
    }
}

// The outline in pixels.
void toPixels(const ClipperLib::Path& outline, std::vector<Vec2T<double>>& points) {
    points.clear();
    for (const ClipperLib::IntPoint& p : outline) {
        points.emplace_back(static_cast<double>(p.X) / PLMeshConstruct::kFixedScale,
                            static_cast<double>(p.Y) / PLMeshConstruct::kFixedScale);
    }
}

// Arcs of the expansion's band within a tenth of a destination pixel of the circle.
constexpr double kBandTolerancePixels = 0.1;

}  // namespace

Mat4T<float> MaskCoverage::CanvasMatrix(const Mat4T<float>& finalMatrix) {
    // Points are (x, y, 0, 1): taking 1 from the translation takes it from the result.
    Mat4T<float> matrix = finalMatrix;
    matrix.at(0, 3) -= 1.0f;
    matrix.at(1, 3) -= 1.0f;
    return matrix;
}

bool MaskCoverage::Draw(CoverageCanvas& canvas, const MaskMeshConstructor& mesh,
                        const Mat4T<float>& finalMatrix, const PixelBox& box,
                        std::vector<Vec2T<double>>& points, const std::string& drawing) {
    const MaskOutlines& masks = mesh.outlines();
    if (masks.empty() || box.empty() || FrameWork::failed()) return false;
    GLint viewport[4] = {};
    Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
    const PixelBox view{viewport[0], viewport[1], viewport[2], viewport[3]};
    const Mat4T<float> mvp = CanvasMatrix(finalMatrix);
    CoverageRasterizer& raster = canvas.rasterizer();
    CoverageRasterizer& bandRaster = canvas.bandRasterizer();
    // Resolved with nothing added: an empty start, as a replace would leave it.
    const size_t area = static_cast<size_t>(box.area());
    uint8_t* combined = canvas.combined(area);
    std::memset(combined, 0, area);
    const CoverageRasterizer::Rule rule =
        mesh.nonZero() ? CoverageRasterizer::Rule::kNonZero : CoverageRasterizer::Rule::kEvenOdd;
    // The matrix's scale for the band's tolerance: pixels of the destination per layer pixel.
    const double tolerance = kBandTolerancePixels / static_cast<double>(mesh.pixelScale());
    bool first = true;
    for (size_t i = 0; i < masks.size(); ++i) {
        const MaskOutlines::Step& step = masks.step(i);
        PixelBox within = box;
        const bool everywhere = first || step.inverted || step.op == CoverageCombine::kReplace ||
                                step.op == CoverageCombine::kIntersection;
        if (!everywhere) {
            const RectT<double>& r = step.reach;
            const float corners[8] = {
                static_cast<float>(r.x),           static_cast<float>(r.y),
                static_cast<float>(r.x + r.width), static_cast<float>(r.y),
                static_cast<float>(r.x),           static_cast<float>(r.y + r.height),
                static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)};
            within = ProjectedPixelBox(mvp, corners, 4, 2, true, view.width, view.height, 1);
            within.x += view.x;
            within.y += view.y;
            within = within.intersected(box);
            // Nothing of it lies in the box: it changes nothing there.
            if (within.empty()) continue;
        }
        first = false;
        const ClipperLib::Path& outline = masks.outline(i);
        const bool hasOutline = outline.size() >= 3;
        // An open outline grown is its band alone; shrunk, nothing.
        const bool filled = hasOutline && (!step.closedLine || step.expansion == 0.0f);
        const bool banded =
            hasOutline && (step.expansion > 0.0f || (step.expansion < 0.0f && !step.closedLine));
        const size_t stride = static_cast<size_t>(within.width);
        if (hasOutline) toPixels(outline, points);
        if (!raster.begin(within.width, within.height) ||
            (banded && !bandRaster.begin(within.width, within.height))) {
            ZELogWarn("Mask coverage of %dx%d pixels is not drawn: it passes the rasterizer's box",
                      within.width, within.height);
            raster.drop();
            return false;
        }
        if (filled) {
            CoverageProjector projector(raster, mvp, true, view, within);
            projector.beginRing();
            for (const Vec2T<double>& p : points) projector.point(p.x, p.y);
            projector.closeRing();
        }
        if (banded) {
            CoverageProjector projector(bandRaster, mvp, true, view, within);
            StrokeOutlineStyle style;
            style.halfWidth = std::fabs(static_cast<double>(step.expansion));
            style.join = kPLLineJoinRound;
            style.cap = kPLLineCapRound;
            style.tolerance = tolerance;
            StrokeOutline::Emit(points.data(), points.size(), true, style, projector);
        }
        // Each step's work is known before it is made: past what is left of the frame's, the
        // frame fails here, naming the layer.
        const double work = raster.workEstimate() + (banded ? bandRaster.workEstimate() : 0.0);
        if (!FrameWork::takeCoverage(work, drawing)) {
            raster.drop();
            if (banded) bandRaster.drop();
            return false;
        }
        // The fill and the band are resolved side by side a strip of rows at a time and folded
        // in: a step holds two strips, however large its box.
        const int stripRows =
            std::clamp(CoverageCanvas::kStripBytes / within.width, 1, within.height);
        uint8_t* fill = canvas.coverage(static_cast<size_t>(stripRows) * stride);
        uint8_t* band = canvas.band(static_cast<size_t>(stripRows) * stride);
        for (int row = 0; row < within.height;) {
            const int count = raster.resolveRows(rule, mesh.antiAlias(), stripRows, fill, stride);
            if (count <= 0) break;
            if (banded) {
                bandRaster.resolveRows(CoverageRasterizer::Rule::kNonZero, mesh.antiAlias(), count,
                                       band, stride);
            }
            for (int y = 0; y < count; ++y) {
                foldRow(step, banded, fill + static_cast<size_t>(y) * stride,
                        band + static_cast<size_t>(y) * stride,
                        combined + static_cast<size_t>(within.y - box.y + row + y) * box.width +
                            (within.x - box.x),
                        within.width);
            }
            row += count;
        }
    }
    const int right = view.x + view.width, top = view.y + view.height;
    return canvas.upload(right, top, box, combined);
}

}  // namespace Tolvane::Core
