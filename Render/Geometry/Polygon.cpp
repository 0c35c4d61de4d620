/*
 * Keeps a ring of float points together with its integer twin and runs the geometry on whichever
 * suits. Area, hit test and curve fitting read the float points; offset and union hand the integer
 * points to Clipper and turn each resulting contour into a new Polygon. All changes go through
 * addPoint and clear, which keep the two lists in step.
 */
#include "Render/Geometry/Polygon.h"

#include <cmath>

#include "Render/Geometry/FlattenShape.h"
#include "Render/Geometry/Path.h"
#include "Render/Geometry/Shape.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Adds to out without clearing it. Holes come out as ordinary polygons, with nothing but their
// point order to tell them apart.
void appendPolygons(const ClipperLib::Paths& paths, std::vector<std::unique_ptr<Polygon>>& out) {
    for (const auto& path : paths) {
        auto polygon = std::make_unique<Polygon>();
        PolygonPrivateData::ConvertToPolygon(path, *polygon);
        out.push_back(std::move(polygon));
    }
}

}  // namespace

void ClipperLibAddNodePath(const ClipperLib::PolyNode& node, ClipperLib::Paths& out) {
    if (!node.Contour.empty()) out.push_back(node.Contour);
    for (const ClipperLib::PolyNode* child : node.Childs) ClipperLibAddNodePath(*child, out);
}

Polygon::Polygon() : mScaledPoints(std::make_unique<PolygonPrivateData>()) {}

// Delegates first so that mScaledPoints exists before addPoint writes to it.
Polygon::Polygon(const std::vector<Vec2T<float>>& points) : Polygon() {
    for (const auto& p : points) addPoint(p);
}

Polygon::~Polygon() = default;

void Polygon::addPoint(float x, float y) {
    mPoints.emplace_back(x, y);
    mScaledPoints->addPoint(x, y);
}

void Polygon::clear() {
    mPoints.clear();
    mScaledPoints->clear();
}

float Polygon::getArea() const {
    const size_t n = mPoints.size();
    if (n == 0) return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const Vec2T<float>& a = mPoints[i];
        // The modulo supplies the closing edge. A square of side 2 sums to 8, giving an area of 4;
        // oppositely wound lobes of a self-crossing ring cancel out.
        const Vec2T<float>& b = mPoints[(i + 1) % n];
        sum += a.x * b.y - a.y * b.x;
    }
    return std::fabs(sum) * 0.5f;
}

bool Polygon::isPointInside(const Vec2T<float>& p) const {
    const size_t n = mPoints.size();
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2T<float>& pi = mPoints[i];
        const Vec2T<float>& pj = mPoints[j];
        // Counts the edges crossed towards +x. Treating y one-sidedly counts a vertex passed by
        // the ray once, not twice, and rules out horizontal edges before the division by pj.y -
        // pi.y.
        if ((p.y <= pj.y) != (p.y <= pi.y) &&
            p.x <= pi.x + (p.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y)) {
            inside = !inside;
        }
    }
    return inside;
}

void Polygon::flatFromShape(Shape* shape, float precision) {
    FlattenShape flattener;
    flattener.setFlattenPercision(precision);
    flattener.flatten(shape, 1.0f);
    clear();
    for (const PathCache& path : flattener.getPaths()) {
        for (int32_t i = 0; i < path.count; ++i) {
            // All paths share one point array, and first is where this path starts in it. The
            // paths are joined into a single ring without a mark between them.
            const PathFlattenPoint& p = flattener.getPoints()[static_cast<size_t>(path.first + i)];
            addPoint(p.x, p.y);
        }
    }
}

std::unique_ptr<Shape> Polygon::smoothToShape(float error) const {
    auto shape = Shape::create();
    shape->smoothLineStrip(mPoints, false, error);
    return shape;
}

void Polygon::expandPolygon(std::vector<std::unique_ptr<Polygon>>& out, float delta) const {
    try {
        ClipperLib::ClipperOffset offset(kMiterLimit, kArcTolerance);
        offset.AddPath(mScaledPoints->points(), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths result;
        // Clipper measures the distance in its own units, so a delta of 1.5 is passed as 150.
        offset.Execute(result, static_cast<double>(delta) * PolygonPrivateData::kScale);
        // Reached only when Clipper has not thrown, so a failed offset leaves out as it was.
        appendPolygons(result, out);
    } catch (const std::exception& e) {
        ZELogWarn("Polygon offset failed: %s", e.what());
    }
}

void Polygon::splitOverlapPolygon(std::vector<std::unique_ptr<Polygon>>& out) const {
    try {
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPath(mScaledPoints->points(), ClipperLib::ptSubject, true);
        ClipperLib::Paths result;
        // Non-zero filling keeps areas wound either way: both lobes of a figure eight survive as
        // separate polygons, and doubly covered areas merge.
        clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        appendPolygons(result, out);
    } catch (const std::exception& e) {
        ZELogWarn("Polygon split failed: %s", e.what());
    }
}

}  // namespace Tolvane::Core
