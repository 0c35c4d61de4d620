/*
 * Builds the texts of animation files in two JSON forms, Bodymovin (data.json) and ZE2 (ze.json),
 * whose shapes take much work to fill, stroke or mask, and lists them with the picture or refusal
 * expected of them. Small helpers return JSON fragments that the public functions join as plain
 * strings, so commas and brackets have to balance between caller and helper. Random shapes come
 * from seeded generators: a function that returns points and the one that writes the file repeat
 * the same draws and so agree. The list functions at the end call the builders with chosen sizes,
 * and CoverageTableFiles joins their lists.
 */
#include "support/ShapeCostTemplates.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace TolvaneTest {

// Seventeen significant digits bring a finite double back unchanged when the text is parsed, so
// points computed here and points read from a file agree exactly. Whole values print bare: 3e9
// becomes 3000000000. The value must be finite, since nan and inf are not JSON. The longest result
// has 24 characters, which fits the buffer.
std::string JsonNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A layer transform that changes nothing: full opacity, no turn, no move, scale 100 percent. It is
// a bare member without a comma at either end, so the layer texts that splice it in supply the
// commas around it.
const char kBodymovinLayerTransform[] =
    R"("ks": {"o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "p": {"a": 0, "k": [0, 0, 0]},)"
    R"( "a": {"a": 0, "k": [0, 0, 0]}, "s": {"a": 0, "k": [100, 100, 100]}})";

namespace {

constexpr double kPi = 3.141592653589793;

// Two decimals, as exported files give coordinates.
std::string fixed2(double value) {
    // Room for far more than the 10000 px or so that the widest paths written this way reach;
    // snprintf would cut a longer text rather than overrun.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Channels run from 0 to 1, not from 0 to 255. Alpha is fixed at 1, as transparency comes from the
// separate opacity of the fill.
std::string colour(const double rgb[3]) {
    return "[" + JsonNumber(rgb[0]) + ", " + JsonNumber(rgb[1]) + ", " + JsonNumber(rgb[2]) +
           ", 1]";
}

// Takes the colour as finished JSON, from colour() or written out by the caller, and the opacity
// in percent. The rule is fixed at 1, non-zero; the builders that need even-odd write a fill text
// of their own.
std::string fill(const std::string& rgba, double opacity) {
    return R"({"ty": "fl", "c": {"a": 0, "k": )" + rgba + R"(}, "o": {"a": 0, "k": )" +
           JsonNumber(opacity) + R"(}, "r": 1})";
}

// The last item of a Bodymovin group, with each property at its neutral value. toAndFroLayer
// writes its own variant, because there the transform does the moving.
const char kGroupTransform[] =
    R"({"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},)"
    R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}})";

// The "v", "i" and "o" members of a path of straight segments through the points.
std::string pathValue(const std::vector<double>& xy, bool closed, bool twoDecimals) {
    // v gathers the vertices, zero as many [0, 0] handles, used for both the incoming and the
    // outgoing ones. Handles are offsets from their vertex, so zero ones leave the segments
    // straight. The points 0, 0, 10, 5 give v the text [0, 0], [10, 5]. The loop's bound drops a
    // last number that has no partner.
    std::string v, zero;
    // Estimates only, not limits: they save repeated copying while the text of a path of several
    // hundred thousand points grows.
    v.reserve(xy.size() * 10);
    zero.reserve(xy.size() * 4);
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        const char* comma = i ? ", " : "";
        v += std::string(comma) + "[" + (twoDecimals ? fixed2(xy[i]) : JsonNumber(xy[i])) + ", " +
             (twoDecimals ? fixed2(xy[i + 1]) : JsonNumber(xy[i + 1])) + "]";
        zero += std::string(comma) + "[0, 0]";
    }
    return std::string(R"({"c": )") + (closed ? "true" : "false") + R"(, "v": [)" + v +
           "], \"i\": [" + zero + "], \"o\": [" + zero + "]}";
}

// A closed path of straight segments through the points, x and y in turn.
std::string closedPath(const std::vector<double>& xy, bool twoDecimals) {
    return R"({"ty": "sh", "ks": {"a": 0, "k": )" + pathValue(xy, true, twoDecimals) + "}}";
}

// The layer shows from frame in up to, but not including, frame out. The shapes text becomes the
// inside of an array, so its items need commas between them and none after the last.
std::string shapeLayer(int index, int in, int out, const std::string& shapes) {
    return R"({"ddd": 0, "ind": )" + std::to_string(index) +
           R"(, "ty": 4, "nm": "shapes", "sr": 1, )" + kBodymovinLayerTransform +
           R"(, "ao": 0, "ip": )" + std::to_string(in) + R"(, "op": )" + std::to_string(out) +
           R"(, "st": 0, "bm": 0, "shapes": [)" + shapes + "]}";
}

// Time runs at 10 frames a second, so the 10 frames that many builders ask for make one second.
// The layers text goes into the array as it stands, and the layer listed first is drawn on top.
std::string animation(int frames, const std::string& layers) {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": )" + std::to_string(frames) +
           R"(, "w": 320, "h": 240, "nm": "shape cost", "ddd": 0, "assets": [], "layers": [)" +
           layers + "]}";
}

// A 320 x 240 animation of `frames` frames (named name) whose one precomposition (id, of the same
// size) holds inner, a layer's text, shown once for each start over the whole length, starting
// at that frame.
std::string precompShownFrom(const char* name, const char* id, const std::string& inner,
                             const std::vector<double>& starts, int frames) {
    // Each start adds one layer that refers to the same asset, so inner is written once however
    // many showings there are. A negative start means that the showing began before frame 0: with
    // a start of -3.7, frame 0 shows the precomposition at its time 3.7.
    std::string layers;
    for (size_t i = 0; i < starts.size(); ++i) {
        layers += std::string(i ? ", " : "") + R"({"ddd": 0, "ind": )" + std::to_string(i + 1) +
                  R"(, "ty": 0, "nm": ")" + id + R"(", "refId": ")" + id + R"(", "sr": 1, )" +
                  kBodymovinLayerTransform + R"(, "ao": 0, "w": 320, "h": 240, "ip": 0, "op": )" +
                  std::to_string(frames) + R"(, "st": )" + JsonNumber(starts[i]) + R"(, "bm": 0})";
    }
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": )" + std::to_string(frames) +
           R"(, "w": 320, "h": 240, "nm": ")" + name + R"(", "ddd": 0, "assets": [{"id": ")" + id +
           R"(", "w": 320, "h": 240, "layers": [)" + inner + R"(]}], "layers": [)" + layers + "]}";
}

// As precompShownFrom, shown `shown` times: the i-th showing starts at step x i frames.
std::string shownPrecomp(const char* name, const char* id, const std::string& inner, int shown,
                         int frames, double step) {
    // With a step of -0.37 the showings start at 0, -0.37, -0.74 and so on, so in one and the same
    // frame each is 0.37 frames further on than the one before. Animated content then differs from
    // showing to showing, while static content looks the same in all.
    std::vector<double> starts;
    for (int i = 0; i < shown; ++i) starts.push_back(step * i);
    return precompShownFrom(name, id, inner, starts, frames);
}

// One property that holds a plain number, used for copies, rules, opacities and angles. Whole
// numbers pass through as doubles and still print without a decimal point.
std::string ze2Number(const char* match, double value) {
    return std::string(R"({"m": ")") + match + R"(", "g": 0, "t": 5, "v": )" + JsonNumber(value) +
           "}";
}

// A red fill; rule 1 non-zero, 2 even-odd, 0 the fill's default (even-odd).
std::string ze2Fill(int index, int rule = 0) {
    // Rule 0 leaves the rule property out altogether instead of writing a value, so the reader's
    // own default applies.
    return R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]})" +
           (rule ? ", " + ze2Number("ADBE Vector Fill Rule", rule) : std::string()) + "]}";
}

