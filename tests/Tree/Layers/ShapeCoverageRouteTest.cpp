// Shape fills and strokes drawn from their coverage, the route a shape takes when meshing it
// would cost too much (forced here, after a first frame on the mesh route, on shapes that would
// mesh): pixels worked out by hand from the fill rules, the stroke's outline with its joins and
// caps, the brushes and the blends, and against the mesh route's picture of the same layers
// where the two routes must agree.
//
// The coverage route's alpha at a pixel is the share of the pixel's area the fill covers by its
// rule (worked out here on a grid of 32 x 32 points a pixel); a stroke's is the share its
// outline covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/DrawBudget.h"
#include "Render/GPU/Driver.h"
#include "Render/Shape/PLEllipse.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLImageFillBrush.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr double kPi = 3.14159265358979;

using Point = std::pair<double, double>;

std::shared_ptr<PLRect> rectangle(float w, float h, float cx, float cy) {
    auto rect = std::make_shared<PLRect>(Vec2T<float>(w, h), Vec2T<float>(cx, cy), 0.0f);
    rect->sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(w, h), false));
    rect->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(cx, cy), true));
    rect->roundnessStream()->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    return rect;
}

// A path of straight segments through the points, closed or open.
std::shared_ptr<PLPath> polyline(const std::vector<Point>& points, bool closed) {
    auto path = std::make_shared<PLPath>();
    path->moveTo({points[0].first, points[0].second});
    for (size_t i = 1; i < points.size(); ++i) path->lineTo({points[i].first, points[i].second});
    if (closed) path->closePath();
    return path;
}

std::shared_ptr<PLSolidFillBrush> fill(float r, float g, float b, float opacity = 100.0f,
                                       PLFillRule rule = kPLFillRuleEvenOdd) {
    auto brush = std::make_shared<PLSolidFillBrush>(r, g, b);
    brush->setOpacity(opacity);
    brush->setFillRule(rule);
    return brush;
}

std::shared_ptr<PLSolidStrokeBrush> stroke(float r, float g, float b, float width,
                                           PLLineCapStyle cap, PLLineJoinStyle join,
                                           float miterLimit = 4.0f, float opacity = 100.0f) {
    auto brush = std::make_shared<PLSolidStrokeBrush>(r, g, b);
    brush->setWidth(width);
    brush->setLineCapStyle(cap);
    brush->setLineJoinStyle(join);
    brush->setMiterLimit(miterLimit);
    brush->setOpacity(opacity);
    return brush;
}

// A five-pointed star drawn as one closed path through every second point of a pentagon of
// radius r about (cx, cy), its first point up: its edges cross, and its middle pentagon is
// wound twice.
std::vector<Point> pentagram(double cx, double cy, double r) {
    std::vector<Point> points;
    for (int k = 0; k < 5; ++k) {
        const double a = -kPi / 2 + k * 4 * kPi / 5;
        points.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return points;
}

// How many times the closed polygon winds round (x, y).
int winding(const std::vector<Point>& p, double x, double y) {
    int w = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const double x0 = p[j].first, y0 = p[j].second, x1 = p[i].first, y1 = p[i].second;
        const double side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
        if (y0 <= y && y1 > y && side > 0) ++w;
        if (y1 <= y && y0 > y && side < 0) --w;
    }
    return w;
}

