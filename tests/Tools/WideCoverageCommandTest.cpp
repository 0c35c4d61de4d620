// `tolvane frame` on pictures wider than 8192 pixels, whose shapes and masks are drawn from
// coverages worked out on the CPU (the coverage route) in boxes as wide as the picture: 256
// identical rectangles (one closed path each, or a ZE2 repeater's copies at one place) under one
// non-zero fill, and a solid under a mask going round that rectangle 255 times (masks count by
// the even-odd rule), across 8193 x 256, 9000 x 256 and 16384 x 256 files (Bodymovin and ZE2) and a
// 5000 x 200 file drawn with --size 10000x400. The rectangle reaches within a quarter or half of a
// pixel of the picture's left and right sides: every pixel is checked against its share of the
// rectangle worked out by hand (inside covered, outside empty, edge and corner pixels in part), the
// frame exits 0 with nothing named as not drawn, and the log says the fill or the mask group takes
// the coverage route.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/ShapeCostTemplates.h"

using namespace TolvaneTest;

namespace {

constexpr int kCopies = 256;

// A rectangle in the file's pixels.
struct Rect {
    double x0, y0, x1, y1;
};

// Bodymovin: a closed path round the rectangle, `rounds` times.
std::string bodymovinPath(const Rect& r, int rounds = 1) {
    std::string v, zero;
    for (int i = 0; i < rounds; ++i) {
        v += std::string(i ? ", " : "") + "[" + JsonNumber(r.x0) + ", " + JsonNumber(r.y0) +
             "], [" + JsonNumber(r.x1) + ", " + JsonNumber(r.y0) + "], [" + JsonNumber(r.x1) +
             ", " + JsonNumber(r.y1) + "], [" + JsonNumber(r.x0) + ", " + JsonNumber(r.y1) + "]";
        zero += std::string(i ? ", " : "") + "[0, 0], [0, 0], [0, 0], [0, 0]";
    }
    return R"({"c": true, "i": [)" + zero + R"(], "o": [)" + zero + R"(], "v": [)" + v + "]}";
}

std::string bodymovin(int width, int height, const std::string& layer) {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": )" + std::to_string(width) +
           R"(, "h": )" + std::to_string(height) +
           R"(, "nm": "wide", "ddd": 0, "assets": [], "layers": [)" + layer + "]}";
}

// One shape layer: the rectangle's path kCopies times in one group, under one red non-zero fill.
std::string bodymovinSquares(int width, int height, const Rect& r) {
    const std::string path = R"({"ty": "sh", "ks": {"a": 0, "k": )" + bodymovinPath(r) + "}}";
    std::string items;
    for (int i = 0; i < kCopies; ++i) items += path + ", ";
    const std::string group =
        R"({"ty": "gr", "it": [)" + items +
        R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}, "r": 1},)"
        R"( {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},)"
        R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]})";
    return bodymovin(width, height,
                     R"({"ddd": 0, "ind": 1, "ty": 4, "nm": "squares", "sr": 1, )" +
                         std::string(kBodymovinLayerTransform) +
                         R"(, "ao": 0, "ip": 0, "op": 10, "st": 0, "bm": 0, "shapes": [)" + group +
                         "]}");
}

// One red solid the size of the picture under one Add mask going round the rectangle
// kCopies - 1 times (masks count by the even-odd rule: an odd count covers).
std::string bodymovinMasks(int width, int height, const Rect& r) {
    const std::string masks =
        R"({"mode": "a", "inv": false, "o": {"a": 0, "k": 100}, "x": {"a": 0, "k": 0},)"
        R"( "pt": {"a": 0, "k": )" +
        bodymovinPath(r, kCopies - 1) + "}}";
    return bodymovin(width, height,
                     R"({"ddd": 0, "ind": 1, "ty": 1, "nm": "solid", "sr": 1, )" +
                         std::string(kBodymovinLayerTransform) +
                         R"(, "ao": 0, "ip": 0, "op": 10, "st": 0, "bm": 0, "sc": "#ff0000",)"
                         R"( "sw": )" +
                         std::to_string(width) + R"(, "sh": )" + std::to_string(height) +
                         R"(, "hasMask": true, "masksProperties": [)" + masks + "]}");
}