// A ZE2 shape layer of the index whose root group holds the items.
std::string ze2Layer(int index, const std::string& items) {
    // Opens the layer's outer group and the root group and closes both, so items is only the
    // inside of the innermost list.
    return R"({"l": 4, "f": 133, "a": )" + std::to_string(index) +
           R"(, "r": [0, 0, 10], "ss": {"m": "ADBE Vector Layer", "g": 1, "gs": [{"m":)"
           R"( "ADBE Root Vectors Group", "g": 2, "gs": [)" +
           items + "]}]}}";
}

// Puts the layers into the one composition m, which is also named as the main one, with the same
// picture size and frame rate as animation().
std::string ze2Template(const std::string& layers) {
    return R"({"type": 1, "main": "m", "fps": 10, "duration": 10, "size": [320, 240],)"
           R"( "assets": [], "comps": [{"name": "m", "duration": 10, "size": [320, 240],)"
           R"( "layers": [)" +
           layers + "]}]}";
}

// The group's own index is fixed at 0. The builders that set it beside a repeater and fills
// therefore number the repeater 1 and the fills from 2.
std::string ze2Group(const std::string& items) {
    return R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m": "ADBE Vectors Group",)"
           R"( "g": 2, "gs": [)" +
           items + "]}]}";
}

std::string ze2Shapes(const std::string& items) { return ze2Template(ze2Layer(1, items)); }

// Each copy lies (dx, dy) further than the one before: with dx 2 and dy 0, three copies stand at
// 0, 2 and 4 px from the original place.
std::string ze2Repeater(int index, int copies, double dx, double dy) {
    return R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [)" + ze2Number("ADBE Vector Repeater Copies", copies) +
           R"(, {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [{"m":)"
           R"( "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [)" +
           JsonNumber(dx) + ", " + JsonNumber(dy) + "]}]}]}";
}

// The points of a cubic quarter-circle outline of an ellipse item of diameter d about (cx, cy),
// as the reader builds it (four cubic arcs, handles 0.5523 of the radius), each arc cut into
// `steps` straight pieces: the curve itself within a thousandth of a pixel at 64 steps.
std::vector<double> ellipseOutline(double cx, double cy, double d, int steps) {
    constexpr double kHandle = 0.5522847771644592;
    const double r = d / 2;
    // The arcs' ends clockwise on screen from the top, and their handles.
    const double ends[5][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    std::vector<double> xy;
    for (int q = 0; q < 4; ++q) {
        const double* a = ends[q];
        const double* b = ends[q + 1];
        // The handle leaves a along the tangent towards b and reaches b along it.
        const double p1[2] = {a[0] + kHandle * b[0], a[1] + kHandle * b[1]};
        // On the unit circle the first arc, from (0, -1) to (1, 0), gets the handles (0.5523, -1)
        // and (1, -0.5523). Scaling by r and moving to the centre come last, in the two lines that
        // store the point.
        const double p2[2] = {b[0] + kHandle * a[0], b[1] + kHandle * a[1]};
        // s stops short of steps, so an arc gives its start but not its end, which the next arc
        // gives as its own start; the last end is the very first point. No point is doubled, and
        // 64 steps make 4 x 64 = 256 points.
        for (int s = 0; s < steps; ++s) {
            const double t = static_cast<double>(s) / steps, u = 1 - t;
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            xy.push_back(cx + r * (w0 * a[0] + w1 * p1[0] + w2 * p2[0] + w3 * b[0]));
            xy.push_back(cy + r * (w0 * a[1] + w1 * p1[1] + w2 * p2[1] + w3 * b[1]));
        }
    }
    return xy;
}

}  // namespace

// Gives six numbers for each group, the x and y of three corners, so group g begins at index 6 g;
// TrianglesJson cuts the triangles out by that rule. The draws depend on nothing but the layer's
// fields, so a second call with the same layer returns the same corners.
std::vector<double> TriangleCorners(const TriangleLayer& layer) {
    std::mt19937 random(layer.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> corners;
    for (int g = 0; g < layer.groups; ++g) {
        if (layer.identical && g > 0) {
            corners.insert(corners.end(), corners.begin(), corners.begin() + 6);
            continue;
        }
        // x and y are the top left of a square of side layer.size that holds the triangle. Stacked
        // squares are centred on (160, 120), spread ones stay inside the picture: with size 40, x
        // runs from 0 to 280. The fixed places use up no random numbers, so for one seed the
        // stacked and the spread triangles differ in shape as well as in place.
        const double x = layer.stacked || layer.identical ? 160.0 - layer.size / 2
                                                          : unit(random) * (320 - layer.size);
        const double y = layer.stacked || layer.identical ? 120.0 - layer.size / 2
                                                          : unit(random) * (240 - layer.size);
        for (int k = 0; k < 3; ++k) {
            double cx, cy;
            if (layer.aroundCentre) {
                // One corner in each third of the turn round the centre, at least a fifth of
                // the size away: the centre lies inside.
                const double a = 2 * kPi * (k + 0.2 + 0.6 * unit(random)) / 3;
                // Between 0.2 and 0.5 of the size, so these corners do not leave the square
                // either.
                const double r = layer.size * (0.2 + 0.3 * unit(random));
                cx = x + layer.size / 2 + r * std::cos(a);
                cy = y + layer.size / 2 + r * std::sin(a);
            } else {
                cx = x + unit(random) * layer.size;
                cy = y + unit(random) * layer.size;
            }
            // Rounded here to the two decimals that TrianglesJson writes for ordinary groups, so
            // the returned corners are the ones in the file and not finer values that the text
            // would lose.
            corners.push_back(std::round(cx * 100) / 100);
            corners.push_back(std::round(cy * 100) / 100);
        }
    }
    return corners;
}

std::string TrianglesJson(const TriangleLayer& layer) {
    const std::vector<double> corners = TriangleCorners(layer);
    // The colours come from a generator of their own with an altered seed. They neither repeat the
    // draws that placed the corners nor shift them, so asking for random colours leaves the
    // geometry as it is.
    std::mt19937 random(layer.seed ^ 0x5bd1e995u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string shapes;
    for (int g = 0; g < layer.groups; ++g) {
        double rgb[3] = {layer.groupColour[0], layer.groupColour[1], layer.groupColour[2]};
        // A negative red in groupColour asks for a random colour for each group; otherwise the
        // groups share the given one.
        if (rgb[0] < 0) {
            for (double& c : rgb) c = std::round(unit(random) * 100) / 100;
        }
        std::vector<double> triangle(corners.begin() + g * 6, corners.begin() + g * 6 + 6);
        std::string path = closedPath(triangle, true);
        if (layer.identical) {
            // The same corners up to a rounding: a thousandth of a pixel this way or that, as
            // exported copies moved to one place by their transforms often are.
            for (size_t k = 0; k < triangle.size(); ++k)
                triangle[k] += 0.001 * static_cast<double>((g + static_cast<int>(k)) % 3 - 1);
            // Written in full, since two decimals would round the thousandths away and make the
            // copies equal. In group 0 the first three numbers move by -0.001, 0 and 0.001; in
            // group 1 by 0, 0.001 and -0.001.
            path = closedPath(triangle, false);
        }
        shapes += R"({"ty": "gr", "it": [)" + path + ", " + fill(colour(rgb), layer.groupOpacity) +
                  ", " + kGroupTransform + "]}, ";
    }
    // This fill stands beside the groups, not inside one, so it paints the paths of all of them
    // together. Each group's text ends in a comma and needs something to follow it, which this
    // fill provides; with no groups it stands alone.
    shapes += fill(colour(layer.topColour), layer.topOpacity);
    return animation(10, shapeLayer(1, 0, 10, shapes));
}

// The corners of one polygon that crosses itself at random, rounded to what the file will hold.
// RandomPathJson calls this with the same arguments, so a caller can get the outline of a file by
// repeating its vertices and seed. The numbers are repeatable with one standard library, but the
// standard does not fix what uniform_real_distribution makes of the generator's output, so another
// library may give another path.
std::vector<double> RandomPathPoints(int vertices, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> xy;
    for (int i = 0; i < vertices; ++i) {
        xy.push_back(std::round(unit(random) * 320 * 100) / 100);
        xy.push_back(std::round(unit(random) * 240 * 100) / 100);
    }
    return xy;
}

// One path, one opaque red non-zero fill: the cost lies in the crossings, whose number grows
// roughly with the square of the vertices.
std::string RandomPathJson(int vertices, uint32_t seed) {
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" +
                                        closedPath(RandomPathPoints(vertices, seed), true) + ", " +
                                        fill("[1, 0, 0, 1]", 100) + ", " + kGroupTransform + "]}"));
}

