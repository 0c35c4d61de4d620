// A closed polygon of float points: measured (area, point inside), made from a shape by
// flattening, turned back into a smooth shape by curve fitting, grown or shrunk by a distance
// and split into simple polygons where it overlaps itself. The last two run on Clipper, which
// works on integers, so the polygon keeps a copy of its points scaled by 100 (PolygonPrivateData).
// A Clipper failure (it throws on coordinates out of its range) gives no polygons.
#pragma once

#include <memory>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Geometry/PolygonPrivateData.h"

namespace Tolvane::Core {

class Shape;

class Polygon {
public:
    Polygon();
    explicit Polygon(const std::vector<Vec2T<float>>& points);
    virtual ~Polygon();

    void addPoint(const Vec2T<float>& p) { addPoint(p.x, p.y); }
    void addPoint(float x, float y);
    void clear();

    const std::vector<Vec2T<float>>& points() const { return mPoints; }
    const PolygonPrivateData& privateScaledPoints() const { return *mScaledPoints; }
    size_t getPointCount() const { return mPoints.size(); }

    // Half the absolute shoelace sum; 0 when empty.
    float getArea() const;
    // Even-odd crossing test; false for an empty polygon.
    bool isPointInside(const Vec2T<float>& p) const;
    // Replaces the points by the flattened points of every path of the shape, in order.
    void flatFromShape(Shape* shape, float precision);
    // A new shape of cubics fitted through the points (open) within the squared error.
    std::unique_ptr<Shape> smoothToShape(float error) const;
    // Appends the polygons of the mitered offset by delta (positive grows).
    void expandPolygon(std::vector<std::unique_ptr<Polygon>>& out, float delta) const;
    // Appends the simple polygons of the non-zero union of this polygon with itself.
    void splitOverlapPolygon(std::vector<std::unique_ptr<Polygon>>& out) const;

    static constexpr double kMiterLimit = 2.0;
    static constexpr double kArcTolerance = 0.25;

private:
    std::vector<Vec2T<float>> mPoints;
    std::unique_ptr<PolygonPrivateData> mScaledPoints;
};

// Appends the contours of a Clipper polygon tree, depth first (each node before its children),
// skipping empty contours such as the root's.
void ClipperLibAddNodePath(const ClipperLib::PolyNode& node, ClipperLib::Paths& out);

}  // namespace Tolvane::Core
