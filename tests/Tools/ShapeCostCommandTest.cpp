// `tolvane frame` on the shape layers that cost most per item (support/ShapeCostTemplates),
// made here at run time: 3333 triangles with their own fills under one fill over every path,
// spread over the layer or stacked at one place, and a closed path of 10000 points, every second
// one a spike, filled and stroked. Each frame is drawn (exit code 0) with the pixels worked out
// below; where the union of a fill or stroke would pass its measures' bounds, it alone is painted
// from a coverage of its outlines worked out on the CPU (the coverage route), with a log line
// naming it. (The files whose unions cost far more than their outlines tell are drawn by
// CoverageTableCommandTest.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/ShapeCostTemplates.h"
#include "support/WindingCoverage.h"

using namespace TolvaneTest;

namespace {

// Distance from (px, py) to the segment a-b.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool inside(double px, double py, const double* t) {
    auto side = [&](int i) {
        const double* a = t + 2 * i;
        const double* b = t + 2 * ((i + 1) % 3);
        return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
    };
    const double s0 = side(0), s1 = side(1), s2 = side(2);
    return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
}

struct Probe {
    int x = -1, y = -1;
};

// The centre of a pixel that lies in exactly one triangle, at least 1.5 pixels inside it and
// 1.5 pixels from every other triangle's edges: there the triangle's fill and the top fill alone
// decide the colour.
Probe loneInterior(const std::vector<double>& corners) {
    const size_t count = corners.size() / 6;
    for (size_t t = 0; t < count; ++t) {
        const double* tri = corners.data() + 6 * t;
        const double cx = (tri[0] + tri[2] + tri[4]) / 3, cy = (tri[1] + tri[3] + tri[5]) / 3;
        const int x = static_cast<int>(std::floor(cx)), y = static_cast<int>(std::floor(cy));
        const double px = x + 0.5, py = y + 0.5;
        bool clear = inside(px, py, tri);
        for (size_t u = 0; clear && u < count; ++u) {
            const double* other = corners.data() + 6 * u;
            if (u != t && inside(px, py, other)) clear = false;
            for (int e = 0; clear && e < 3; ++e) {
                const int f = (e + 1) % 3;
                if (segmentDistance(px, py, other[2 * e], other[2 * e + 1], other[2 * f],
                                    other[2 * f + 1]) < 1.5) {
                    clear = false;
                }
            }
        }
        if (clear) return {x, y};
    }
    return {};
}

// The centre of a pixel at least 2 pixels from every triangle.
Probe farFromAll(const std::vector<double>& corners) {
    for (int y = 2; y < 238; y += 3) {
        for (int x = 2; x < 318; x += 3) {
            bool clear = true;
            for (size_t i = 0; clear && i + 5 < corners.size(); i += 6) {
                const double* t = corners.data() + i;
                if (inside(x + 0.5, y + 0.5, t)) clear = false;
                for (int e = 0; clear && e < 3; ++e) {
                    const int f = (e + 1) % 3;
                    if (segmentDistance(x + 0.5, y + 0.5, t[2 * e], t[2 * e + 1], t[2 * f],
                                        t[2 * f + 1]) < 2.0) {
                        clear = false;
                    }
                }
            }
            if (clear) return {x, y};
        }
    }
    return {};
}

