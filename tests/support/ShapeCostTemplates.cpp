#include "support/ShapeCostTemplates.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace TolvaneTest {

namespace {

constexpr double kPi = 3.141592653589793;

// Two decimals, as exported files give coordinates.
std::string fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string colour(const double rgb[3]) {
    return "[" + number(rgb[0]) + ", " + number(rgb[1]) + ", " + number(rgb[2]) + ", 1]";
}

std::string fill(const std::string& rgba, double opacity) {
    return R"({"ty": "fl", "c": {"a": 0, "k": )" + rgba + R"(}, "o": {"a": 0, "k": )" +
           number(opacity) + R"(}, "r": 1})";
}

const char kGroupTransform[] =
    R"({"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},)"
    R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}})";

const char kLayerTransform[] =
    R"("ks": {"o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "p": {"a": 0, "k": [0, 0, 0]},)"
    R"( "a": {"a": 0, "k": [0, 0, 0]}, "s": {"a": 0, "k": [100, 100, 100]}})";

// A closed path of straight segments through the points, x and y in turn.
std::string closedPath(const std::vector<double>& xy, bool twoDecimals) {
    std::string v, zero;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        const char* comma = i ? ", " : "";
        v += std::string(comma) + "[" + (twoDecimals ? fixed2(xy[i]) : number(xy[i])) + ", " +
             (twoDecimals ? fixed2(xy[i + 1]) : number(xy[i + 1])) + "]";
        zero += std::string(comma) + "[0, 0]";
    }
    return R"({"ty": "sh", "ks": {"a": 0, "k": {"c": true, "v": [)" + v + "], \"i\": [" + zero +
           "], \"o\": [" + zero + "]}}}";
}

std::string shapeLayer(int index, int in, int out, const std::string& shapes) {
    return R"({"ddd": 0, "ind": )" + std::to_string(index) +
           R"(, "ty": 4, "nm": "shapes", "sr": 1, )" + kLayerTransform + R"(, "ao": 0, "ip": )" +
           std::to_string(in) + R"(, "op": )" + std::to_string(out) +
           R"(, "st": 0, "bm": 0, "shapes": [)" + shapes + "]}";
}

std::string animation(int frames, const std::string& layers) {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": )" + std::to_string(frames) +
           R"(, "w": 320, "h": 240, "nm": "shape cost", "ddd": 0, "assets": [], "layers": [)" +
           layers + "]}";
}

std::string ze2Shapes(const std::string& items) {
    return R"({"type": 1, "main": "m", "fps": 10, "duration": 10, "size": [320, 240],)"
           R"( "assets": [], "comps": [{"name": "m", "duration": 10, "size": [320, 240],)"
           R"( "layers": [{"l": 4, "f": 133, "a": 1, "r": [0, 0, 10], "ss": {"m":)"
           R"( "ADBE Vector Layer", "g": 1, "gs": [{"m": "ADBE Root Vectors Group", "g": 2,)"
           R"( "gs": [)" +
           items + "]}]}}]}]}";
}

std::string ze2Number(const char* match, double value) {
    return std::string(R"({"m": ")") + match + R"(", "g": 0, "t": 5, "v": )" + number(value) + "}";
}

std::string ze2Fill(int index) {
    return R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]}]})";
}

}  // namespace

std::vector<double> TriangleCorners(const TriangleLayer& layer) {
    std::mt19937 random(layer.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> corners;
    for (int g = 0; g < layer.groups; ++g) {
        if (layer.identical && g > 0) {
            corners.insert(corners.end(), corners.begin(), corners.begin() + 6);
            continue;
        }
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
                const double r = layer.size * (0.2 + 0.3 * unit(random));
                cx = x + layer.size / 2 + r * std::cos(a);
                cy = y + layer.size / 2 + r * std::sin(a);
            } else {
                cx = x + unit(random) * layer.size;
                cy = y + unit(random) * layer.size;
            }
            corners.push_back(std::round(cx * 100) / 100);
            corners.push_back(std::round(cy * 100) / 100);
        }
    }
    return corners;
}

