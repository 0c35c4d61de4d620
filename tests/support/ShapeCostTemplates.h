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
// and the shapes whose union costs more than their outlines tell (each painted from a coverage
// worked out on the CPU, the coverage route, once the union's measures pass their bounds):
//   - a ZE2 repeater of `copies` copies of a 40 px rectangle all at one place, under one fill;
//   - `groups` identical triangles at one place (TriangleLayer::identical);
//   - one fill over `circles` overlapping circles (Bodymovin ellipses), even-odd or non-zero;
//   - one self-crossing random path of `vertices` points, non-zero;
//   - `masks` difference masks of `points` random points each on one solid layer;
//   - `strokes` strokes over the 800 circles of RepeatedCirclesJson;
//   - a precomposition of a stroked ring of `points` points, its width keyed, shown `shown`
//     times, each from its own start;
//   - `fills` fills over a ZE2 grid of `columns` x `rows` circles 1.2 px wide, 2 px apart,
//     made by two repeaters (most of them beyond the frame), or `layers` layers of that grid
//     under one fill each;
//   - `copies` identical squares (one closed path each) under one non-zero fill;
//   - one closed path of `points` points alternating between two points 10000 px beyond the
//     picture on opposite sides (every piece crosses the whole picture), filled; or `points`
//     such points keyed from one diagonal to the other, in a precomposition shown `shown`
//     times, each 0.37 frame after the one before;
//   - a ZE2 square of 2000 px about the picture's centre copied `copies` times (a multiple of
//     1000, by two repeaters) 0.001 px apart under `fills` non-zero fills;
//   - an open zigzag of `points` points across the picture (x 0 to 320, y 20 and 220 in turn)
//     stroked `width` wide at half opacity, round joins and caps;
//   - the to-and-fro path (ToAndFroPoints), filled, alone or in a precomposition shown many
//     times: edges within 10 px of one another all along, whose union Clipper never ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TolvaneTest {

// A number as JSON text, to every digit a double holds.
std::string JsonNumber(double value);
// A Bodymovin layer's transform that leaves it in place ("ks": ...).
extern const char kBodymovinLayerTransform[];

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
// rule: 1 non-zero, 2 even-odd, 0 the fill's default (even-odd).
std::string StackedRectanglesJson(int copies, int rule = 0);
// The rectangle's corners in the picture's pixels.
std::vector<double> StackedRectangleCorners();
std::string OverlappingCirclesJson(int circles, int rule);
// The circles' outlines in the picture's pixels, each the reader's four cubic arcs cut finely.
std::vector<std::vector<double>> OverlappingCircleOutlines(int circles);
std::string DifferenceMasksJson(int masks, int points = 10);
std::string StrokedRingPrecompJson(int shown, int points = 6000);
std::string CircleGridFillsJson(int fills, int columns = 330, int rows = 300);
std::string CircleGridLayersJson(int layers, int columns = 330, int rows = 300);
std::string IdenticalSquaresJson(int copies);
// The square's corners in the picture's pixels.
std::vector<double> IdenticalSquareCorners();
std::string FarPathJson(int points);
std::string FarPathPrecompJson(int shown, int points);
// The to-and-fro path: (-far, 120), then `points` - 1 points alternating between
// (far + e, -far) and (far, far + e), e = (k mod 1000) x 0.01 px for the k-th of them (from 0),
// x and y in turn. No two edges coincide, but all lie within 10 px of one another.
std::vector<double> ToAndFroPoints(int points, double far);
// data.json of that path filled opaque red under the non-zero rule on one layer; or in a
// precomposition shown `shown` times, each 0.37 frame after the one before.
std::string ToAndFroJson(int points, double far);
std::string ToAndFroPrecompJson(int shown, int points, double far);
std::string WideSquareCopiesJson(int copies, int fills);
std::string WideZigzagStrokeJson(double width, int points = 60000);
// ze.json of the star.
std::string ZE2StarJson(double points);
// A ZE2 cross-hatch: two families of rectangles 1 x 1000 px turned +20 and -20 degrees about the
// picture's centre, each `bands` bands `copies * apart` px apart of `copies` rectangles `apart`
// px apart (two nested repeaters), under `fills` non-zero fills of one colour at `opacity`
// percent. separate: each fill over a copy of the families of its own, `shift` px to the right
// of the one before, in a group of its own.
struct CrossHatch {
    int bands = 49;
    int copies = 1000;
    double apart = 0.006;
    int fills = 1;
    double opacity = 100.0;
    bool separate = false;
    double shift = 0.0;
};
std::string CrossHatchJson(const CrossHatch& hatch);
// data.json of a closed path of `points` points alternating between y = -5 and y = 245 at random
// x within the picture (every row crossed by every piece), filled opaque, in a precomposition
// shown `shown` times, each 0.37 frame after the one before, over 1000 frames; keyed: the path
// moves 40 px to the right over them. Above the fill, a half-opaque stroke of each width, round
// joins and caps.
std::string CrossingPathJson(int shown, int points, bool keyed,
                             const std::vector<double>& strokeWidths = {});