// A closed star about the picture's centre whose corners lie in turn 60 and 110 px out. Four
// vertices would give (220, 120), (160, 230), (100, 120) and (160, 10). An even count is needed
// for the turn to hold across the closing segment. With 10000 vertices neighbouring tips are about
// 0.14 px apart, so many spikes share each pixel.
std::string SpikyPathJson(int vertices, bool stroke) {
    std::vector<double> xy;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * kPi * i / vertices;
        const double r = i % 2 ? 110.0 : 60.0;
        xy.push_back(160 + r * std::cos(a));
        xy.push_back(120 + r * std::sin(a));
    }
    // The stroke has round caps and joins and is 3 px wide, far more than the distance between the
    // spikes, so the outlines of neighbouring spikes overlap heavily.
    const std::string paint =
        stroke ? R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 100},)"
                 R"( "w": {"a": 0, "k": 3}, "lc": 2, "lj": 2})"
               : fill("[1, 0, 0, 1]", 100);
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" + closedPath(xy, true) + ", " +
                                        paint + ", " + kGroupTransform + "]}"));
}

// One repeater inside a group that another repeater copies, so the counts multiply: copies of 1000
// ask for 1000 x 1000 = a million rectangles from a very short text.
std::string NestedRepeatersJson(int copies) {
    // Left without its opening brace, because the two uses put different indices in front: 2
    // inside, after the rectangle and the fill, and 1 outside, after the inner group.
    const std::string repeater = R"("m": "ADBE Vector Filter - Repeater", "g": 1, "gs": [)" +
                                 ze2Number("ADBE Vector Repeater Copies", copies) + "]}";
    const std::string inner =
        R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m": "ADBE Vectors Group",)"
        R"( "g": 2, "gs": [{"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [)"
        R"({"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [4, 4]}]}, )" +
        ze2Fill(1) + R"(, {"i": 2, )" + repeater + "]}]}";
    return ze2Shapes(R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m":)"
                     R"( "ADBE Vectors Group", "g": 2, "gs": [)" +
                     inner + R"(, {"i": 1, )" + repeater + "]}]}");
}

std::string RepeatedCirclesJson(int copies, bool stroke, int strokes) {
    const std::string circle =
        R"({"m": "ADBE Vector Shape - Ellipse", "g": 1, "i": 0, "gs": [)"
        R"({"m": "ADBE Vector Ellipse Size", "g": 0, "t": 4, "v": [60, 60]},)"
        R"( {"m": "ADBE Vector Ellipse Position", "g": 0, "t": 3, "v": [60, 120]}]})";
    const std::string repeater =
        R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": 1, "gs": [)" +
        ze2Number("ADBE Vector Repeater Copies", copies) +
        R"(, {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [{"m":)"
        R"( "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [)" +
        JsonNumber(200.0 / copies) + ", 0]}]}]}";
    // The strokes argument counts only when stroke is set, and must then be at least 1: with no
    // paint at all the comma after the repeater would be left hanging. Indices run on from 2,
    // behind the circle and the repeater.
    std::string paint;
    for (int k = 0; stroke && k < strokes; ++k) {
        paint += std::string(k ? ", " : "") +
                 R"({"m": "ADBE Vector Graphic - Stroke", "g": 1, "i": )" + std::to_string(2 + k) +
                 R"(, "gs": [{"m": "ADBE Vector Stroke Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]},)"
                 R"( {"m": "ADBE Vector Stroke Width", "g": 0, "t": 5, "v": 2}]})";
    }
    if (!stroke) {
        // The half-transparent alpha shows how often a place is painted: the overlapping circles
        // under a single fill are to be painted once, not once for each copy.
        paint = R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 2, "gs": [)"
                R"({"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [0, 1, 0, 0.5]}]})";
    }
    return ze2Shapes(R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m":)"
                     R"( "ADBE Vectors Group", "g": 2, "gs": [)" +
                     circle + ", " + repeater + ", " + paint + "]}]}");
}

// points is a double so that counts beyond the range of a 32-bit int, such as 3e9, can be written.
std::string ZE2StarJson(double points) {
    return ze2Shapes(R"({"m": "ADBE Vector Shape - Star", "g": 1, "i": 0, "gs": [)" +
                     ze2Number("ADBE Vector Star Points", points) + "]}, " + ze2Fill(1));
}

// The number of points is keyed from 3 to 5, but the first ease handle lies 5e9 times the step
// above its start. Between the keys the value therefore soars: three frames in, the curve stands
// near 2.1e9 steps of 2, which asks for about 4e9 points, although both keyed values are small.
std::string OvershootingStarJson() {
    const std::string star =
        R"({"ty": "sr", "sy": 1, "d": 1, "pt": {"a": 1, "k": [{"t": 0, "s": [3],)"
        R"( "o": {"x": [0.5], "y": [5e9]}, "i": {"x": [0.5], "y": [1]}}, {"t": 10, "s": [5]}]},)"
        R"( "p": {"a": 0, "k": [160, 120]}, "r": {"a": 0, "k": 0},)"
        R"( "ir": {"a": 0, "k": 40}, "is": {"a": 0, "k": 0},)"
        R"( "or": {"a": 0, "k": 100}, "os": {"a": 0, "k": 0}})";
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" + star + ", " +
                                        fill("[1, 0, 0, 1]", 100) + ", " + kGroupTransform + "]}"));
}

// Layer l shows in frame l alone, from l up to l + 1, so one frame draws only one layer's groups
// while the whole file holds layers x groups paths. With 240 layers of 45 groups that is 10800
// paths, 45 of them in any one frame.
std::string FrameByFrameJson(int layers, int groups) {
    std::string text;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int l = 0; l < layers; ++l) {
        std::string shapes;
        for (int g = 0; g < groups; ++g) {
            std::vector<double> xy;
            // Centres keep 20 px from the picture's edges and the radius stays below 15 px, so no
            // outline is cut off by the edge.
            const double cx = 20 + unit(random) * 280, cy = 20 + unit(random) * 200;
            for (int k = 0; k < 8; ++k) {
                const double a = 2 * kPi * k / 8, r = 5 + unit(random) * 10;
                xy.push_back(cx + r * std::cos(a));
                xy.push_back(cy + r * std::sin(a));
            }
            shapes += std::string(g ? ", " : "") + R"({"ty": "gr", "it": [)" +
                      closedPath(xy, true) + ", " + fill("[0.9, 0.4, 0.1, 1]", 100) +
                      R"(, {"ty": "st", "c": {"a": 0, "k": [0, 0, 0, 1]}, "o": {"a": 0, "k": 100},)"
                      R"( "w": {"a": 0, "k": 1}, "lc": 2, "lj": 2}, )" +
                      kGroupTransform + "]}";
        }
        text += std::string(l ? ", " : "") + shapeLayer(l + 1, l, l + 1, shapes);
    }
    return animation(layers, text);
}