// The alpha the coverage route gives pixel (x, y) of an anti-aliased fill: 255 times the share of
// the pixel's area the rule puts inside, on a grid of 32 x 32 points. How far the alpha may lie
// from it: 4 levels (the grid, 8-bit coverage and paint, compositing), and more in a pixel that
// holds a corner of the outline or a crossing of its edges, where the rasterizer samples the
// row at sixteen heights.
struct Sampled {
    double alpha = 0.0;
    double tolerance = 4.0;
};
Sampled sampledCoverage(const std::vector<Point>& p, PLFillRule rule, int x, int y) {
    constexpr int kGrid = 32;
    Sampled out;
    int inside = 0;
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            const int w = winding(p, x + (i + 0.5) / kGrid, y + (j + 0.5) / kGrid);
            inside += rule == kPLFillRuleNonZero ? w != 0 : (w & 1) != 0;
        }
    }
    out.alpha = 255.0 * inside / (kGrid * kGrid);
    // Corners, and crossings (points of two edges that are not neighbours), within the pixel.
    bool complex = false;
    for (const Point& q : p)
        complex =
            complex || (q.first >= x && q.first <= x + 1 && q.second >= y && q.second <= y + 1);
    for (size_t i = 0; i < p.size() && !complex; ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        for (size_t j = i + 2; j < p.size() && !complex; ++j) {
            if (i == 0 && j + 1 == p.size()) continue;
            const Point& c = p[j];
            const Point& d = p[(j + 1) % p.size()];
            const double den = (b.first - a.first) * (d.second - c.second) -
                               (b.second - a.second) * (d.first - c.first);
            if (den == 0.0) continue;
            const double t = ((c.first - a.first) * (d.second - c.second) -
                              (c.second - a.second) * (d.first - c.first)) /
                             den;
            const double u = ((c.first - a.first) * (b.second - a.second) -
                              (c.second - a.second) * (b.first - a.first)) /
                             den;
            if (t < 0 || t > 1 || u < 0 || u > 1) continue;
            const double cx = a.first + t * (b.first - a.first);
            const double cy = a.second + t * (b.second - a.second);
            complex = cx >= x && cx <= x + 1 && cy >= y && cy <= y + 1;
        }
    }
    if (complex) out.tolerance += 24.0;
    return out;
}

// Every shape of the group and of its groups, at any depth.
void forEachShape(const PLGroup& group, const std::function<void(PLShape&)>& f) {
    for (const auto& entry : group.shapes()) f(*entry.second);
    for (const std::string& key : group.items()) {
        if (std::shared_ptr<PLGroup> child = group.group(key)) forEachShape(*child, f);
    }
}

class ShapeCoverageRouteTest : public TreeTest {
protected:
    // A shape layer whose content coordinates are composition coordinates; its shapes take the
    // coverage route in drawBothRoutes' second frame unless meshOnly.
    RenderShapeLayer* addShapeLayer(bool meshOnly = false) {
        RenderShapeLayer* layer = mManager->addShape();
        EXPECT_NE(layer, nullptr);
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(0, 0, 0));
        mLayers.push_back(layer);
        if (!meshOnly) mCoverageLayers.push_back(layer);
        return layer;
    }

    RenderShapeLayer* addRectangleLayer(float w, float h, float cx, float cy,
                                        const std::shared_ptr<PLBrush>& brush,
                                        bool meshOnly = false) {
        RenderShapeLayer* layer = addShapeLayer(meshOnly);
        layer->rootShapeGroup()->addPath(rectangle(w, h, cx, cy), -1);
        layer->rootShapeGroup()->addBrush(brush, -1);
        return layer;
    }

    // The frame drawn on the mesh route, then again with the shapes of the layers added through
    // addShapeLayer (but meshOnly) on the coverage route; the two pictures.
    std::pair<std::vector<Rgba8>, std::vector<Rgba8>> drawBothRoutes() {
        std::vector<Rgba8> mesh = drawAt(0.0);
        int shapes = 0;
        for (RenderShapeLayer* layer : mCoverageLayers) {
            forEachShape(*layer->rootShapeGroup(), [&shapes](PLShape& shape) {
                EXPECT_EQ(shape.mesher().route(), PLMeshRoute::kMesh);
                shape.setCoverageRouteForced(true);
                ++shapes;
            });
        }
        EXPECT_GT(shapes, 0);
        std::vector<Rgba8> coverage = drawAt(0.0);
        for (RenderShapeLayer* layer : mCoverageLayers) {
            forEachShape(*layer->rootShapeGroup(), [](PLShape& shape) {
                EXPECT_EQ(shape.mesher().route(), PLMeshRoute::kCoverage);
            });
        }
        return {mesh, coverage};
    }
    std::vector<Rgba8> drawCoverage() { return drawBothRoutes().second; }

    void removeLayers() {
        for (RenderShapeLayer* layer : mLayers) {
            mManager->removeLayer(layer);
            delete layer;
        }
        mLayers.clear();
        mCoverageLayers.clear();
    }

    // Whether the layer's last draw painted its shapes straight into the composition's picture.
    static bool paintedStraightOver(const CompositeRenderPass& pass) {
        return pass.lastDrewInPlace() && pass.lastCopiedBackgroundPixels() == 0 &&
               !pass.lastBlendedByGL();
    }

    // The two routes' pictures agree within 2 levels wherever the mesh route's picture is flat
    // round the pixel (no level within two pixels of it differs by more than 24: away from
    // every outline); pixels transparent in both are not compared. Returns how many pixels were
    // compared.
    int expectRoutesAgree(const std::vector<Rgba8>& mesh, const std::vector<Rgba8>& coverage) {
        EXPECT_EQ(mesh.size(), coverage.size());
        int compared = 0, wrong = 0;
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const Rgba8 a = at(mesh, x, y), b = at(coverage, x, y);
                if (a[3] == 0 && b[3] == 0) continue;
                bool flat = true;
                for (int v = std::max(0, y - 2); flat && v <= std::min(mHeight - 1, y + 2); ++v) {
                    for (int u = std::max(0, x - 2); flat && u <= std::min(mWidth - 1, x + 2);
                         ++u) {
                        const Rgba8 q = at(mesh, u, v);
                        for (int c = 0; c < 4; ++c) flat = flat && std::abs(q[c] - a[c]) <= 24;
                    }
                }
                if (!flat) continue;
                ++compared;
                if (!PixelNear(b, a, 2) && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(b[0]) << ","
                                  << int(b[1]) << "," << int(b[2]) << "," << int(b[3])
                                  << " on the coverage route, " << int(a[0]) << "," << int(a[1])
                                  << "," << int(a[2]) << "," << int(a[3]) << " on the mesh route";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        return compared;
    }

    std::vector<RenderShapeLayer*> mLayers;
    std::vector<RenderShapeLayer*> mCoverageLayers;
};

}  // namespace