std::string TrianglesJson(const TriangleLayer& layer) {
    const std::vector<double> corners = TriangleCorners(layer);
    std::mt19937 random(layer.seed ^ 0x5bd1e995u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string shapes;
    for (int g = 0; g < layer.groups; ++g) {
        double rgb[3] = {layer.groupColour[0], layer.groupColour[1], layer.groupColour[2]};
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
            path = closedPath(triangle, false);
        }
        shapes += R"({"ty": "gr", "it": [)" + path + ", " + fill(colour(rgb), layer.groupOpacity) +
                  ", " + kGroupTransform + "]}, ";
    }
    shapes += fill(colour(layer.topColour), layer.topOpacity);
    return animation(10, shapeLayer(1, 0, 10, shapes));
}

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

std::string RandomPathJson(int vertices, uint32_t seed) {
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" +
                                        closedPath(RandomPathPoints(vertices, seed), true) + ", " +
                                        fill("[1, 0, 0, 1]", 100) + ", " + kGroupTransform + "]}"));
}

std::string SpikyPathJson(int vertices, bool stroke) {
    std::vector<double> xy;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * kPi * i / vertices;
        const double r = i % 2 ? 110.0 : 60.0;
        xy.push_back(160 + r * std::cos(a));
        xy.push_back(120 + r * std::sin(a));
    }
    const std::string paint =
        stroke ? R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 100},)"
                 R"( "w": {"a": 0, "k": 3}, "lc": 2, "lj": 2})"
               : fill("[1, 0, 0, 1]", 100);
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" + closedPath(xy, true) + ", " +
                                        paint + ", " + kGroupTransform + "]}"));
}

std::string NestedRepeatersJson(int copies) {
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
        number(200.0 / copies) + ", 0]}]}]}";
    std::string paint;
    for (int k = 0; stroke && k < strokes; ++k) {
        paint += std::string(k ? ", " : "") +
                 R"({"m": "ADBE Vector Graphic - Stroke", "g": 1, "i": )" + std::to_string(2 + k) +
                 R"(, "gs": [{"m": "ADBE Vector Stroke Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]},)"
                 R"( {"m": "ADBE Vector Stroke Width", "g": 0, "t": 5, "v": 2}]})";
    }
    if (!stroke) {
        paint = R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 2, "gs": [)"
                R"({"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [0, 1, 0, 0.5]}]})";
    }
    return ze2Shapes(R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m":)"
                     R"( "ADBE Vectors Group", "g": 2, "gs": [)" +
                     circle + ", " + repeater + ", " + paint + "]}]}");
}

std::string ZE2StarJson(double points) {
    return ze2Shapes(R"({"m": "ADBE Vector Shape - Star", "g": 1, "i": 0, "gs": [)" +
                     ze2Number("ADBE Vector Star Points", points) + "]}, " + ze2Fill(1));
}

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