// ZE2: a rectangle item copied kCopies times at one place by a repeater, under one red fill of
// rule 1 (non-zero).
std::string ze2Squares(int width, int height, const Rect& r) {
    const std::string size = "[" + std::to_string(width) + ", " + std::to_string(height) + "]";
    const std::string rect = R"({"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [)"
                             R"({"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [)" +
                             JsonNumber(r.x1 - r.x0) + ", " + JsonNumber(r.y1 - r.y0) +
                             R"(]}, {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [)" +
                             JsonNumber((r.x0 + r.x1) / 2) + ", " + JsonNumber((r.y0 + r.y1) / 2) +
                             "]}]}";
    const std::string repeater =
        R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": 1, "gs": [)"
        R"({"m": "ADBE Vector Repeater Copies", "g": 0, "t": 5, "v": )" +
        std::to_string(kCopies) +
        R"(}, {"m": "ADBE Vector Repeater Offset", "g": 0, "t": 5, "v": 0},)"
        R"( {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [{"m":)"
        R"( "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [0, 0]}]}]})";
    const std::string fill = R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 2, "gs": [{"m":)"
                             R"( "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]},)"
                             R"( {"m": "ADBE Vector Fill Rule", "g": 0, "t": 5, "v": 1}]})";
    const std::string layer =
        R"({"l": 4, "f": 133, "a": 1, "r": [0, 0, 10], "ss": {"m": "ADBE Vector Layer", "g": 1,)"
        R"( "gs": [{"m": "ADBE Root Vectors Group", "g": 2, "gs": [{"m": "ADBE Vector Group",)"
        R"( "g": 1, "i": 0, "gs": [{"m": "ADBE Vectors Group", "g": 2, "gs": [)" +
        rect + ", " + repeater + ", " + fill + "]}]}]}]}}";
    return R"({"type": 1, "main": "m", "fps": 10, "duration": 10, "size": )" + size +
           R"(, "assets": [], "comps": [{"name": "m", "duration": 10, "size": )" + size +
           R"(, "layers": [)" + layer + "]}]}";
}

// The share of [from, to) that [lo, hi) covers.
double overlap(double from, double to, double lo, double hi) {
    return std::max(0.0, std::min(to, hi) - std::max(from, lo));
}

struct WideCase {
    std::string name;
    std::string fileName;
    std::string text;
    // --size, or none.
    std::string size;
    // The picture drawn, and the rectangle in its pixels.
    int width, height;
    Rect drawn;
    // What the log says takes the coverage route.
    const char* kind;
};

std::vector<WideCase> wideCases() {
    std::vector<WideCase> cases;
    for (const int width : {8193, 9000, 16384}) {
        const int height = 256;
        // A quarter of a pixel in from the left and right sides, half a pixel off rows 60 and
        // 195.
        const Rect r{0.25, 60.5, width - 0.25, height - 60.5};
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        cases.push_back({"Bodymovin squares " + size, "data.json",
                         bodymovinSquares(width, height, r), "", width, height, r, "fill"});
        cases.push_back({"ZE2 squares " + size, "ze.json", ze2Squares(width, height, r), "", width,
                         height, r, "fill"});
        cases.push_back({"Bodymovin masks " + size, "data.json", bodymovinMasks(width, height, r),
                         "", width, height, r, "mask group"});
    }
    // Drawn twice as large: half a pixel in from the sides, half a pixel off rows 60 and 339.
    const Rect small{0.25, 30.25, 4999.75, 169.75};
    const Rect twice{0.5, 60.5, 9999.5, 339.5};
    cases.push_back({"Bodymovin squares 5000 x 200 at 10000 x 400", "data.json",
                     bodymovinSquares(5000, 200, small), "10000x400", 10000, 400, twice, "fill"});
    cases.push_back({"ZE2 squares 5000 x 200 at 10000 x 400", "ze.json",
                     ze2Squares(5000, 200, small), "10000x400", 10000, 400, twice, "fill"});
    cases.push_back({"Bodymovin masks 5000 x 200 at 10000 x 400", "data.json",
                     bodymovinMasks(5000, 200, small), "10000x400", 10000, 400, twice,
                     "mask group"});
    return cases;
}

}  // namespace