// A pentagram of radius 42 filled by each rule: non-zero fills its middle pentagon (wound twice),
// even-odd leaves it empty. Every pixel against the share of its area that the rule puts inside.
TEST_F(ShapeCoverageRouteTest, ASelfCrossingStarFillsByTheNonZeroAndEvenOddRules) {
    makeTree(100, 100);
    const std::vector<Point> star = pentagram(50.3, 49.7, 42.0);
    for (PLFillRule rule : {kPLFillRuleNonZero, kPLFillRuleEvenOdd}) {
        SCOPED_TRACE(rule == kPLFillRuleNonZero ? "non-zero" : "even-odd");
        RenderShapeLayer* layer = addShapeLayer();
        layer->rootShapeGroup()->addPath(polyline(star, true), -1);
        layer->rootShapeGroup()->addBrush(fill(1, 0, 0, 100.0f, rule), -1);
        const std::vector<Rgba8> pixels = drawCoverage();
        int wrong = 0, ramp = 0;
        for (int y = 1; y < 99; ++y) {
            for (int x = 1; x < 99; ++x) {
                const Sampled expected = sampledCoverage(star, rule, x, y);
                const int alpha = at(pixels, x, y)[3];
                if (expected.alpha > 0.0 && expected.alpha < 255.0) ++ramp;
                if (std::abs(alpha - expected.alpha) > expected.tolerance && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << alpha << " expected "
                                  << expected.alpha;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(ramp, 50);
        // The middle pentagon.
        EXPECT_EQ(at(pixels, 50, 50)[3], rule == kPLFillRuleNonZero ? 255 : 0);
        EXPECT_TRUE(PixelNear(at(pixels, 50, 15), {255, 0, 0, 255}, 0));
        removeLayers();
    }
}

// Two identical triangles under one even-odd fill cancel everywhere, their edges too: no pixel
// is painted, not even a hairline along the outline. Under non-zero they fill it once.
TEST_F(ShapeCoverageRouteTest, TwoIdenticalTrianglesEvenOddPaintNothing) {
    makeTree(60, 60);
    const std::vector<Point> triangle = {{10.3, 10.2}, {50.6, 20.1}, {20.2, 49.7}};
    for (PLFillRule rule : {kPLFillRuleEvenOdd, kPLFillRuleNonZero}) {
        RenderShapeLayer* layer = addShapeLayer();
        layer->rootShapeGroup()->addPath(polyline(triangle, true), -1);
        layer->rootShapeGroup()->addPath(polyline(triangle, true), -1);
        layer->rootShapeGroup()->addBrush(fill(0, 1, 0, 100.0f, rule), -1);
        const std::vector<Rgba8> pixels = drawCoverage();
        if (rule == kPLFillRuleEvenOdd) {
            for (const Rgba8& p : pixels) ASSERT_EQ(p[3], 0);
        } else {
            EXPECT_TRUE(PixelNear(at(pixels, 25, 25), {0, 255, 0, 255}, 0));
            EXPECT_EQ(at(pixels, 5, 5)[3], 0);
        }
        removeLayers();
    }
}

// A translucent stroke whose path crosses itself (and doubles back over its mitred corners) is
// painted once wherever it overlaps: blue at 50 % gives alpha 128 at the crossing as on a
// single run, not the 191 of two layers of paint.
TEST_F(ShapeCoverageRouteTest, ATranslucentStrokeCrossingItselfIsPaintedOnce) {
    makeTree(100, 100);
    RenderShapeLayer* layer = addShapeLayer();
    layer->rootShapeGroup()->addPath(polyline({{10, 20}, {90, 80}, {90, 20}, {10, 80}}, false), -1);
    layer->rootShapeGroup()->addBrush(
        stroke(0, 0, 1, 8, kPLLineCapButt, kPLLineJoinMiter, 4.0f, 50.0f), -1);
    const std::vector<Rgba8> pixels = drawCoverage();
    // The crossing at (50, 50); a single run at (30.5, 34.5), 0.7 from the first diagonal; the
    // vertical run at x = 90 and its corner at (90, 80), where the diagonals run into it.
    for (auto [x, y] : {std::pair{49, 49}, std::pair{50, 50}, std::pair{30, 34}, std::pair{88, 50},
                        std::pair{89, 79}, std::pair{87, 22}}) {
        EXPECT_EQ(at(pixels, x, y)[2], 255) << x << "," << y;
        EXPECT_NEAR(at(pixels, x, y)[3], 128, 1) << x << "," << y;
    }
    EXPECT_EQ(at(pixels, 50, 40)[3], 0);
}

// An L of two segments, (20, 60) to (60, 60) to (60, 20) moved by (0.3, 0.4), stroked 10 wide
// with each join and cap: every pixel whose centre lies more than a pixel inside the outline the
// styles give (worked out below; round arcs are drawn within a quarter pixel inside the circle,
// and a pixel's corners lie 0.71 from its centre) is painted whole, every one more than a pixel
// outside is empty, and the anti-aliased edge lies between. Joins are
// the mesh route's: a mitre at the right angle is 1.41 half-widths long, within a limit of 4 and
// of 1.2 alike (a limit under 2 counts as 2); a bevel join cuts the corner square to its
// bisector at the half-width from the corner.
TEST_F(ShapeCoverageRouteTest, JoinsAndCapsCoverTheOutlinesTheirStylesGive) {
    makeTree(80, 80);
    struct Case {
        PLLineJoinStyle join;
        PLLineCapStyle cap;
        float miterLimit;
    };
    const Case cases[] = {{kPLLineJoinMiter, kPLLineCapButt, 4.0f},
                          {kPLLineJoinRound, kPLLineCapRound, 4.0f},
                          {kPLLineJoinBevel, kPLLineCapSquare, 4.0f},
                          {kPLLineJoinMiter, kPLLineCapSquare, 1.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "join " << c.join << " cap " << c.cap << " limit " << c.miterLimit);
        RenderShapeLayer* layer = addShapeLayer();
        layer->rootShapeGroup()->addPath(
            polyline({{20.3, 60.4}, {60.3, 60.4}, {60.3, 20.4}}, false), -1);
        layer->rootShapeGroup()->addBrush(stroke(1, 1, 0, 10, c.cap, c.join, c.miterLimit), -1);
        const std::vector<Rgba8> pixels = drawCoverage();
        const bool mitred = c.join == kPLLineJoinMiter;
        auto inside = [&](double px, double py) {
            const double x = px - 0.3, y = py - 0.4;
            // The two runs, cut square at their ends.
            if (x >= 20 && x <= 60 && std::fabs(y - 60) <= 5) return true;
            if (y >= 20 && y <= 60 && std::fabs(x - 60) <= 5) return true;
            // The join fills the outer corner, below and right of (60, 60).
            if (x >= 60 && y >= 60) {
                if (c.join == kPLLineJoinRound) return std::hypot(x - 60, y - 60) <= 5;
                if (mitred) return x <= 65 && y <= 65;
                return x <= 65 && y <= 65 && (x - 60) + (y - 60) <= 5 * std::sqrt(2.0);
            }
            // The caps, left of (20, 60) and above (60, 20).
            if (c.cap == kPLLineCapRound)
                return std::hypot(x - 20, y - 60) <= 5 || std::hypot(x - 60, y - 20) <= 5;
            if (c.cap == kPLLineCapSquare) {
                return (x >= 15 && x <= 20 && std::fabs(y - 60) <= 5) ||
                       (y >= 15 && y <= 20 && std::fabs(x - 60) <= 5);
            }
            return false;
        };
        int wrong = 0, ramp = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                // The centre and 16 points a pixel from it.
                int in = 0;
                for (int k = 0; k <= 16; ++k) {
                    const double a = 2 * kPi * k / 16, r = k == 16 ? 0.0 : 1.0;
                    if (inside(x + 0.5 + r * std::cos(a), y + 0.5 + r * std::sin(a))) ++in;
                }
                const int alpha = at(pixels, x, y)[3];
                if (in == 17 && alpha < 254 && wrong++ < 5) {
                    ADD_FAILURE() << "inside pixel " << x << "," << y << " alpha " << alpha;
                } else if (in == 0 && alpha != 0 && wrong++ < 5) {
                    ADD_FAILURE() << "outside pixel " << x << "," << y << " alpha " << alpha;
                } else if (in > 0 && in < 17 && alpha > 0 && alpha < 255) {
                    ++ramp;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(ramp, 40);
        // The lower edge of the first run at y = 65.4: the pixel row 65 holds 0.4 of it.
        EXPECT_EQ(at(pixels, 40, 64)[3], 255);
        EXPECT_NEAR(at(pixels, 40, 65)[3], 102, 3);
        EXPECT_EQ(at(pixels, 40, 66)[3], 0);
        removeLayers();
    }
}

// A gradient and an image brush paint through the cover quad as they paint a mesh: a
// linear gradient from red at x = 0 to blue at x = 100 gives (0.745, 0, 0.255) at x = 25.5 and
// blue beyond the end; a 2 x 2 picture (red, green over blue, white) of 10 x 5 pixels a texel
// at (20, 20), its edges clamped, places its texels and stretches its edge texels beyond.
TEST_F(ShapeCoverageRouteTest, GradientAndImageBrushesPaintThroughTheCoverQuad) {
    makeTree(128, 64);
    {
        auto gradient = std::make_shared<PLGradientFillBrush>();
        gradient->addColorStop(0, 1, 0, 0);
        gradient->addColorStop(10000, 0, 0, 1);
        gradient->setStartPoint({0, 0});
        gradient->setEndPoint({100, 0});
        addRectangleLayer(120, 56, 64, 32, gradient);
        const std::vector<Rgba8> pixels = drawCoverage();
        EXPECT_TRUE(PixelNear(at(pixels, 25, 32), {190, 0, 65, 255}, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 110, 20), {0, 0, 255, 255}, 1));
        EXPECT_EQ(at(pixels, 2, 32)[3], 0);
        removeLayers();
    }
    const Rgba8 red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
                white = {255, 255, 255, 255};
    auto picture = MakeSharedTexture(2, 2, {blue, white, red, green});
    auto image = std::make_shared<PLImageFillBrush>(picture);
    image->setTransform(AffineT<float>(10, 0, 20, 0, 5, 20));
    image->edgeMode = kPLImageEdgeClamp;
    addRectangleLayer(100, 50, 50, 28, image);
    const std::vector<Rgba8> pixels = drawCoverage();
    EXPECT_TRUE(PixelNear(at(pixels, 25, 22), red, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 35, 22), green, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 25, 27), blue, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 35, 27), white, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 5, 22), red, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 80, 40), white, 1));
    EXPECT_EQ(at(pixels, 50, 60)[3], 0);
}