// The repeater moves its copies by (0, 0), so they lie exactly on one another. Under the non-zero
// rule any number of copies looks like one rectangle; under even-odd an even number cancels out
// and an odd number leaves one.
std::string StackedRectanglesJson(int copies, int rule) {
    const std::string rect =
        R"({"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [)"
        R"({"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [40, 40]},)"
        R"( {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [160, 120]}]})";
    const std::string repeater =
        R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": 1, "gs": [)" +
        ze2Number("ADBE Vector Repeater Copies", copies) + ", " +
        ze2Number("ADBE Vector Repeater Offset", 0) +
        R"(, {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [{"m":)"
        R"( "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [0, 0]}]}]})";
    return ze2Shapes(R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m":)"
                     R"( "ADBE Vectors Group", "g": 2, "gs": [)" +
                     rect + ", " + repeater + ", " + ze2Fill(2, rule) + "]}]}");
}

namespace {

// Centre and diameter in pixels, after rounding to two decimals.
struct Circle {
    double cx, cy, d;
};

// The circles of the overlapping circles file; with the text of each item's size and place.
std::vector<Circle> overlappingCircles(int circles, std::vector<std::string>* items = nullptr) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Circle> out;
    for (int i = 0; i < circles; ++i) {
        // Diameters run from 120 to 220 px and centres stay within 60 px across and 50 px down of
        // (160, 120), so the circles overlap heavily in the middle of the picture.
        const double d = std::round((120 + unit(random) * 100) * 100) / 100;
        const double cx = 100 + unit(random) * 120, cy = 70 + unit(random) * 100;
        out.push_back({std::round(cx * 100) / 100, std::round(cy * 100) / 100, d});
        if (items) {
            items->push_back(R"({"ty": "el", "d": 1, "s": {"a": 0, "k": [)" + JsonNumber(d) + ", " +
                             JsonNumber(d) + R"(]}, "p": {"a": 0, "k": [)" + fixed2(cx) + ", " +
                             fixed2(cy) + "]}}");
        }
    }
    return out;
}

}  // namespace

// The circles stand as separate paths in one group under one fill, so the rule (1 non-zero, 2
// even-odd) decides over all of them together. Had each a fill of its own, the two rules would
// give the same picture.
std::string OverlappingCirclesJson(int circles, int rule) {
    std::vector<std::string> items;
    overlappingCircles(circles, &items);
    std::string group;
    for (const std::string& item : items) group += item + ", ";
    const std::string paint = R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]},)"
                              R"( "o": {"a": 0, "k": 100}, "r": )" +
                              std::to_string(rule) + "}";
    return animation(
        10, shapeLayer(1, 0, 10,
                       R"({"ty": "gr", "it": [)" + group + paint + ", " + kGroupTransform + "]}"));
}

// One outline of 256 points for each circle, to compare a drawing of OverlappingCirclesJson with.
// The count has to be the same as the file's, because under even-odd one circle more or less turns
// covered places into empty ones.
std::vector<std::vector<double>> OverlappingCircleOutlines(int circles) {
    std::vector<std::vector<double>> outlines;
    for (const Circle& c : overlappingCircles(circles))
        outlines.push_back(ellipseOutline(c.cx, c.cy, c.d, 64));
    return outlines;
}

// A red layer of the size of the picture under masks that each cross themselves at random. In
// difference mode each mask inverts what the ones before it left, so none can be skipped or merged
// without changing the result, and their order in the list is the order of combining.
std::string DifferenceMasksJson(int masks, int points) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string list;
    for (int m = 0; m < masks; ++m) {
        std::string v, zero;
        for (int k = 0; k < points; ++k) {
            const char* comma = k ? ", " : "";
            v += std::string(comma) + "[" + fixed2(unit(random) * 320) + ", " +
                 fixed2(unit(random) * 240) + "]";
            zero += std::string(comma) + "[0, 0]";
        }
        list += std::string(m ? ", " : "") +
                R"({"mode": "f", "inv": false, "o": {"a": 0, "k": 100}, "x": {"a": 0, "k": 0},)"
                R"( "pt": {"a": 0, "k": {"c": true, "v": [)" +
                v + "], \"i\": [" + zero + "], \"o\": [" + zero + "]}}}";
    }
    const std::string layer =
        R"({"ddd": 0, "ind": 1, "ty": 1, "nm": "solid", "sr": 1, )" +
        std::string(kBodymovinLayerTransform) +
        R"(, "ao": 0, "ip": 0, "op": 10, "st": 0, "bm": 0, "sc": "#ff0000", "sw": 320,)"
        R"( "sh": 240, "hasMask": true, "masksProperties": [)" +
        list + "]}";
    return animation(10, layer);
}

std::string StrokedRingPrecompJson(int shown, int points) {
    std::mt19937 random(13);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> xy;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * kPi * i / points, r = 100 + (unit(random) - 0.5) * 4;
        xy.push_back(160 + r * std::cos(a));
        xy.push_back(120 + r * std::sin(a));
    }
    const std::string stroke =
        R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 100},)"
        R"( "w": {"a": 1, "k": [{"t": 0, "s": [2], "o": {"x": [0.5], "y": [0.5]},)"
        R"( "i": {"x": [0.5], "y": [0.5]}}, {"t": 10, "s": [30]}]}, "lc": 2, "lj": 2})";
    const std::string ring = shapeLayer(1, 0, 10,
                                        R"({"ty": "gr", "it": [)" + closedPath(xy, true) + ", " +
                                            stroke + ", " + kGroupTransform + "]}");
    // Each from its own start: at one frame each shows its own width.
    return shownPrecomp("rings", "ring", ring, shown, 10, -9.0 / shown);
}

namespace {

// The items of a circle grid's group: a row of circles made by one repeater, copied by another,
// under `fills` fills.
std::string circleGrid(int fills, int columns, int rows) {
    const std::string circle =
        R"({"m": "ADBE Vector Shape - Ellipse", "g": 1, "i": 0, "gs": [)"
        R"({"m": "ADBE Vector Ellipse Size", "g": 0, "t": 4, "v": [1.2, 1.2]},)"
        R"( {"m": "ADBE Vector Ellipse Position", "g": 0, "t": 3, "v": [1, 1]}]})";
    const std::string row = ze2Group(circle + ", " + ze2Repeater(1, columns, 2, 0));
    std::string paint;
    for (int k = 0; k < fills; ++k) {
        paint +=
            R"(, {"m": "ADBE Vector Graphic - Fill", "g": 1, "i": )" + std::to_string(2 + k) +
            R"(, "gs": [{"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [0, 0.5, 1, 1]}]})";
    }
    return ze2Group(row + ", " + ze2Repeater(1, rows, 0, 2) + paint);
}

}  // namespace

// All the fills lie over one grid in one group, so they share the same shape and differ in nothing
// but their index.
std::string CircleGridFillsJson(int fills, int columns, int rows) {
    return ze2Shapes(circleGrid(fills, columns, rows));
}

// Unlike CircleGridFillsJson, each layer here carries a whole grid of its own under a single fill,
// so the same shape recurs in separate layers.
std::string CircleGridLayersJson(int layers, int columns, int rows) {
    std::string list;
    for (int l = 0; l < layers; ++l)
        list += std::string(l ? ", " : "") + ze2Layer(l + 1, circleGrid(1, columns, rows));
    return ze2Template(list);
}