TEST(HostWideCoverage, ShapesAndMasksAcrossWidePicturesAreDrawnWhole) {
    for (const WideCase& c : wideCases()) {
        SCOPED_TRACE(c.name);
        CodecScratch files;
        files.write(c.fileName, c.text);
        const int code = runHost("frame " + quoted(files.folder()) + " --frame 0" +
                                     (c.size.empty() ? std::string() : " --size " + c.size) +
                                     " -o " + quoted(files.path("frame.png")),
                                 files);
        const std::string log = files.read("stderr");
        ASSERT_EQ(code, 0) << log;
        EXPECT_EQ(log.find("not drawn"), std::string::npos) << log;
        const size_t route = log.find(c.kind);
        EXPECT_NE(route, std::string::npos) << log;
        if (route != std::string::npos) {
            EXPECT_NE(log.find("coverage route", route), std::string::npos) << log;
        }
        rapidjson::Document summary;
        summary.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(summary.IsObject() && summary.HasMember("notDrawn")) << files.read("stdout");
        EXPECT_EQ(summary["notDrawn"].Size(), 0u) << files.read("stdout");

        PngPicture picture;
        ASSERT_TRUE(picture.read(files.path("frame.png")));
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        // Red over the background (black in Bodymovin files, white in ZE2 templates), every
        // pixel by its share of the rectangle, all three channels (stored blue, green, red).
        const uint8_t* outside = picture.at(c.width / 2, 0);
        const double background = outside[0];
        EXPECT_TRUE(background == 0 || background == 255) << background;
        EXPECT_EQ(outside[1], outside[0]);
        EXPECT_EQ(outside[2], outside[0]);
        const double fill[3] = {0, 0, 255};
        const auto expect = [&](int channel, double share) {
            return background + share * (fill[channel] - background);
        };
        int wrong = 0, firstX = -1, firstY = -1;
        std::vector<double> columns(static_cast<size_t>(c.width));
        for (int x = 0; x < c.width; ++x) columns[x] = overlap(x, x + 1, c.drawn.x0, c.drawn.x1);
        for (int y = 0; y < c.height; ++y) {
            const double row = overlap(y, y + 1, c.drawn.y0, c.drawn.y1);
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = picture.at(x, y);
                bool off = false;
                for (int channel = 0; channel < 3; ++channel)
                    off |= std::fabs(p[channel] - expect(channel, row * columns[x])) > 1.0;
                if (off && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "the first at " << firstX << ", " << firstY;
        // Worked out by hand (red in Bodymovin files, blue in ZE2 templates): inside whole, the
        // first and last columns and a row of the top side in part, a corner in part of both,
        // the row above empty.
        const int channel = background == 0 ? 2 : 0;
        const double side = c.drawn.x0 == 0.25 ? 0.75 : 0.5;
        const int top = static_cast<int>(c.drawn.y0);
        const int middle = c.height / 2;
        const struct {
            int x, y;
            double share;
        } pixels[] = {{c.width / 2, middle, 1.0},  {0, middle, side},
                      {c.width - 1, middle, side}, {c.width / 2, top, 0.5},
                      {0, top, 0.5 * side},        {c.width - 1, top, 0.5 * side},
                      {c.width / 2, top - 1, 0.0}, {8191, middle, 1.0}};
        for (const auto& p : pixels) {
            EXPECT_NEAR(picture.at(p.x, p.y)[channel], expect(channel, p.share), 1.0)
                << p.x << ", " << p.y;
        }
    }
}