// Draws frame 0 of the description into frame.png; the picture read back.
PngPicture drawFrame(const CodecScratch& files, const std::string& description) {
    files.write("data.json", description);
    const std::string out = files.path("frame.png");
    EXPECT_EQ(runHost("frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(out), files), 0)
        << files.read("stderr");
    PngPicture picture;
    EXPECT_TRUE(picture.read(out));
    return picture;
}

// Stored blue, green, red, alpha; compared as red, green, blue, alpha within 2.
void expectPixel(const PngPicture& picture, const Probe& at, int r, int g, int b, int a) {
    ASSERT_GE(at.x, 0);
    const uint8_t* p = picture.at(at.x, at.y);
    EXPECT_NEAR(p[2], r, 2) << at.x << "," << at.y;
    EXPECT_NEAR(p[1], g, 2) << at.x << "," << at.y;
    EXPECT_NEAR(p[0], b, 2) << at.x << "," << at.y;
    EXPECT_NEAR(p[3], a, 2) << at.x << "," << at.y;
}

// Triangles filled red at half opacity, under a blue top fill.
TriangleLayer redOverBlue() {
    TriangleLayer layer;
    layer.groupColour[0] = 1.0;
    layer.groupOpacity = 50.0;
    layer.topColour[0] = 0.0;
    layer.topColour[1] = 0.0;
    layer.topColour[2] = 1.0;
    layer.topOpacity = 100.0;
    return layer;
}

const char kCoverageFill[] = "Shape fill of ";
const char kCoverageStroke[] = "Shape stroke of ";
const char kCoverageRoute[] = "takes the coverage route";
const char kNotDrawn[] = "outlines is not drawn: meshing it passes the work one";

}  // namespace

// Spread over the layer the triangles' outlines overlap into one union of thousands of holes
// touching one another, drawn in full: inside a triangle clear of the others, its red fill at
// half opacity over the blue top fill gives half red, half blue; away from all of them the
// frame's opaque black.
TEST(HostShapeCost, SpreadTrianglesUnderOneFillAreDrawn) {
    const TriangleLayer layer = redOverBlue();
    CodecScratch files;
    const PngPicture picture = drawFrame(files, TrianglesJson(layer));
    const std::vector<double> corners = TriangleCorners(layer);
    expectPixel(picture, loneInterior(corners), 128, 0, 128, 255);
    expectPixel(picture, farFromAll(corners), 0, 0, 0, 255);
    EXPECT_EQ(files.read("stderr").find(kNotDrawn), std::string::npos) << files.read("stderr");
    EXPECT_EQ(files.read("stderr").find(kCoverageRoute), std::string::npos) << files.read("stderr");
}

// Stacked at one place, the triangles' edges cross millions of times: the top fill's union
// passes its bounds and the fill is painted from its coverage, with one log line naming
// it; the triangles' own fills are meshed, and where all 3333 of them lie (the common centre)
// half-opaque red over itself (over the blue) is red.
TEST(HostShapeCost, StackedTrianglesPaintTheFillThatPassesTheBoundFromItsCoverage) {
    TriangleLayer layer = redOverBlue();
    layer.stacked = true;
    layer.aroundCentre = true;
    layer.size = 20.0;
    CodecScratch files;
    const PngPicture picture = drawFrame(files, TrianglesJson(layer));
    expectPixel(picture, {160, 120}, 255, 0, 0, 255);
    expectPixel(picture, {20, 20}, 0, 0, 0, 255);
    const std::string err = files.read("stderr");
    const size_t line = err.find(kCoverageFill);
    ASSERT_NE(line, std::string::npos) << err;
    EXPECT_NE(err.find("3333 outlines", line), std::string::npos) << err;
    EXPECT_NE(err.find(kCoverageRoute, line), std::string::npos) << err;
    // Once per fill.
    EXPECT_EQ(err.find(kCoverageFill, line + 1), std::string::npos) << err;
}

// The stacked triangles' top fill alone (their own fills at opacity 0 paint nothing), white over
// the frame's black: every triangle holds the common centre with its corners in turn round it,
// so all wind one way and the non-zero fill is their union. Against the exact share of each
// pixel the union covers: at least 40 dB (78 dB measured). The middle is covered whole, the
// corners not at all.
TEST(HostShapeCost, StackedTrianglesUnionMatchesItsExactCoverage) {
    TriangleLayer layer;
    layer.stacked = true;
    layer.aroundCentre = true;
    layer.size = 20.0;
    layer.groupOpacity = 0.0;
    layer.topColour[0] = layer.topColour[1] = layer.topColour[2] = 1.0;
    layer.topOpacity = 100.0;
    CodecScratch files;
    const PngPicture picture = drawFrame(files, TrianglesJson(layer));
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    EXPECT_NE(files.read("stderr").find(kCoverageRoute), std::string::npos) << files.read("stderr");
    const std::vector<double> corners = TriangleCorners(layer);
    WindingCoverage exact(320, 240);
    for (size_t t = 0; t + 6 <= corners.size(); t += 6)
        exact.addPolygon({corners.begin() + t, corners.begin() + t + 6});
    const double white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    const double psnr = CoveragePsnr(exact.coverage(true), picture, white, black);
    RecordProperty("Psnr", std::to_string(psnr));
    EXPECT_GE(psnr, 40.0);
    expectPixel(picture, {160, 120}, 255, 255, 255, 255);
    expectPixel(picture, {20, 20}, 0, 0, 0, 255);
}

// A closed path of 10000 points, every second one a spike (radius 110, the others 60): filled,
// its inner disc is red and nothing lies beyond the spikes. Stroked 3 wide, the band's sides
// cross at every spike's neighbours: 10000 points pass the bound and the stroke is drawn
// from its coverage with a log line, 1000 points are meshed; either way the tip of the
// spike at angle 0 lies under the round join's blue.
TEST(HostShapeCost, LongSpikyPathFilledAndStroked) {
    {
        CodecScratch files;
        const PngPicture picture = drawFrame(files, SpikyPathJson(10000, false));
        expectPixel(picture, {160, 120}, 255, 0, 0, 255);
        expectPixel(picture, {160 + 55, 120}, 255, 0, 0, 255);
        expectPixel(picture, {160 + 114, 120}, 0, 0, 0, 255);
        EXPECT_EQ(files.read("stderr").find(kNotDrawn), std::string::npos);
        EXPECT_EQ(files.read("stderr").find(kCoverageRoute), std::string::npos);
    }
    {
        CodecScratch files;
        const PngPicture picture = drawFrame(files, SpikyPathJson(10000, true));
        expectPixel(picture, {160 + 110, 120}, 0, 0, 255, 255);
        expectPixel(picture, {160, 120}, 0, 0, 0, 255);
        const std::string err = files.read("stderr");
        const size_t line = err.find(kCoverageStroke);
        ASSERT_NE(line, std::string::npos) << err;
        EXPECT_NE(err.find(kCoverageRoute, line), std::string::npos) << err;
    }
    {
        CodecScratch files;
        const PngPicture picture = drawFrame(files, SpikyPathJson(1000, true));
        expectPixel(picture, {160 + 110, 120}, 0, 0, 255, 255);
        expectPixel(picture, {160, 120}, 0, 0, 0, 255);
        EXPECT_EQ(files.read("stderr").find(kNotDrawn), std::string::npos);
        EXPECT_EQ(files.read("stderr").find(kCoverageRoute), std::string::npos);
    }
}

// A repeater of 200 circles 60 px wide, 1 px apart, stroked red 2 px wide: the circles' bands
// overlap in a sweep of 25600 points whose sides cross 95000 times, an everyday file drawn in
// full. Their tops make one band along y = 90, their rims cover the row y = 120 from the first
// circle's left (x = 30) to the last one's right; beyond the rims and above the tops lies the
// composition's white.
TEST(HostShapeCost, RepeatedStrokedCirclesAreDrawn) {
    CodecScratch files;
    files.write("ze.json", RepeatedCirclesJson(200, true));
    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(out), files), 0)
        << files.read("stderr");
    PngPicture picture;
    ASSERT_TRUE(picture.read(out));
    for (Probe red : {Probe{160, 90}, Probe{30, 120}, Probe{160, 120}, Probe{288, 120}})
        expectPixel(picture, red, 255, 0, 0, 255);
    for (Probe white : {Probe{160, 60}, Probe{26, 120}, Probe{294, 120}, Probe{20, 20}})
        expectPixel(picture, white, 255, 255, 255, 255);
    EXPECT_EQ(files.read("stderr").find(kNotDrawn), std::string::npos) << files.read("stderr");
    EXPECT_EQ(files.read("stderr").find(kCoverageRoute), std::string::npos) << files.read("stderr");
}