// The sides fall inside pixels on purpose of measuring: the left and right columns are covered by
// three quarters (100.25 to 101), the top and bottom rows by half. An edge that is weighted
// wrongly, or added up once for each copy, shows there.
std::vector<double> IdenticalSquareCorners() {
    return {100.25, 60.5, 219.75, 60.5, 219.75, 179.5, 100.25, 179.5};
}

// The copies are equal to the last digit and wind the same way, so under the one non-zero fill
// they must look like a single square, edges included. Each path's trailing comma leads on to the
// fill.
std::string IdenticalSquaresJson(int copies) {
    const std::string square = closedPath(IdenticalSquareCorners(), false);
    std::string items;
    for (int i = 0; i < copies; ++i) items += square + ", ";
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" + items + fill("[1, 0, 0, 1]", 100) +
                                        ", " + kGroupTransform + "]}"));
}

// The rectangle of StackedRectanglesJson as corners: 40 px wide and high about (160, 120). A
// change of the size or place there has to be made here too.
std::vector<double> StackedRectangleCorners() { return {140, 100, 180, 100, 180, 140, 140, 140}; }

namespace {

// Points alternating between a and b, x and y in turn.
std::vector<double> alternating(int points, const double a[2], const double b[2]) {
    std::vector<double> xy;
    xy.reserve(static_cast<size_t>(points) * 2);
    for (int i = 0; i < points; ++i) {
        xy.push_back(i % 2 ? b[0] : a[0]);
        xy.push_back(i % 2 ? b[1] : a[1]);
    }
    return xy;
}

// 10000 px beyond the 320 x 240 picture on opposite sides: every piece of the path crosses
// the whole picture.
const double kFarTopLeft[2] = {-10000, -10000};
// Each of these is 10000 px beyond the picture's 320 x 240, and opposite corners pair up: top left
// with bottom right, bottom left with top right.
const double kFarBottomRight[2] = {10320, 10240};
const double kFarBottomLeft[2] = {-10000, 10240};
const double kFarTopRight[2] = {10320, -10000};

}  // namespace

// All the segments run back and forth along one straight line, so the path encloses no area and
// paints nothing, however many points it has.
std::string FarPathJson(int points) {
    return animation(
        10, shapeLayer(1, 0, 10,
                       R"({"ty": "gr", "it": [)" +
                           closedPath(alternating(points, kFarTopLeft, kFarBottomRight), false) +
                           ", " + fill("[1, 0, 0, 1]", 100) + ", " + kGroupTransform + "]}"));
}

std::string FarPathPrecompJson(int shown, int points) {
    // Keyed from one diagonal of the picture to the other over 400 frames: each showing, from
    // its own start, draws a path of its own.
    const std::string from =
        pathValue(alternating(points, kFarTopLeft, kFarBottomRight), true, false);
    // Same number of points in the same order as the first key, so each point has a partner to
    // move towards: a travels down the left side while b travels up the right. At any moment the
    // points alternate between just two places, so the path still covers nothing.
    const std::string to =
        pathValue(alternating(points, kFarBottomLeft, kFarTopRight), true, false);
    const std::string path =
        R"({"ty": "sh", "ks": {"a": 1, "k": [{"t": 0, "s": [)" + from +
        R"(], "o": {"x": 0.5, "y": 0.5}, "i": {"x": 0.5, "y": 0.5}}, {"t": 400, "s": [)" + to +
        "]}]}}";
    const std::string layer =
        shapeLayer(1, 0, 1000,
                   R"({"ty": "gr", "it": [)" + path + ", " + fill("[1, 0, 0, 1]", 100) + ", " +
                       kGroupTransform + "]}");
    // Showing i is 0.37 i frames ahead, so a thousand showings spread over about 370 of the 400
    // frames between the keys. None has reached the last key in the 10 frames played, where they
    // would all turn into the same path.
    return shownPrecomp("paths", "path", layer, shown, 10, -0.37);
}

// After the start at (-far, 120) the path swings between y = -far and y = far near x = far, each
// end creeping outwards by hundredths. For far = 100 it begins (-100, 120), (100, -100), (100,
// 100.01), (100.02, -100), (100, 100.03). The long edges are nearly but not quite parallel and
// keep crossing at very small angles. The offset starts again at 0 after 1000 steps, so it stays
// below 10 px.
std::vector<double> ToAndFroPoints(int points, double far) {
    std::vector<double> xy{-far, 120};
    xy.reserve(static_cast<size_t>(points) * 2);
    for (int k = 0; k + 1 < points; ++k) {
        const double e = (k % 1000) * 0.01;
        xy.push_back(k % 2 == 0 ? far + e : far);
        xy.push_back(k % 2 == 0 ? -far : far + e);
    }
    return xy;
}

namespace {

// The to-and-fro path filled opaque red under the non-zero rule, in a group.
std::string toAndFroGroup(int points, double far) {
    return R"({"ty": "gr", "it": [)" + closedPath(ToAndFroPoints(points, far), true) + ", " +
           fill("[1, 0, 0, 1]", 100) + ", " + kGroupTransform + "]}";
}

}  // namespace

std::string ToAndFroJson(int points, double far) {
    return animation(10, shapeLayer(1, 0, 10, toAndFroGroup(points, far)));
}

// The path is static, so the different starts change nothing: each showing paints the same opaque
// outline and the picture equals that of one. The layer's 1000 frames are long enough that even
// the thousandth showing, some 370 frames ahead, has not ended.
std::string ToAndFroPrecompJson(int shown, int points, double far) {
    return shownPrecomp("paths", "path", shapeLayer(1, 0, 1000, toAndFroGroup(points, far)), shown,
                        10, -0.37);
}

// A square from -840 to 1160 across and -880 to 1120 down, copied to the right by less than copies
// / 1000 px in all. For 99000 copies that is under 99 px, so even the last one covers the whole
// picture. The division drops a remainder, so copies is to be a multiple of 1000.
std::string WideSquareCopiesJson(int copies, int fills) {
    const std::string rect =
        R"({"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [)"
        R"({"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [2000, 2000]},)"
        R"( {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [160, 120]}]})";
    std::string paint;
    for (int k = 0; k < fills; ++k) paint += ", " + ze2Fill(2 + k, 1);
    // One repeater makes at most 1000 copies: 1000 copies 0.001 px apart, copied again 1 px
    // apart, one after another.
    const std::string row = ze2Group(rect + ", " + ze2Repeater(1, 1000, 0.001, 0));
    return ze2Shapes(ze2Group(row + ", " + ze2Repeater(1, copies / 1000, 1, 0) + paint));
}

// The points sweep from x = 0 to 320 while y jumps between 20 and 220. With 60000 points the steps
// are about 0.005 px, finer than the two decimals written, so neighbours often share an x. points
// must be at least 2, as the step divides by points - 1.
std::string WideZigzagStrokeJson(double width, int points) {
    std::vector<double> xy;
    xy.reserve(static_cast<size_t>(points) * 2);
    for (int i = 0; i < points; ++i) {
        xy.push_back(320.0 * i / (points - 1));
        xy.push_back(i % 2 ? 220.0 : 20.0);
    }
    const std::string stroke =
        R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 50},)"
        R"( "w": {"a": 0, "k": )" +
        JsonNumber(width) + R"(}, "lc": 2, "lj": 2})";
    // The path is written out here because closedPath would add a segment from the last point back
    // to the first; this zigzag has to stay open.
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [{"ty": "sh", "ks": {"a": 0, "k": )" +
                                        pathValue(xy, false, true) + "}}, " + stroke + ", " +
                                        kGroupTransform + "]}"));
}