std::string FrameByFrameJson(int layers, int groups) {
    std::string text;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int l = 0; l < layers; ++l) {
        std::string shapes;
        for (int g = 0; g < groups; ++g) {
            std::vector<double> xy;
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

std::string StackedRectanglesJson(int copies) {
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
                     rect + ", " + repeater + ", " + ze2Fill(2) + "]}]}");
}

std::string EvenOddCirclesJson(int circles) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string items;
    for (int i = 0; i < circles; ++i) {
        const double d = std::round((120 + unit(random) * 100) * 100) / 100;
        items += R"({"ty": "el", "d": 1, "s": {"a": 0, "k": [)" + number(d) + ", " + number(d) +
                 R"(]}, "p": {"a": 0, "k": [)" + fixed2(100 + unit(random) * 120) + ", " +
                 fixed2(70 + unit(random) * 100) + "]}}, ";
    }
    const std::string evenOdd = R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]},)"
                                R"( "o": {"a": 0, "k": 100}, "r": 2})";
    return animation(10, shapeLayer(1, 0, 10,
                                    R"({"ty": "gr", "it": [)" + items + evenOdd + ", " +
                                        kGroupTransform + "]}"));
}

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
        R"({"ddd": 0, "ind": 1, "ty": 1, "nm": "solid", "sr": 1, )" + std::string(kLayerTransform) +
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
    std::string layers;
    for (int i = 0; i < shown; ++i) {
        // Each from its own start: at one frame each shows its own width.
        layers += std::string(i ? ", " : "") + R"({"ddd": 0, "ind": )" + std::to_string(i + 1) +
                  R"(, "ty": 0, "nm": "ring", "refId": "ring", "sr": 1, )" + kLayerTransform +
                  R"(, "ao": 0, "w": 320, "h": 240, "ip": 0, "op": 10, "st": )" +
                  number(-0.9 * i / shown * 10) + R"(, "bm": 0})";
    }
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": 320, "h": 240, "nm": "rings",)"
           R"( "ddd": 0, "assets": [{"id": "ring", "w": 320, "h": 240, "layers": [)" +
           ring + R"(]}], "layers": [)" + layers + "]}";
}

std::string CircleGridFillsJson(int fills, int columns, int rows) {
    const std::string circle =
        R"({"m": "ADBE Vector Shape - Ellipse", "g": 1, "i": 0, "gs": [)"
        R"({"m": "ADBE Vector Ellipse Size", "g": 0, "t": 4, "v": [1.2, 1.2]},)"
        R"( {"m": "ADBE Vector Ellipse Position", "g": 0, "t": 3, "v": [1, 1]}]})";
    auto repeater = [](int index, int copies, double dx, double dy) {
        return R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": )" + std::to_string(index) +
               R"(, "gs": [)" + ze2Number("ADBE Vector Repeater Copies", copies) +
               R"(, {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [{"m":)"
               R"( "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [)" +
               number(dx) + ", " + number(dy) + "]}]}]}";
    };
    const std::string row = R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m":)"
                            R"( "ADBE Vectors Group", "g": 2, "gs": [)" +
                            circle + ", " + repeater(1, columns, 2, 0) + "]}]}";
    std::string paint;
    for (int k = 0; k < fills; ++k) {
        paint +=
            R"(, {"m": "ADBE Vector Graphic - Fill", "g": 1, "i": )" + std::to_string(2 + k) +
            R"(, "gs": [{"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [0, 0.5, 1, 1]}]})";
    }
    return ze2Shapes(R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m":)"
                     R"( "ADBE Vectors Group", "g": 2, "gs": [)" +
                     row + ", " + repeater(1, rows, 0, 2) + paint + "]}]}");
}

std::vector<ShapeCostFile> ShapeCostFiles() {
    TriangleLayer spread;
    TriangleLayer stacked;
    stacked.stacked = true;
    TriangleLayer items2200;
    items2200.groups = 733;
    return {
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
}

std::vector<ShapeCostFile> StencilRouteFiles() {
    TriangleLayer identical;
    identical.identical = true;
    identical.groups = 400;
    return {
        {"400 rectangles at one place", "ze.json", StackedRectanglesJson(400), 0, "fill"},
        {"400 identical triangles at one place", "data.json", TrianglesJson(identical), 0, "fill"},
        {"even-odd fill over 1000 circles", "data.json", EvenOddCirclesJson(1000), 0, "fill"},
        {"random path of 2000 points", "data.json", RandomPathJson(2000), 0, "fill"},
        {"100 difference masks", "data.json", DifferenceMasksJson(100), 0, "mask group"},
        {"10 strokes of 800 circles", "ze.json", RepeatedCirclesJson(800, true, 10), 0, "stroke"},
        {"stroked ring shown 10 times", "data.json", StrokedRingPrecompJson(10), 0, "stroke"},
        {"24 fills over 99000 circles", "ze.json", CircleGridFillsJson(24), 0, "fill"},
    };
}

}  // namespace TolvaneTest
