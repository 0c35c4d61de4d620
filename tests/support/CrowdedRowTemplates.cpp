/*
 * Assembles Bodymovin JSON by nesting strings: points become a path value, the path with its paint
 * and transform becomes a shape layer, and layers and assets become an animation. Both generators
 * use fixed seeds, so a test gets the same shape on each run with the same standard library. The
 * helpers insert their arguments as they are, so these must already be valid JSON.
 */
#include "support/CrowdedRowTemplates.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "support/ShapeCostTemplates.h"

namespace TolvaneTest {

namespace {

// Two decimals, as exported files give coordinates.
std::string fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A path value of straight pieces through the points (x and y in turn).
std::string pathValue(const std::vector<double>& xy, bool closed) {
    std::string v, zero;
    // Sized for three-digit coordinates: "[123.45, 123.45], " is 18 characters, 9 for each number.
    // A zero pair with its comma takes 8, hence 4 below.
    v.reserve(xy.size() * 9);
    zero.reserve(xy.size() * 4);
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        const char* comma = i ? ", " : "";
        v += std::string(comma) + "[" + fixed2(xy[i]) + ", " + fixed2(xy[i + 1]) + "]";
        zero += std::string(comma) + "[0, 0]";
    }
    // The tangents "i" and "o" are relative to their vertex, so zeros make the pieces straight.
    // All three lists need the same length, which is why they grow in one loop.
    return std::string(R"({"c": )") + (closed ? "true" : "false") + R"(, "v": [)" + v +
           "], \"i\": [" + zero + "], \"o\": [" + zero + "]}";
}

// The position is a whole property object, so the caller decides whether the group stands still or
// is keyed.
std::string groupTransform(const std::string& position) {
    return R"({"ty": "tr", "p": )" + position +
           R"(, "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [100, 100]},)"
           R"( "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}})";
}

std::string shapeLayer(int frames, const std::string& items) {
    return R"({"ddd": 0, "ind": 1, "ty": 4, "nm": "shapes", "sr": 1, )" +
           std::string(kBodymovinLayerTransform) + R"(, "ao": 0, "ip": 0, "op": )" +
           std::to_string(frames) + R"(, "st": 0, "bm": 0, "shapes": [{"ty": "gr", "it": [)" +
           items + "]}]}";
}

std::string animation(int width, int height, int frames, const std::string& assets,
                      const std::string& layers) {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": )" + std::to_string(frames) + R"(, "w": )" +
           std::to_string(width) + R"(, "h": )" + std::to_string(height) +
           R"(, "nm": "crowded rows", "ddd": 0, "assets": [)" + assets + R"(], "layers": [)" +
           layers + "]}";
}

}  // namespace

std::string CrowdedPathJson(int points, int width, int height) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0.0, width);
    std::vector<double> xy;
    xy.reserve(static_cast<size_t>(points) * 2);
    for (int i = 0; i < points; ++i) {
        xy.push_back(x(random));
        // Even points lie 5 above the picture and odd ones 5 below, so each piece between
        // neighbours spans the full height. With an odd number of points the closing piece joins
        // two points above the picture and crosses no row.
        xy.push_back(i % 2 ? height + 5.0 : -5.0);
    }
    const std::string items =
        R"({"ty": "sh", "ks": {"a": 0, "k": )" + pathValue(xy, true) +
        R"(}}, {"ty": "fl", "c": {"a": 0, "k": [0, 0.6, 1, 1]}, "o": {"a": 0, "k": 100}, "r": 1}, )" +
        groupTransform(R"({"a": 0, "k": [0, 0]})");
    return animation(width, height, 10, "", shapeLayer(10, items));
}

std::string RandomStrokeJson(int points, double width, int shown, bool keyed) {
    const int frames = 1000;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> xy;
    xy.reserve(static_cast<size_t>(points) * 2);
    for (int i = 0; i < points; ++i) {
        xy.push_back(unit(random) * 320);
        xy.push_back(unit(random) * 240);
    }
    // The last key's time of 1000 matches frames above. The handles lie on the diagonal, so the
    // motion is even: 10 px at frame 250, 20 px at frame 500.
    const std::string position =
        keyed ? R"({"a": 1, "k": [{"t": 0, "s": [0, 0], "o": {"x": 0.5, "y": 0.5},)"
                R"( "i": {"x": 0.5, "y": 0.5}}, {"t": 1000, "s": [40, 0]}]})"
              : R"({"a": 0, "k": [0, 0]})";
    const std::string items =
        R"({"ty": "sh", "ks": {"a": 0, "k": )" + pathValue(xy, false) +
        R"(}}, {"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 50},)"
        R"( "w": {"a": 0, "k": )" +
        JsonNumber(width) + R"(}, "lc": 2, "lj": 2}, )" + groupTransform(position);
    const std::string asset =
        R"({"id": "stroke", "w": 320, "h": 240, "layers": [)" + shapeLayer(frames, items) + "]}";
    std::string layers;
    for (int i = 0; i < shown; ++i) {
        // All showings refer to the one asset and differ only in index and start time. The third,
        // i = 2, starts at -0.74 and so is 0.74 frame into the stroke at frame 0; with a keyed
        // position this puts its path at a slightly different x.
        layers += std::string(i ? ", " : "") + R"({"ddd": 0, "ind": )" + std::to_string(i + 1) +
                  R"(, "ty": 0, "nm": "stroke", "refId": "stroke", "sr": 1, )" +
                  kBodymovinLayerTransform + R"(, "ao": 0, "w": 320, "h": 240, "ip": 0, "op": )" +
                  std::to_string(frames) + R"(, "st": )" + JsonNumber(-0.37 * i) + R"(, "bm": 0})";
    }
    return animation(320, 240, frames, asset, layers);
}

}  // namespace TolvaneTest