// Over an opaque grey picture (51) a layer paints its shapes straight into it, each pixel once:
// an even-odd star at 50 % red gives (153, 25.5, 25.5) and leaves its middle grey; a stroke at
// 50 % blue crossing itself gives (25.5, 25.5, 153) at the crossing too. Over a picture of 60 %
// alpha the paint programs lay it over themselves: red at 50 % gives alpha 0.8 and colour
// (0.5 + 0.2 * 0.3) / 0.8 = 0.7 red, 0.06 / 0.8 = 0.075 green and blue.
TEST_F(ShapeCoverageRouteTest, PaintedStraightOverAPictureEachPixelOnce) {
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "over an opaque picture" : "over a translucent picture");
        makeTree(100, 100);
        // On the mesh route, so that the picture is known to be opaque when it is.
        addRectangleLayer(100, 100, 50, 50, fill(0.2f, 0.2f, 0.2f, opaque ? 100.0f : 60.0f), true);
        RenderShapeLayer* star = addShapeLayer();
        star->rootShapeGroup()->addPath(polyline(pentagram(30.3, 49.7, 26.0), true), -1);
        star->rootShapeGroup()->addBrush(fill(1, 0, 0, 50.0f), -1);
        RenderShapeLayer* cross = addShapeLayer();
        cross->rootShapeGroup()->addPath(polyline({{62, 20}, {95, 80}, {95, 20}, {62, 80}}, false),
                                         -1);
        cross->rootShapeGroup()->addBrush(
            stroke(0, 0, 1, 6, kPLLineCapButt, kPLLineJoinRound, 4.0f, 50.0f), -1);
        const std::vector<Rgba8> pixels = drawCoverage();
        EXPECT_TRUE(paintedStraightOver(*star->compositeRenderPass()));
        EXPECT_TRUE(paintedStraightOver(*cross->compositeRenderPass()));
        const Rgba8 grey = {51, 51, 51, static_cast<uint8_t>(opaque ? 255 : 153)};
        const Rgba8 red = opaque ? Rgba8{153, 26, 26, 255} : Rgba8{179, 19, 19, 204};
        const Rgba8 blue = opaque ? Rgba8{26, 26, 153, 255} : Rgba8{19, 19, 179, 204};
        EXPECT_TRUE(PixelNear(at(pixels, 30, 32), red, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 30, 49), grey, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 5, 5), grey, 1));
        // The crossing at (78.5, 50) and a single run.
        EXPECT_TRUE(PixelNear(at(pixels, 78, 49), blue, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 94, 50), blue, 2));
        removeLayers();
    }
}