// data.json of that path, static and filled, its layer in its time for the precomposition's
// first `inFrames` frames only, shown `shown` times over 1000 frames, the showings starting at 0
// and `later` frames earlier in turn: at a frame below inFrames, every other showing is out of
// time (with later at least inFrames).
std::string CrossingPathInAndOutJson(int shown, int points, int inFrames, double later);
// data.json of the overshooting star.
std::string OvershootingStarJson();
// data.json of the frame-by-frame file.
std::string FrameByFrameJson(int layers, int groups);

// The seeds of std::mt19937 at which 40 circles of 64 points (to two decimals), drawn as
// diameter 120 + 100u, centre (100 + 120u, 70 + 100u), overlap into an even-odd union whose
// triangles the mesher's area check refuses.
std::vector<uint32_t> FailedCheckSeeds();
// data.json of `frames` frames: a layer for each of those seeds, its circles under one even-odd
// fill at 40% opacity; drawn after them, `costly` layers each filling the to-and-fro path of 88
// points (far 100) moved 6 to a row over the picture, non-zero; drawn before everything, in frame 0
// alone, `early` more such layers along the bottom. The circles' unions are built and fail their
// check (each takes the coverage route after its union's work); the paths' unions count about
// 9e8 each, so that they are meshed one after another until the frame's union budget runs out,
// one is stopped there and the rest take the coverage route: which of them are meshed depends on
// the work the circles and the early paths took before, in the frame.
std::string BudgetDecidedFillsJson(int costly = 24, int early = 4, int frames = 4);

// The picture a file of polygons or circles under one fill draws, worked out exactly: each
// pixel's share covered by the outlines under the rule, the fill's colour over the background
// by that share.
struct ExactPicture {
    // Closed polygons in the picture's pixels, x and y in turn; none: nothing is covered.
    std::vector<std::vector<double>> outlines;
    bool nonZero = true;
    // Red, green, blue in 0..255: of a pixel covered whole (the fill's colour at its opacity
    // over the background), and of the background.
    double fill[3] = {0, 0, 0};
    double background[3] = {0, 0, 0};
    // The outlines follow curves that the reader cuts into straight pieces (within half a pixel
    // of the curve): a pixel on their edge may lose part of its cover, one a pixel inside may not.
    bool curves = false;
    // The least PSNR in dB of the picture drawn against this one.
    double minimumDb = 40.0;
};

// The files that cost most, each with the frame it is drawn at.
struct ShapeCostFile {
    std::string name;
    std::string fileName;  // "data.json" or "ze.json"
    std::string text;
    int frame = 0;
    // For the coverage route files: what takes that route ("fill", "stroke", "mask group").
    std::string kind;
    // Drawn by the benchmark alone: its size or its time is beyond the host's tests.
    bool benchOnly = false;
    // For polygons and circles under one fill.
    std::optional<ExactPicture> exact;
    // Where the host refuses the file for a bound of the template (exit code 1): the words of
    // its reason.
    std::string refusal;

    size_t bytes() const { return text.size(); }
};
std::vector<ShapeCostFile> ShapeCostFiles();
// The files whose unions pass their measures' bounds (or the frame's budget), drawn from their
// coverage.
std::vector<ShapeCostFile> CoverageRouteFiles();
// 256, 512 and 768 identical squares under one non-zero fill; a ZE2 repeater of 512 rectangles
// at one place under fill rule 1; 1000 overlapping circles filled non-zero; a path of 60000
// (and, with the benchmark's files, 600000) points 10000 px outside the picture; 2000 such
// points shown 1000 times; a 2000 px square copied 99000 times under 4 fills; 36 (and 60 and
// 80) layers of the 99000-circle grid; a zigzag of 60000 points stroked 300, 800 and 2000 px
// wide; with the benchmark's files, the cross-hatch of 98000 rectangles under 1, 4 and 10 fills
// and the crossing path of 20000 points shown once and 100 times, static and keyed.
std::vector<ShapeCostFile> CoverageCostFiles(bool withBenchOnly = true);
// The to-and-fro paths (a fill each, stopped by the work its union counts) of 500, 1000 and 2000
// points 10000 px out and of 300 points 100 px out, and 2000 points far out shown 20 times; with
// the benchmark's files also 200, 300 and 4000 points far out, 200, 500, 1000, 2000 and 4000 at
// 100, and 2000 points far out shown 1000 times.
std::vector<ShapeCostFile> ToAndFroFiles(bool withBenchOnly = true);
// The table of costly files: ShapeCostFiles, CoverageRouteFiles, CoverageCostFiles,
// ToAndFroFiles.
std::vector<ShapeCostFile> CoverageTableFiles(bool withBenchOnly = true);

// The lines of a host's log that say a shape, mask or layer is not drawn or drawn in part: "...
// is not drawn", "... left out", a repeater's copies "bounded to" fewer or its copies of paths
// "held to" fewer. (A star's points held to the bound of a star are its shape, not a loss.)
std::vector<std::string> LeftOutLines(const std::string& log);

}  // namespace TolvaneTest
