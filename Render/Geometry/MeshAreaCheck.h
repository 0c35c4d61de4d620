// A cheap test that a triangulation covers its polygon: the triangles' areas added up must equal
// the outline's area less its holes'. A triangle left out, or one laid over a hole or outside the
// outline (triangles never cancel: each counts with its absolute area), moves the sum by that
// triangle's area. The test is necessary, not sufficient: a triangle laid twice where another of
// the same area is left out passes it. It catches what goes wrong in practice (Clipper's holes
// nested under the wrong outline, a triangulation that misses part of an outline of many holes),
// and is used on every polygon before its mesh is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Geometry/PolygonTriangulator.h"

namespace Tolvane::Core {

class MeshAreaCheck {
public:
    struct Result {
        // The rings' area (the first ring's less the others') and the triangles'.
        double ringArea = 0.0;
        double triangleArea = 0.0;
        // How far apart the two may lie from rounding alone.
        double tolerance = 0.0;
        bool covers = false;
    };

    // rings as PolygonTriangulator takes them (ring 0 the outline, the others its holes);
    // indices three per triangle over the points of all rings in order. An index out of range
    // fails the check. slack is the area the two may differ by beyond rounding (a share of a
    // pixel too small to change it). Keeps scratch storage between calls: one object per thread.
    Result check(const std::vector<PolygonTriangulator::Ring>& rings,
                 const std::vector<uint32_t>& indices, double slack = 0.0);

private:
    std::vector<Vec2T<double>> mPoints;
};

}  // namespace Tolvane::Core