// A layer of one paint under a track matte paints straight over an opaque picture, its paint
// cut by the matte read at each pixel: red at 80 % under an alpha matte of 70 % gives
// 0.56 red over (0.2, 0.3, 0.4): (165, 34, 45). A turned rectangle as the matte, and an ellipse
// of a shape layer's paint alone, within whose painted area (its coverage read again for the
// area) the paint is drawn; beside the matte the picture stays.
TEST_F(ShapeCoverageRouteTest, AMattedPaintIsCutByItsMatteOnTheCoverageRoute) {
    for (const bool ellipse : {false, true}) {
        SCOPED_TRACE(ellipse ? "shape matte" : "turned rectangle");
        makeTree(80, 80);
        addRectangleLayer(80, 80, 40, 40, fill(0.2f, 0.3f, 0.4f), true);
        RenderShapeLayer* matted = addRectangleLayer(60, 60, 40, 40, fill(1, 0, 0, 80.0f));
        matted->setMatteType(CompositeRenderPass::kMatteAlpha);
        RenderShapeLayer* matte = addShapeLayer();
        if (ellipse) {
            matte->rootShapeGroup()->addPath(
                std::make_shared<PLEllipse>(Vec2T<float>(48, 32), Vec2T<float>(44, 36)), -1);
        } else {
            matte->rootShapeGroup()->addPath(rectangle(50, 30, 0, 0), -1);
            matte->setPosition(Vec3T<float>(40, 34, 0));
            matte->setRotation(Vec3T<float>(0, 0, 20));
        }
        matte->rootShapeGroup()->addBrush(fill(1, 0.5f, 0, 70.0f), -1);
        matte->setEnabled(false);
        const auto [mesh, coverage] = drawBothRoutes();
        EXPECT_TRUE(paintedStraightOver(*matted->compositeRenderPass()));
        EXPECT_TRUE(PixelNear(at(coverage, 42, 35), {165, 34, 45, 255}, 2));
        EXPECT_TRUE(PixelNear(at(coverage, 66, 12), {51, 77, 102, 255}, 1));
        EXPECT_TRUE(PixelNear(at(coverage, 14, 66), {51, 77, 102, 255}, 1));
        EXPECT_GT(expectRoutesAgree(mesh, coverage), 5000);
        removeLayers();
    }
}