namespace {

// A ZE2 group (item `index`) of the items whose transform turns them by `degrees` about (160, 120)
// and then moves them by (dx, 0).
std::string ze2TurnedGroup(int index, const std::string& items, double degrees, double dx) {
    return R"({"m": "ADBE Vector Group", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vectors Group",)"
           R"( "g": 2, "gs": [)" +
           items +
           R"(]}, {"m": "ADBE Vector Transform Group", "g": 1, "gs": [{"m": "ADBE Vector)"
           R"( Anchor", "g": 0, "t": 3, "v": [160, 120]}, {"m": "ADBE Vector Position", "g": 0,)"
           R"( "t": 3, "v": [)" +
           JsonNumber(160 + dx) + R"(, 120]}, )" + ze2Number("ADBE Vector Rotation", degrees) +
           "]}]}";
}

// A ZE2 fill of the colour at the opacity in percent, non-zero.
std::string ze2ColourFill(int index, const char* rgba, double opacity) {
    return R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": )" + rgba + "}, " +
           ze2Number("ADBE Vector Fill Opacity", opacity) + ", " +
           ze2Number("ADBE Vector Fill Rule", 1) + "]}";
}

// The two families of the cross-hatch, moved by (dx, 0).
std::string crossHatchFamilies(const CrossHatch& hatch, double dx) {
    const double width = hatch.bands * hatch.copies * hatch.apart;
    const std::string rect = R"({"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [)"
                             R"({"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [1, 1000]},)"
                             R"( {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [)" +
                             JsonNumber(160 - width / 2) + ", 120]}]}";
    const std::string band = ze2Group(rect + ", " + ze2Repeater(1, hatch.copies, hatch.apart, 0));
    const std::string family =
        band + ", " + ze2Repeater(1, hatch.bands, hatch.copies * hatch.apart, 0);
    return ze2TurnedGroup(0, family, 20, dx) + ", " + ze2TurnedGroup(1, family, -20, dx);
}

}  // namespace

// With separate set, each fill has a group with both families in it; otherwise the families are
// written once and the fills are listed after them, painting the same shape. With a shift of 0
// both forms describe the same places, but only the second says so in its structure.
std::string CrossHatchJson(const CrossHatch& hatch) {
    std::string items;
    if (hatch.separate) {
        // Each fill over a copy of its own, hatch.shift px to the right of the one before.
        for (int k = 0; k < hatch.fills; ++k) {
            items += std::string(k ? ", " : "") +
                     ze2Group(crossHatchFamilies(hatch, k * hatch.shift) + ", " +
                              ze2ColourFill(2, "[1, 0.5, 0, 1]", hatch.opacity));
        }
    } else {
        // The families take indices 0 and 1 in the group, so the fills are numbered from 2. Each
        // fill is added with a leading comma, which is right only because the families come first.
        items = crossHatchFamilies(hatch, 0);
        for (int k = 0; k < hatch.fills; ++k)
            items += ", " + ze2ColourFill(2 + k, "[1, 0.5, 0, 1]", hatch.opacity);
        items = ze2Group(items);
    }
    return ze2Shapes(items);
}

namespace {

// The crossing path's points: alternately above and below the picture at random x.
std::vector<double> crossingPoints(int points) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0.0, 320.0);
    std::vector<double> xy;
    xy.reserve(static_cast<size_t>(points) * 2);
    for (int i = 0; i < points; ++i) {
        xy.push_back(std::round(x(random) * 100) / 100);
        xy.push_back(i % 2 ? 245.0 : -5.0);
    }
    return xy;
}

}  // namespace

// One path under a fill, optionally with strokes, in a precomposition shown several times. Static
// showings all draw the same outline. Keyed ones do not: each is 0.37 frames ahead of the one
// before, which puts it 0.0148 px further right, so a hundred showings need a hundred outlines
// although they look nearly alike.
std::string CrossingPathJson(int shown, int points, bool keyed,
                             const std::vector<double>& strokeWidths) {
    const std::vector<double> xy = crossingPoints(points);
    std::vector<double> moved;
    std::string path;
    if (keyed) {
        // 40 px to the right over 1000 frames.
        moved = xy;
        // Steps of two touch the x of each point and leave the heights alone, so the segments
        // still reach across the picture.
        for (size_t i = 0; i < moved.size(); i += 2) moved[i] += 40.0;
        path = R"({"ty": "sh", "ks": {"a": 1, "k": [{"t": 0, "s": [)" + pathValue(xy, true, true) +
               R"(], "o": {"x": 0.5, "y": 0.5}, "i": {"x": 0.5, "y": 0.5}}, {"t": 1000, "s": [)" +
               pathValue(moved, true, true) + "]}]}}";
    } else {
        path = closedPath(xy, true);
    }
    // Each stroke's text ends in a comma because the fill always comes after. Listed before the
    // fill, the strokes are drawn on top of it, at half opacity.
    std::string strokes;
    for (double width : strokeWidths) {
        strokes += R"({"ty": "st", "c": {"a": 0, "k": [1, 1, 0, 1]}, "o": {"a": 0, "k": 50},)"
                   R"( "w": {"a": 0, "k": )" +
                   JsonNumber(width) + R"(}, "lc": 2, "lj": 2}, )";
    }
    const std::string layer =
        shapeLayer(1, 0, 1000,
                   R"({"ty": "gr", "it": [)" + path + ", " + strokes + fill("[0, 0.6, 1, 1]", 100) +
                       ", " + kGroupTransform + "]}");
    return shownPrecomp("crossing", "path", layer, shown, 1000, -0.37);
}

// The showings alternate between a start of 0 and one of -later, and the layer ends after
// inFrames. With inFrames 20 and later 5, all show up to frame 14, the odd ones are gone from
// frame 15 and the even ones from frame 20. The number of showings of one and the same shape thus
// changes while the file plays.
std::string CrossingPathInAndOutJson(int shown, int points, int inFrames, double later) {
    const std::string layer =
        shapeLayer(1, 0, inFrames,
                   R"({"ty": "gr", "it": [)" + closedPath(crossingPoints(points), true) + ", " +
                       fill("[0, 0.6, 1, 1]", 100) + ", " + kGroupTransform + "]}");
    std::vector<double> starts;
    for (int i = 0; i < shown; ++i) starts.push_back(i % 2 ? -later : 0.0);
    return precompShownFrom("crossing", "path", layer, starts, 1000);
}

std::vector<ShapeCostFile> ShapeCostFiles() {
    TriangleLayer spread;
    TriangleLayer stacked;
    stacked.stacked = true;
    TriangleLayer items2200;
    // Each group holds a path, a fill and a transform: 733 x 3 = 2199 items, and the fill over all
    // the groups makes 2200.
    items2200.groups = 733;
    // The refusal below is attached by position, to entry 5, the nested repeaters. A file added
    // before that entry shifts it, and the index has to follow.
    std::vector<ShapeCostFile> files = {
        {"triangles spread", "data.json", TrianglesJson(spread), 0},
        {"triangles stacked", "data.json", TrianglesJson(stacked), 0},
        {"triangles 2200 items", "data.json", TrianglesJson(items2200), 0},
        {"spiky path 10000", "data.json", SpikyPathJson(10000, false), 0},
        {"spiky path 10000 stroked", "data.json", SpikyPathJson(10000, true), 0},
        {"nested repeaters 1000", "ze.json", NestedRepeatersJson(1000), 0},
        {"200 circles stroked 1 px apart", "ze.json", RepeatedCirclesJson(200, true), 0},
        {"800 circles stroked 0.25 px apart", "ze.json", RepeatedCirclesJson(800, true), 0},
        {"800 circles filled 0.25 px apart", "ze.json", RepeatedCirclesJson(800, false), 0},
        {"ZE2 star 3e9 points", "ze.json", ZE2StarJson(3e9), 0},
        {"ZE2 star 1e6 points", "ze.json", ZE2StarJson(1e6), 0},
        {"star overshooting ease", "data.json", OvershootingStarJson(), 3},
        {"frame by frame 240 x 45", "data.json", FrameByFrameJson(240, 45), 120},
    };
    // A million copies: the template's bound of copies refuses it before anything is built.
    files[5].refusal = "repeaters that make more than 100000 copies of paths";
    return files;
}

