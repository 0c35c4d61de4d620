// Template files whose shape layers cost the meshing and the shape machinery most per item, as
// the host's tests and the shape cost benchmark draw them (made here, at run time):
//   - triangles: one 320 x 240 Bodymovin shape layer of `groups` groups, each a triangle path
//     with its own fill, and one fill at the layer's top level over every path. Corners are
//     random within `size` of the triangle's place (both windings, so that under the non-zero
//     rule overlaps cancel into holes that touch one another), given to two decimals as
//     exported files give them; places random over the layer (spread) or all the same (stacked).
//   - a closed path of `vertices` points round (160, 120), every second one a spike (radius 110,
//     the others 60), filled or stroked 3 wide.
//   - two nested ZE2 repeaters of `copies` copies each over a square.
//   - a ZE2 star of `points` points.
//   - a Bodymovin star keyed from 3 to 5 points whose ease overshoots (out tangent y 5e9).
//   - frame by frame: `layers` Bodymovin shape layers one frame long each, one after another,
//     of `groups` groups (a path, a fill and a stroke).
// and the shapes whose union costs more than their outlines tell (each drawn through the stencil
// canvas once the union's measures pass their bounds):
//   - a ZE2 repeater of `copies` copies of a 40 px rectangle all at one place, under one fill;
//   - `groups` identical triangles at one place (TriangleLayer::identical);
//   - one even-odd fill over `circles` overlapping circles (Bodymovin ellipses);
//   - one self-crossing random path of `vertices` points, non-zero;
//   - `masks` difference masks of `points` random points each on one solid layer;
//   - `strokes` strokes over the 800 circles of RepeatedCirclesJson;
//   - a precomposition of a stroked ring of `points` points, its width keyed, shown `shown`
//     times, each from its own start;
//   - `fills` fills over a ZE2 grid of `columns` x `rows` circles 1.2 px wide, 2 px apart,
//     made by two repeaters (most of them beyond the frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TolvaneTest {

struct TriangleLayer {
    int groups = 3333;
    double size = 15.0;
    bool stacked = false;
    uint32_t seed = 1;
    // Each triangle holds its place's centre point (corners in three sectors round it) rather
    // than lying anywhere in the square of `size` from its place.
    bool aroundCentre = false;
    // Every triangle the first one, stacked at one place, its corners a thousandth of a pixel
    // this way or that (the same up to a rounding).
    bool identical = false;
    // Colours as [r, g, b] in 0..1 and opacities in percent; a negative red picks a colour per
    // group at random.
    double groupColour[3] = {-1.0, 0.0, 0.0};
    double groupOpacity = 100.0;
    double topColour[3] = {0.2, 0.3, 0.9};
    double topOpacity = 50.0;
};

// The corners of a triangle layer's triangles, in the layer's pixels, three per triangle.
std::vector<double> TriangleCorners(const TriangleLayer& layer);
// data.json of the layer.
std::string TrianglesJson(const TriangleLayer& layer);
// The points of a closed path of `vertices` points random over the 320 x 240 layer (to two
// decimals, x and y in turn): it crosses itself everywhere.
std::vector<double> RandomPathPoints(int vertices, uint32_t seed);
// data.json of that path filled opaque red under the non-zero rule.
std::string RandomPathJson(int vertices, uint32_t seed = 3);
// data.json of the spiky path, filled red or stroked blue.
std::string SpikyPathJson(int vertices, bool stroke);
// ze.json of the nested repeaters.
std::string NestedRepeatersJson(int copies);
// ze.json of one circle 60 px wide at (60, 120) that a repeater copies `copies` times,
// 200 / copies px apart to the right: stroked red 2 px wide, or filled half-opaque green.
// strokes: that many strokes, each over every circle (stroke only).
std::string RepeatedCirclesJson(int copies, bool stroke, int strokes = 1);
std::string StackedRectanglesJson(int copies);
std::string EvenOddCirclesJson(int circles);
std::string DifferenceMasksJson(int masks, int points = 10);
std::string StrokedRingPrecompJson(int shown, int points = 6000);
std::string CircleGridFillsJson(int fills, int columns = 330, int rows = 300);
// ze.json of the star.
std::string ZE2StarJson(double points);
// data.json of the overshooting star.
std::string OvershootingStarJson();
// data.json of the frame-by-frame file.
std::string FrameByFrameJson(int layers, int groups);

// The files that cost most, each with the frame it is drawn at.
struct ShapeCostFile {
    std::string name;
    std::string fileName;  // "data.json" or "ze.json"
    std::string text;
    int frame = 0;
    // For the stencil route files: what takes that route ("fill", "stroke", "mask group").
    std::string kind;
};
std::vector<ShapeCostFile> ShapeCostFiles();
// The files whose unions pass their measures' bounds (or the frame's budget), drawn through the
// stencil canvas, with rlottie's own time for the Bodymovin ones where it reads them.
std::vector<ShapeCostFile> StencilRouteFiles();

}  // namespace TolvaneTest