// A paint in another blend mode over what its group painted is blended within the area it
// covers (for the coverage route the cover quad, in which the paint is transparent beyond the
// shape): a square painted red, then multiply (0.5, 1, 1) over the square and a triangle apart
// from it gives (0.5, 0, 0) on the square, the paint itself on the triangle, and nothing in
// the quad between them.
TEST_F(ShapeCoverageRouteTest, APaintBlendedWithinItsAreaOverItsGroup) {
    makeTree(80, 80);
    RenderShapeLayer* layer = addShapeLayer();
    PLGroup& root = *layer->rootShapeGroup();
    root.addPath(rectangle(30, 30, 25, 25), -1);
    root.addBrush(fill(1, 0, 0), -1);
    root.addPath(polyline({{50, 50}, {75, 55}, {55, 75}}, true), -1);
    auto multiply = fill(0.5f, 1, 1);
    multiply->setBlendMode(kBlendMultiply);
    root.addBrush(multiply, -1);
    const auto [mesh, coverage] = drawBothRoutes();
    EXPECT_TRUE(PixelNear(at(coverage, 25, 25), {128, 0, 0, 255}, 2));
    EXPECT_TRUE(PixelNear(at(coverage, 60, 60), {128, 255, 255, 255}, 2));
    EXPECT_EQ(at(coverage, 60, 20)[3], 0);
    EXPECT_EQ(at(coverage, 20, 65)[3], 0);
    EXPECT_GT(expectRoutesAgree(mesh, coverage), 600);
}