// The order matters as well as the values: BudgetDecidedFillsJson draws one layer of circles for
// each seed and takes the layer's colour from the seed's place in the list.
std::vector<uint32_t> FailedCheckSeeds() { return {2, 3, 4, 11, 12, 15, 16, 18, 21}; }

namespace {

// A layer of the index filling the to-and-fro path of 88 points (ToAndFroPoints, far 100)
// moved by (x, y), non-zero: its union counts about 9e8 of work, its measure a thousandth of that.
std::string toAndFroLayer(int index, int out, double x, double y, const double rgb[3]) {
    // Takes the place of kGroupTransform. The path text is the same in each of these layers, and
    // only this position tells them apart, so they are one shape moved about and not different
    // shapes.
    const std::string moved = R"({"ty": "tr", "p": {"a": 0, "k": [)" + JsonNumber(x) + ", " +
                              JsonNumber(y) +
                              R"(]}, "a": {"a": 0, "k": [0, 0]},)"
                              R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0},)"
                              R"( "o": {"a": 0, "k": 100}})";
    return shapeLayer(index, 0, out,
                      R"({"ty": "gr", "it": [)" + closedPath(ToAndFroPoints(88, 100), true) + ", " +
                          fill(colour(rgb), 100) + ", " + moved + "]}");
}

}  // namespace

// Three kinds of layer in one file, whose order decides which are drawn, and so computed, first.
// Drawing goes from the last layer to the first: the early paths, then the circles of each seed,
// then the costly paths. The index runs on through all three, so no two layers share one.
std::string BudgetDecidedFillsJson(int costly, int early, int frames) {
    std::string layers;
    int index = 1;
    // Drawn after the circles (the first layers are on top): the to-and-fro paths, 6 to a row
    // 50 px apart.
    for (int k = 0; k < costly; ++k) {
        // The first 27 colours stay within 0 to 1 and differ from each other, so each layer can be
        // told apart in the picture.
        const double rgb[3] = {0.2 + 0.03 * k, 0.9 - 0.03 * k, 0.5};
        // k % 6 is the column and k / 6 % 5 the row, so layer 7 is moved by (80.3, 75.7). After 30
        // layers the places repeat.
        layers +=
            toAndFroLayer(index++, frames, 30.3 + 50 * (k % 6), 25.7 + 50 * (k / 6 % 5), rgb) +
            ", ";
    }
    const std::vector<uint32_t> seeds = FailedCheckSeeds();
    for (size_t l = 0; l < seeds.size(); ++l) {
        // A fresh generator for each seed, so a layer's circles depend on its own seed alone and
        // stay the same when the list of seeds changes.
        std::mt19937 random(seeds[l]);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::string items;
        for (int i = 0; i < 40; ++i) {
            const double d = 120 + 100 * unit(random);
            const double cx = 100 + 120 * unit(random), cy = 70 + 100 * unit(random);
            std::vector<double> xy;
            // The circles are written as polygons of 64 corners, not as ellipse items, so the file
            // itself fixes the corners and the reader has no curve to cut up.
            for (int k = 0; k < 64; ++k) {
                const double a = 2 * kPi * k / 64;
                xy.push_back(cx + d / 2 * std::cos(a));
                xy.push_back(cy + d / 2 * std::sin(a));
            }
            items += closedPath(xy, true) + ", ";
        }
        // For the nine seeds l runs from 0 to 8, which keeps red and blue within 0 to 1.
        const double rgb[3] = {0.1 * static_cast<double>(l), 0.3,
                               1.0 - 0.1 * static_cast<double>(l)};
        const std::string evenOdd = R"({"ty": "fl", "c": {"a": 0, "k": )" + colour(rgb) +
                                    R"(}, "o": {"a": 0, "k": 40}, "r": 2})";
        // The costly layers end in a comma, the early ones begin with one, and the circles put
        // theirs between themselves. The list is therefore well formed with no costly or no early
        // layers at all.
        layers +=
            std::string(l ? ", " : "") +
            shapeLayer(index++, 0, frames,
                       R"({"ty": "gr", "it": [)" + items + evenOdd + ", " + kGroupTransform + "]}");
    }
    // Drawn first, in frame 0 alone: more such paths along the bottom row.
    for (int k = 0; k < early; ++k) {
        const double rgb[3] = {0.9, 0.2 + 0.1 * k, 0.1};
        layers += ", " + toAndFroLayer(index++, 1, 30.3 + 50 * k, 215.7, rgb);
    }
    return animation(frames, layers);
}

namespace {

// Levels from 0 to 255, unlike the colours in the files, which run from 0 to 1.
const double kRed[3] = {255, 0, 0};
const double kBlack[3] = {0, 0, 0};
const double kWhite[3] = {255, 255, 255};
// Full blue at half opacity over black: 255 x 0.5, left unrounded.
const double kHalfBlue[3] = {0, 0, 127.5};

// Describes what a file should look like: the fill colour where the outlines cover under the given
// rule, the background elsewhere. An empty list of outlines stands for a picture of background
// only. In the lists below the background is white for ze.json files and black for data.json ones.
// Fields not set here keep their defaults, and callers change them afterwards.
ExactPicture exactPicture(const double fill[3], const double background[3], bool nonZero,
                          std::vector<std::vector<double>> outlines) {
    ExactPicture picture;
    picture.outlines = std::move(outlines);
    picture.nonZero = nonZero;
    for (int c = 0; c < 3; ++c) {
        picture.fill[c] = fill[c];
        picture.background[c] = background[c];
    }
    return picture;
}

}  // namespace

// Most of these hold many overlapping or repeated shapes under few paints; the last text of each
// entry names the kind of drawing it concerns. Expected pictures are attached by position, to
// entries 0 and 2, so new files belong at the end.
std::vector<ShapeCostFile> CoverageRouteFiles() {
    TriangleLayer identical;
    identical.identical = true;
    identical.groups = 400;
    std::vector<ShapeCostFile> files = {
        {"400 rectangles at one place", "ze.json", StackedRectanglesJson(400), 0, "fill"},
        {"400 identical triangles at one place", "data.json", TrianglesJson(identical), 0, "fill"},
        {"even-odd fill over 1000 circles", "data.json", OverlappingCirclesJson(1000, 2), 0,
         "fill"},
        {"random path of 2000 points", "data.json", RandomPathJson(2000), 0, "fill"},
        {"100 difference masks", "data.json", DifferenceMasksJson(100), 0, "mask group"},
        {"10 strokes of 800 circles", "ze.json", RepeatedCirclesJson(800, true, 10), 0, "stroke"},
        {"stroked ring shown 10 times", "data.json", StrokedRingPrecompJson(10), 0, "stroke"},
        {"24 fills over 99000 circles", "ze.json", CircleGridFillsJson(24), 0, "fill"},
    };
    // 400 copies under the even-odd rule (the fill's default) wind every point of the square an
    // even number of times: nothing is covered.
    files[0].exact = exactPicture(kRed, kWhite, false,
                                  std::vector<std::vector<double>>(400, StackedRectangleCorners()));
    // Even-odd, to match the rule 2 given to OverlappingCirclesJson above, and the same 1000
    // circles.
    files[2].exact = exactPicture(kRed, kBlack, false, OverlappingCircleOutlines(1000));
    files[2].exact->curves = true;
    // The reader cuts each quarter of these circles into 16 straight pieces, up to 0.13 px inside
    // the curve. Under the even-odd rule the edges of a thousand circles cross the middle of the
    // picture everywhere, each piece's cut showing: against the curves themselves that alone
    // comes to about 30 dB (against the pieces, 45.6 dB).
    files[2].exact->minimumDb = 28.0;
    return files;
}