// 3D shape layers drawn through the camera's perspective: two squares crossing at the middle
// of the picture, turned 30 degrees each way about y. Depth-peeled at 50 % the near colour lies
// over the far one on each side ((85, 0, 170) left of the middle, (170, 0, 85) right of it, alpha
// 191); opaque in a plain batch, each side shows the nearer square whole, the depth each wrote
// (its coverage read again for its depth) hiding the other.
TEST_F(ShapeCoverageRouteTest, ThreeDShapeLayersCrossingInPerspective) {
    for (const bool peel : {true, false}) {
        SCOPED_TRACE(peel ? "peeled" : "plain batch");
        makeTree(100, 100);
        mManager->setOITBlend(peel);
        for (const bool red : {true, false}) {
            RenderShapeLayer* layer = addShapeLayer();
            layer->addLayerFlags(RenderLayer::kFlag3D);
            layer->setPosition(Vec3T<float>(50, 50, 0));
            layer->setRotation(Vec3T<float>(0, red ? 30.0f : -30.0f, 0));
            layer->setAlpha(peel ? 0.5f : 1.0f);
            layer->rootShapeGroup()->addPath(rectangle(100, 100, 0, 0), -1);
            layer->rootShapeGroup()->addBrush(red ? fill(1, 0, 0) : fill(0, 0, 1), -1);
        }
        const auto [mesh, coverage] = drawBothRoutes();
        if (peel) {
            EXPECT_TRUE(PixelNear(at(coverage, 30, 50), {85, 0, 170, 191}, 2));
            EXPECT_TRUE(PixelNear(at(coverage, 70, 50), {170, 0, 85, 191}, 2));
        } else {
            EXPECT_TRUE(PixelNear(at(coverage, 30, 50), {0, 0, 255, 255}, 1));
            EXPECT_TRUE(PixelNear(at(coverage, 70, 50), {255, 0, 0, 255}, 1));
        }
        EXPECT_GT(expectRoutesAgree(mesh, coverage), 4000);
        removeLayers();
    }
}