std::vector<ShapeCostFile> CoverageCostFiles(bool withBenchOnly) {
    std::vector<ShapeCostFile> files;
    // The reference returned points into the vector and holds only until the next push_back, which
    // may move the entries. That is why each use sets its fields in the same statement.
    auto add = [&](const std::string& name, const char* fileName, std::string text,
                   bool benchOnly = false) -> ShapeCostFile& {
        files.push_back({name, fileName, std::move(text), 0});
        files.back().benchOnly = benchOnly;
        return files.back();
    };
    // One square is enough as the expected outline: under the non-zero rule it makes no difference
    // how many equal squares wind round a point.
    for (int copies : {256, 512, 768}) {
        add(std::to_string(copies) + " identical squares under one non-zero fill", "data.json",
            IdenticalSquaresJson(copies))
            .exact = exactPicture(kRed, kBlack, true, {IdenticalSquareCorners()});
    }
    add("512 rectangles at one place under fill rule 1", "ze.json", StackedRectanglesJson(512, 1))
        .exact = exactPicture(kRed, kWhite, true, {StackedRectangleCorners()});
    add("non-zero fill over 1000 circles", "data.json", OverlappingCirclesJson(1000, 1)).exact =
        exactPicture(kRed, kBlack, true, OverlappingCircleOutlines(1000));
    files.back().exact->curves = true;
    // The paths lie on one line: they cover nothing.
    add("path of 60000 points 10000 px outside", "data.json", FarPathJson(60000)).exact =
        exactPicture(kRed, kBlack, true, {});
    if (withBenchOnly)
        add("path of 600000 points 10000 px outside", "data.json", FarPathJson(600000), true);
    add("path of 2000 points 10000 px outside shown 1000 times", "data.json",
        FarPathPrecompJson(1000, 2000))
        .exact = exactPicture(kRed, kBlack, true, {});
    // Every copy covers the whole picture.
    add("2000 px square copied 99000 times under 4 fills", "ze.json",
        WideSquareCopiesJson(99000, 4))
        .exact =
        exactPicture(kRed, kWhite, true, {{-840, -880, 1160, -880, 1160, 1120, -840, 1120}});
    // Only the smallest size belongs to the ordinary list; 36 layers already come to more than 3.5
    // million circles.
    for (int layers : {36, 60, 80}) {
        if (layers > 36 && !withBenchOnly) continue;
        add(std::to_string(layers) + " layers of the 99000-circle grid", "ze.json",
            CircleGridLayersJson(layers), layers > 36);
    }
    // The band the zigzag sweeps (y 20 to 220) lies within 150 px of every pixel: the stroke,
    // painted once per pixel at half opacity, covers the whole picture.
    for (double width : {300.0, 800.0, 2000.0}) {
        // The expected outline reaches 1 px beyond the picture on each side, so no pixel at the
        // border is only partly covered.
        add("zigzag of 60000 points stroked " + std::to_string(static_cast<int>(width)) + " wide",
            "data.json", WideZigzagStrokeJson(width))
            .exact = exactPicture(kHalfBlue, kBlack, true, {{-1, -1, 321, -1, 321, 241, -1, 241}});
    }
    // Coverages made once for every paint and instance that shares them (the benchmark's alone:
    // one cross-hatch coverage takes seconds). The keyed path shown 100 times makes 100 coverages
    // a frame, past the frame's bound of drawing work.
    if (withBenchOnly) {
        // The fill count is the one thing that varies, so the three files show what further fills
        // over the same cross-hatch add to the cost of the first.
        for (int fills : {1, 4, 10}) {
            CrossHatch hatch;
            hatch.fills = fills;
            add("cross-hatch of 98000 rectangles under " + std::to_string(fills) +
                    (fills > 1 ? " fills" : " fill"),
                "ze.json", CrossHatchJson(hatch), true);
        }
        for (bool keyed : {false, true}) {
            for (int shown : {1, 100}) {
                add(std::string(keyed ? "keyed" : "static") + " crossing path of 20000 points " +
                        (shown > 1 ? "shown 100 times" : "shown once"),
                    "data.json", CrossingPathJson(shown, 20000, keyed), true)
                    .refusal = keyed && shown > 1 ? "more drawing work than" : "";
            }
        }
    }
    return files;
}

// Gives each path the expected picture of its own points under the non-zero rule. Without
// withBenchOnly the list is limited to the sizes picked for the tests.
std::vector<ShapeCostFile> ToAndFroFiles(bool withBenchOnly) {
    std::vector<ShapeCostFile> files;
    auto add = [&](const std::string& name, std::string text, bool benchOnly) -> ShapeCostFile& {
        files.push_back({name, "data.json", std::move(text), 0});
        files.back().benchOnly = benchOnly;
        return files.back();
    };
    // The to-and-fro paths: their unions never end (Clipper joins their edges for minutes);
    // stopped by the work they count, they are painted from their coverage. Far out (10000), the
    // path's fan covers the whole picture; at 100 it crosses it.
    for (double far : {10000.0, 100.0}) {
        for (int points : {200, 300, 500, 1000, 2000, 4000}) {
            // The tests take 500, 1000 and 2000 points at 10000 px and only 300 points at 100 px;
            // the other sizes are marked for the benchmark.
            const bool inTests = far > 1000.0 ? points >= 500 && points <= 2000 : points == 300;
            if (!inTests && !withBenchOnly) continue;
            add("to-and-fro path of " + std::to_string(points) + " points " +
                    std::to_string(static_cast<int>(far)) + " px out",
                ToAndFroJson(points, far), !inTests)
                .exact = exactPicture(kRed, kBlack, true, {ToAndFroPoints(points, far)});
        }
    }
    add("to-and-fro path of 2000 points shown 20 times", ToAndFroPrecompJson(20, 2000, 10000),
        false)
        .exact = exactPicture(kRed, kBlack, true, {ToAndFroPoints(2000, 10000)});
    if (withBenchOnly) {
        add("to-and-fro path of 2000 points shown 1000 times",
            ToAndFroPrecompJson(1000, 2000, 10000), true)
            .exact = exactPicture(kRed, kBlack, true, {ToAndFroPoints(2000, 10000)});
    }
    // add() leaves the kind unset; since each of these files is about a fill, it is set here for
    // all at once.
    for (ShapeCostFile& file : files) file.kind = "fill";
    return files;
}

// Joins the four lists in a fixed order, with the flag passed on to the two that have benchmark
// entries. The lists are temporaries, so their entries are moved out, which spares copying texts
// that can run to many megabytes.
std::vector<ShapeCostFile> CoverageTableFiles(bool withBenchOnly) {
    std::vector<ShapeCostFile> files = ShapeCostFiles();
    for (ShapeCostFile& file : CoverageRouteFiles()) files.push_back(std::move(file));
    for (ShapeCostFile& file : CoverageCostFiles(withBenchOnly)) files.push_back(std::move(file));
    for (ShapeCostFile& file : ToAndFroFiles(withBenchOnly)) files.push_back(std::move(file));
    return files;
}

// Picks the lines of a log that tell of something omitted or limited, in their order and without
// line ends. An empty log gives an empty list.
std::vector<std::string> LeftOutLines(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find('\n', start);
        // A last line without a line end still counts; start then passes the end of the log and
        // the loop stops.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        for (const char* words : {"not drawn", "left out", "bounded to", "paths held to"}) {
            if (line.find(words) != std::string::npos) {
                lines.push_back(line);
                // One match is enough: a line that contains two of the phrases is listed once.
                break;
            }
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace TolvaneTest