// A convex shape (a regular octagon of radius 35 turned by 10 degrees) comes out of both routes
// alike: the same pixels away from the outline; along it the coverage route's alpha is the share
// of the pixel inside (but within a pixel of a corner) and the mesh route's fringe ramps across
// it, the two within 35 dB of each other over the picture.
TEST_F(ShapeCoverageRouteTest, AConvexFillMatchesTheMeshRoute) {
    makeTree(100, 100);
    std::vector<Point> octagon;
    for (int k = 0; k < 8; ++k) {
        const double a = (10.0 + 45.0 * k) * kPi / 180.0;
        octagon.emplace_back(50.3 + 35.0 * std::cos(a), 49.6 + 35.0 * std::sin(a));
    }
    RenderShapeLayer* layer = addShapeLayer();
    layer->rootShapeGroup()->addPath(polyline(octagon, true), -1);
    layer->rootShapeGroup()->addBrush(fill(0.2f, 0.6f, 1.0f), -1);
    const auto [mesh, coverage] = drawBothRoutes();
    EXPECT_GT(expectRoutesAgree(mesh, coverage), 2500);
    int edge = 0, wrong = 0;
    double squared = 0.0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int a = at(mesh, x, y)[3], b = at(coverage, x, y)[3];
            squared += (a - b) * (a - b);
            double corner = 1e300;
            for (const Point& p : octagon)
                corner = std::min(corner, std::hypot(x + 0.5 - p.first, y + 0.5 - p.second));
            if (corner < 1.0) continue;
            const Sampled expected = sampledCoverage(octagon, kPLFillRuleNonZero, x, y);
            if (expected.alpha > 0.0 && expected.alpha < 255.0) ++edge;
            if (std::abs(b - expected.alpha) > expected.tolerance && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << b << " expected "
                              << expected.alpha;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(edge, 100);
    // The alpha of both pictures against each other, in dB over the picture.
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squared / 10000.0));
    RecordProperty("AlphaPsnrAgainstTheMeshRoute", std::to_string(psnr));
    std::printf("convex octagon, coverage route against mesh route: %.1f dB\n", psnr);
    EXPECT_GT(psnr, 35.0);
}

// Only the draw budget leaves a shape out: a paint whose buffers do not fit what the frame has
// left (8 bytes here) draws nothing and lets go of its geometry, CPU copies and GL buffers
// alike, on either route; the next frame, with the budget whole again, builds it anew and draws
// it, though the frame before the refusal had uploaded it and dropped its CPU copies (a red
// square over pixels 10..30 of a 40 x 40 picture).
TEST_F(ShapeCoverageRouteTest, AShapeTheDrawBudgetRefusesLetsGoOfItsGeometry) {
    makeTree(40, 40);
    RenderShapeLayer* layer = addShapeLayer(true);
    drawAt(0.0);
    OpenGLSuite* gl = Driver::GL();
    std::shared_ptr<GLTexture> target = MakeTargetTexture(40, 40);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    const TimeUnit time(0.0, 30.0);
    // One frame of the shape into the cleared picture; whether it drew.
    auto frame = [&](PLShape& shape, bool budgetLeft) {
        shape.prepareForTime(time);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->id,
                                   0);
        gl->glViewport(0, 0, 40, 40);
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        DrawBudget::startFrame();
        // All but 8 bytes of the frame's budget taken, at most one draw's bound at a time.
        for (int64_t left = WorkLimits::kMaxFrameDrawBufferBytes - 8; !budgetLeft && left > 0;) {
            const int64_t bytes = std::min(left, WorkLimits::kMaxDrawBufferBytes);
            EXPECT_TRUE(DrawBudget::take(bytes));
            left -= bytes;
        }
        return shape.draw();
    };
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "coverage route" : "mesh route");
        PLShape shape(layer);
        shape.addPath(PLPath::rect(RectT<double>(10, 10, 20, 20)));
        shape.setBrush(fill(1, 0, 0));
        shape.setCoverageRouteForced(forced);
        EXPECT_TRUE(frame(shape, true));
        EXPECT_EQ(shape.mesher().route(), forced ? PLMeshRoute::kCoverage : PLMeshRoute::kMesh);
        EXPECT_TRUE(shape.mesher().vertices().empty());
        const uint64_t built = shape.mesher().constructCount();

        EXPECT_FALSE(frame(shape, false));
        const PLMeshConstruct& mesh = shape.mesher();
        EXPECT_TRUE(mesh.fringeVertices().empty());
        EXPECT_TRUE(mesh.drawCommands().empty());
        EXPECT_EQ(shape.painter().bandBuffer(), 0u);
        EXPECT_FALSE(shape.hasPaintedArea());
        EXPECT_TRUE(shape.screenBox(40, 40).empty());
        EXPECT_EQ(ReadFramebuffer(40, 40)[20 * 40 + 20][3], 0);

        EXPECT_TRUE(frame(shape, true));
        EXPECT_EQ(shape.mesher().constructCount(), built + 1);
        const std::vector<Rgba8> pixels = ReadFramebuffer(40, 40);
        EXPECT_TRUE(PixelNear(pixels[20 * 40 + 20], {255, 0, 0, 255}, 0));
        EXPECT_EQ(pixels[5 * 40 + 5][3], 0);
        shape.unprepare();
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
}
