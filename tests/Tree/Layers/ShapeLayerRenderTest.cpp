// Shape layers built with addShape, rendered on llvmpipe and checked against geometry worked out
// by hand: every pixel whose centre lies more than a margin inside an outline must be fully
// painted, every pixel more than the margin outside must be empty, and the anti-alias band must
// leave fractional alpha only between.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/Shape/PLEllipse.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLImageFillBrush.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Shape/PLPolyStar.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLRepeatEffector.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Shape/PLTrimEffector.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr double kPi = 3.14159265358979;

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// Signed distance (negative inside) from a composition point to an outline.
using Distance = std::function<double(double, double)>;

double boxDistance(double x, double y, double cx, double cy, double hw, double hh, double r) {
    const double qx = std::fabs(x - cx) - (hw - r);
    const double qy = std::fabs(y - cy) - (hh - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Signed distance to a closed polygon (even-odd inside test).
double polygonDistance(double x, double y, const std::vector<std::pair<double, double>>& p) {
    double d = 1e300;
    bool inside = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        d = std::min(d, segmentDistance(x, y, p[j].first, p[j].second, p[i].first, p[i].second));
        if ((p[i].second > y) != (p[j].second > y) &&
            x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) +
                    p[i].first) {
            inside = !inside;
        }
    }
    return inside ? -d : d;
}

// A rectangle of the size about the centre with corners of the radius. The constructor's
// arguments are only current values until the first evaluation: the streams decide.
std::shared_ptr<PLRect> rectangle(float w, float h, float cx, float cy, float radius) {
    auto rect = std::make_shared<PLRect>(Vec2T<float>(w, h), Vec2T<float>(cx, cy), radius);
    rect->sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(w, h), false));
    rect->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(cx, cy), true));
    rect->roundnessStream()->setDefaultValue(number(radius));
    return rect;
}

// A closed path through the corners in turn.
PLPathData polygonData(const std::vector<std::pair<double, double>>& corners) {
    PLPathData d;
    d.moveTo({corners[0].first, corners[0].second});
    for (size_t i = 1; i < corners.size(); ++i) d.lineTo({corners[i].first, corners[i].second});
    d.closePath();
    return d;
}

PLPathData squareData(double x0, double y0, double x1, double y1) {
    return polygonData({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A mask of the path added to the layer, in the mode given.
void addMask(RenderAVLayer* layer, const PLPathData& path, int mode = kMaskModeAdd) {
    auto mask = std::make_shared<MaskPath>();
    mask->pathStream()->setDefaultValue(PropertyValue(path));
    mask->setMaskMode(mode);
    layer->maskGroup()->addMask(mask);
}

// A linear gradient fill from one colour and opacity at x0 to another at x1 (along y = 50).
std::shared_ptr<PLGradientFillBrush> horizontalGradient(std::array<float, 3> from,
                                                        std::array<float, 3> to, float fromOpacity,
                                                        float toOpacity, float x0, float x1) {
    auto gradient = std::make_shared<PLGradientFillBrush>();
    gradient->addColorStop(0, from[0], from[1], from[2]);
    gradient->addColorStop(10000, to[0], to[1], to[2]);
    gradient->addOpacityStop(0, fromOpacity);
    gradient->addOpacityStop(10000, toOpacity);
    gradient->setStartPoint({x0, 50});
    gradient->setEndPoint({x1, 50});
    return gradient;
}

// The corners of a w x h rectangle about the origin, turned by degrees (clockwise on the screen,
// y down) and moved to (cx, cy).
std::vector<std::pair<double, double>> turnedRectangle(double w, double h, double degrees,
                                                       double cx, double cy) {
    const double a = degrees * kPi / 180.0;
    std::vector<std::pair<double, double>> corners;
    for (const auto& c : {std::make_pair(-w / 2, -h / 2), std::make_pair(w / 2, -h / 2),
                          std::make_pair(w / 2, h / 2), std::make_pair(-w / 2, h / 2)}) {
        corners.emplace_back(cx + c.first * std::cos(a) - c.second * std::sin(a),
                             cy + c.first * std::sin(a) + c.second * std::cos(a));
    }
    return corners;
}

// While it lives, the driver reports every framebuffer with a depth buffer attached as
// incomplete, as a driver that cannot draw with the composition's depth buffer would.
class DepthBufferRefused {
public:
    DepthBufferRefused() {
        OpenGLSuite* gl = Driver::GL();
        sReal = gl->glCheckFramebufferStatus;
        sAttachment = gl->glGetFramebufferAttachmentParameteriv;
        gl->glCheckFramebufferStatus = [](GLenum target) -> GLenum {
            GLint kind = GL_NONE;
            sAttachment(target, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
            return kind == GL_NONE ? sReal(target) : GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
        };
    }
    ~DepthBufferRefused() { Driver::GL()->glCheckFramebufferStatus = sReal; }
    DepthBufferRefused(const DepthBufferRefused&) = delete;
    DepthBufferRefused& operator=(const DepthBufferRefused&) = delete;

private:
    static inline decltype(OpenGLSuite::glCheckFramebufferStatus) sReal = nullptr;
    static inline decltype(OpenGLSuite::glGetFramebufferAttachmentParameteriv) sAttachment =
        nullptr;
};

// While it lives, counts the clears of colour GL is asked for.
class ColourClearsCounted {
public:
    ColourClearsCounted() {
        OpenGLSuite* gl = Driver::GL();
        sReal = gl->glClear;
        sCount = 0;
        gl->glClear = [](GLbitfield mask) {
            if ((mask & GL_COLOR_BUFFER_BIT) != 0) ++sCount;
            sReal(mask);
        };
    }
    ~ColourClearsCounted() { Driver::GL()->glClear = sReal; }
    ColourClearsCounted(const ColourClearsCounted&) = delete;
    ColourClearsCounted& operator=(const ColourClearsCounted&) = delete;
    int count() const { return sCount; }

private:
    static inline decltype(OpenGLSuite::glClear) sReal = nullptr;
    static inline int sCount = 0;
};

// While it lives, counts the draws GL is asked for.
class DrawsCounted {
public:
    DrawsCounted() {
        OpenGLSuite* gl = Driver::GL();
        sArrays = gl->glDrawArrays;
        sElements = gl->glDrawElements;
        sCount = 0;
        gl->glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            ++sCount;
            sArrays(mode, first, count);
        };
        gl->glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            ++sCount;
            sElements(mode, count, type, indices);
        };
    }
    ~DrawsCounted() {
        Driver::GL()->glDrawArrays = sArrays;
        Driver::GL()->glDrawElements = sElements;
    }
    DrawsCounted(const DrawsCounted&) = delete;
    DrawsCounted& operator=(const DrawsCounted&) = delete;
    int count() const { return sCount; }

private:
    static inline decltype(OpenGLSuite::glDrawArrays) sArrays = nullptr;
    static inline decltype(OpenGLSuite::glDrawElements) sElements = nullptr;
    static inline int sCount = 0;
};

class ShapeLayerRenderTest : public TreeTest {
protected:
    // A shape layer whose content coordinates are composition coordinates.
    RenderShapeLayer* addShapeLayer() {
        RenderShapeLayer* layer = mManager->addShape();
        EXPECT_NE(layer, nullptr);
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(0, 0, 0));
        return layer;
    }

    // A shape layer painting one rectangle (w x h about cx, cy) with brush.
    RenderShapeLayer* addRectangleLayer(float w, float h, float cx, float cy,
                                        const std::shared_ptr<PLBrush>& brush) {
        RenderShapeLayer* layer = addShapeLayer();
        layer->rootShapeGroup()->addPath(rectangle(w, h, cx, cy, 0.0f), -1);
        layer->rootShapeGroup()->addBrush(brush, -1);
        return layer;
    }

    static std::shared_ptr<PLSolidFillBrush> fill(float r, float g, float b,
                                                  float opacity = 100.0f) {
        auto brush = std::make_shared<PLSolidFillBrush>(r, g, b);
        brush->setOpacity(opacity);
        return brush;
    }

    // Whether the layer's last draw painted its shapes straight into the composition's picture:
    // in place, with no background copied and no blend by GL (the paint programs' own blend or
    // none, the paints having gone straight in).
    static bool paintedStraightOver(const CompositeRenderPass& pass) {
        return pass.lastDrewInPlace() && pass.lastCopiedBackgroundPixels() == 0 &&
               !pass.lastBlendedByGL();
    }

    // The tree `build` makes (it returns the layer looked at) drawn with the composition's depth
    // buffer, where a layer may paint straight over the picture, and again where the buffer
    // cannot be used and it composites its picture; checks that it painted straight only the
    // first time and gives both pictures.
    std::pair<std::vector<Rgba8>, std::vector<Rgba8>> straightAndComposited(
        const std::function<RenderShapeLayer*()>& build) {
        std::vector<Rgba8> straight, composited;
        {
            RenderShapeLayer* layer = build();
            straight = drawAt(0.0);
            EXPECT_TRUE(paintedStraightOver(*layer->compositeRenderPass()));
        }
        {
            DepthBufferRefused refused;
            RenderShapeLayer* layer = build();
            composited = drawAt(0.0);
            EXPECT_FALSE(paintedStraightOver(*layer->compositeRenderPass()));
        }
        return {straight, composited};
    }

    static std::shared_ptr<PLSolidStrokeBrush> stroke(float r, float g, float b, float width,
                                                      PLLineCapStyle cap = kPLLineCapButt,
                                                      PLLineJoinStyle join = kPLLineJoinMiter) {
        auto brush = std::make_shared<PLSolidStrokeBrush>(r, g, b);
        brush->setWidth(width);
        brush->setLineCapStyle(cap);
        brush->setLineJoinStyle(join);
        brush->setMiterLimit(4.0f);
        return brush;
    }

    // Pixels more than margin inside are the colour at full alpha, more than margin outside
    // empty; returns how many pixels in between were fractional.
    int expectCoverage(const std::vector<Rgba8>& pixels, const Distance& distance, Rgba8 colour,
                       double margin = 1.0) {
        int fractional = 0;
        int wrong = 0;
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const double d = distance(x + 0.5, y + 0.5);
                const Rgba8 p = at(pixels, x, y);
                if (d < -margin) {
                    if (!PixelNear(p, colour, 1) && wrong++ < 5)
                        ADD_FAILURE() << "inside pixel " << x << "," << y << " alpha " << int(p[3]);
                } else if (d > margin) {
                    if (p[3] != 0 && wrong++ < 5)
                        ADD_FAILURE()
                            << "outside pixel " << x << "," << y << " alpha " << int(p[3]);
                } else if (p[3] > 0 && p[3] < 255) {
                    ++fractional;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        return fractional;
    }
};

}  // namespace

TEST_F(ShapeLayerRenderTest, RoundedRectangleEllipseAndStarCoverTheirOutlines) {
    makeTree(100, 100);
    const Rgba8 red = {255, 0, 0, 255};
    {
        RenderShapeLayer* layer = addShapeLayer();
        // 60 x 40 centred on (50, 50) with corners of radius 10.
        layer->rootShapeGroup()->addPath(rectangle(60, 40, 50, 50, 10.0f), -1);
        layer->rootShapeGroup()->addBrush(fill(1, 0, 0), -1);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        const int band = expectCoverage(
            pixels, [](double x, double y) { return boxDistance(x, y, 50, 50, 30, 20, 10); }, red);
        EXPECT_GT(band, 0);
        mManager->removeLayer(layer);
        delete layer;
    }
    {
        RenderShapeLayer* layer = addShapeLayer();
        // Radii 30 and 20 about (50, 50). The ellipse grown or shrunk by 1.5 in both radii
        // bounds the points a pixel away from the outline.
        layer->rootShapeGroup()->addPath(
            std::make_shared<PLEllipse>(Vec2T<float>(60, 40), Vec2T<float>(50, 50)), -1);
        layer->rootShapeGroup()->addBrush(fill(1, 0, 0), -1);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        auto inEllipse = [](double x, double y, double a, double b) {
            return (x - 50) * (x - 50) / (a * a) + (y - 50) * (y - 50) / (b * b) <= 1.0;
        };
        expectCoverage(
            pixels,
            [&](double x, double y) {
                if (inEllipse(x, y, 28.5, 18.5)) return -2.0;
                if (!inEllipse(x, y, 31.5, 21.5)) return 2.0;
                return 0.0;
            },
            red);
        mManager->removeLayer(layer);
        delete layer;
    }
    {
        RenderShapeLayer* layer = addShapeLayer();
        // Five points about (50, 50): outer radius 40 pointing up, inner radius 16 between.
        layer->rootShapeGroup()->addPath(
            std::make_shared<PLPolyStar>(kPLPolyStarStar, 5.0f, Vec2T<float>(50, 50), 16.0f, 40.0f),
            -1);
        layer->rootShapeGroup()->addBrush(fill(1, 0, 0), -1);
        std::vector<std::pair<double, double>> star;
        for (int k = 0; k < 10; ++k) {
            const double a = k * 36.0 * kPi / 180.0;
            const double r = k % 2 == 0 ? 40.0 : 16.0;
            star.emplace_back(50 + r * std::sin(a), 50 - r * std::cos(a));
        }
        const std::vector<Rgba8> pixels = drawAt(0.0);
        const int band = expectCoverage(
            pixels, [&](double x, double y) { return polygonDistance(x, y, star); }, red);
        EXPECT_GT(band, 0);
        // A star of 5.5 points: the centre is painted, far corners are not, nothing breaks.
        auto fractional =
            std::make_shared<PLPolyStar>(kPLPolyStarStar, 5.5f, Vec2T<float>(50, 50), 16.0f, 40.0f);
        layer->rootShapeGroup()->removePath(layer->rootShapeGroup()->items().front());
        layer->rootShapeGroup()->addPath(fractional, 0);
        const std::vector<Rgba8> again = drawAt(0.0);
        EXPECT_TRUE(PixelNear(at(again, 50, 50), red, 1));
        EXPECT_EQ(at(again, 2, 2)[3], 0);
        EXPECT_EQ(at(again, 97, 97)[3], 0);
    }
}

// Paths are flattened at the scale they are drawn at: the tree's resolution ratio (a smaller
// export, or a precomposition shown smaller than its size, draws them smaller; a larger export
// larger) times the layer's own scale. Drawn at twice the size, an ellipse keeps its outline
// within a pixel and a half of the true one.
TEST_F(ShapeLayerRenderTest, PathsAreFlattenedAtTheScaleTheyAreDrawnAt) {
    struct Case {
        float ratio, layerScale, onScreen;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0f},
                          {0.5f, 1.0f, 0.5f},
                          {0.1875f, 1.0f, 0.1875f},
                          {2.0f, 1.0f, 2.0f},
                          {0.5f, 0.5f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", layer scale " << c.layerScale);
        makeTree(100, 100);
        mManager->renderSettings()->setResolutionRatio(c.ratio);
        RenderShapeLayer* layer = addShapeLayer();
        layer->rootShapeGroup()->addPath(
            std::make_shared<PLEllipse>(Vec2T<float>(60, 40), Vec2T<float>(50, 50)), -1);
        layer->rootShapeGroup()->addBrush(fill(1, 0, 0), -1);
        layer->setScale(Vec3T<float>(c.layerScale, c.layerScale, 1));
        const std::vector<Rgba8> pixels = drawAt(0.0);
        EXPECT_NEAR(PLOnScreenScale(layer, layer->mvpMatrix(), AffineT<double>()), c.onScreen,
                    1e-4);
        if (c.ratio == 2.0f) {
            // 200 x 200 pixels: radii 60 and 40 about (100, 100).
            auto inEllipse = [](double x, double y, double a, double b) {
                return (x - 100) * (x - 100) / (a * a) + (y - 100) * (y - 100) / (b * b) <= 1.0;
            };
            const Rgba8 red = {255, 0, 0, 255};
            int wrong = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 200; ++x) {
                    const Rgba8 p = pixels[static_cast<size_t>(y) * 200 + x];
                    const double px = x + 0.5, py = y + 0.5;
                    if (inEllipse(px, py, 58.5, 38.5) && !PixelNear(p, red, 1)) ++wrong;
                    if (!inEllipse(px, py, 61.5, 41.5) && p[3] != 0) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Masks are flattened at the size their picture is drawn at too: the scale of an ellipse mask's
// outline follows the resolution ratio, and over a red square at twice the size the mask keeps
// its outline within two and a half pixels of the true one (its soft edge reaches a layer pixel,
// two pixels there, to each side).
TEST_F(ShapeLayerRenderTest, MaskOutlinesAreFlattenedAtTheScaleTheyAreDrawnAt) {
    // Four quarter arcs about (50, 50), control points at 0.5523 of the radii.
    PLPathData ellipse;
    const double a = 30, b = 20, k = 0.5523;
    ellipse.moveTo({50 + a, 50});
    ellipse.cubicTo({50 + a, 50 + b * k}, {50 + a * k, 50 + b}, {50, 50 + b});
    ellipse.cubicTo({50 - a * k, 50 + b}, {50 - a, 50 + b * k}, {50 - a, 50});
    ellipse.cubicTo({50 - a, 50 - b * k}, {50 - a * k, 50 - b}, {50, 50 - b});
    ellipse.cubicTo({50 + a * k, 50 - b}, {50 + a, 50 - b * k}, {50 + a, 50});
    ellipse.closePath();
    for (const float ratio : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        makeTree(100, 100);
        mManager->renderSettings()->setResolutionRatio(ratio);
        RenderShapeLayer* layer = addRectangleLayer(100, 100, 50, 50, fill(1, 0, 0));
        addMask(layer, ellipse);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        EXPECT_NEAR(layer->maskGroup()->masks().front()->lastScale(), ratio, 1e-4);
        if (ratio != 2.0f) continue;
        // 200 x 200 pixels: radii 60 and 40 about (100, 100).
        auto inEllipse = [](double x, double y, double ra, double rb) {
            return (x - 100) * (x - 100) / (ra * ra) + (y - 100) * (y - 100) / (rb * rb) <= 1.0;
        };
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const Rgba8 p = pixels[static_cast<size_t>(y) * 200 + x];
                if (inEllipse(x + 0.5, y + 0.5, 57.5, 37.5) && !PixelNear(p, {255, 0, 0, 255}, 1))
                    ++wrong;
                if (!inEllipse(x + 0.5, y + 0.5, 62.5, 42.5) && p[3] != 0) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ShapeLayerRenderTest, StrokeCapsEndWhereTheirShapeSays) {
    makeTree(100, 60);
    const Rgba8 blue = {0, 0, 255, 255};
    struct Case {
        PLLineCapStyle cap;
        Distance distance;
    };
    // A line from (30, 30) to (70, 30), width 10.
    const std::vector<Case> cases = {
        {kPLLineCapButt, [](double x, double y) { return boxDistance(x, y, 50, 30, 20, 5, 0); }},
        {kPLLineCapSquare, [](double x, double y) { return boxDistance(x, y, 50, 30, 25, 5, 0); }},
        {kPLLineCapRound,
         [](double x, double y) { return segmentDistance(x, y, 30, 30, 70, 30) - 5.0; }},
    };
    for (const Case& c : cases) {
        RenderShapeLayer* layer = addShapeLayer();
        auto line = std::make_shared<PLPath>();
        line->moveTo({30, 30});
        line->lineTo({70, 30});
        layer->rootShapeGroup()->addPath(line, -1);
        layer->rootShapeGroup()->addBrush(stroke(0, 0, 1, 10, c.cap), -1);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        expectCoverage(pixels, c.distance, blue);
        mManager->removeLayer(layer);
        delete layer;
    }
}

TEST_F(ShapeLayerRenderTest, StrokeJoinsCutTheCornerAsTheirStyleSays) {
    makeTree(100, 60);
    // A right-angled corner at (50, 40) pointing up, width 20: the miter tip reaches
    // 10 * sqrt(2) = 14.1 above the corner, the round join and the bevel (a square cut at half
    // the width) 10 above it.
    struct Case {
        PLLineJoinStyle join;
        uint8_t at28;  // centre (50.5, 28.5): 11.5 above the corner
        uint8_t at32;  // centre (50.5, 32.5): 7.5 above the corner
    };
    for (const Case& c : {Case{kPLLineJoinMiter, 255, 255}, Case{kPLLineJoinRound, 0, 255},
                          Case{kPLLineJoinBevel, 0, 255}}) {
        RenderShapeLayer* layer = addShapeLayer();
        auto corner = std::make_shared<PLPath>();
        corner->moveTo({30, 60});
        corner->lineTo({50, 40});
        corner->lineTo({70, 60});
        layer->rootShapeGroup()->addPath(corner, -1);
        layer->rootShapeGroup()->addBrush(stroke(0, 0, 1, 20, kPLLineCapButt, c.join), -1);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        EXPECT_EQ(at(pixels, 50, 28)[3], c.at28) << c.join;
        EXPECT_EQ(at(pixels, 50, 32)[3], c.at32) << c.join;
        // Below the corner's inner edge (at 40 + 10 * sqrt(2) = 54.1): empty for every style.
        EXPECT_EQ(at(pixels, 50, 57)[3], 0) << c.join;
        mManager->removeLayer(layer);
        delete layer;
    }
}

TEST_F(ShapeLayerRenderTest, LinearAndRadialGradientsFollowTheirGeometry) {
    makeTree(128, 64);
    RenderShapeLayer* layer = addShapeLayer();
    layer->rootShapeGroup()->addPath(rectangle(128, 64, 64, 32, 0.0f), -1);
    auto gradient = std::make_shared<PLGradientFillBrush>();
    gradient->addColorStop(0, 1, 0, 0);
    gradient->addColorStop(10000, 0, 0, 1);
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({100, 0});
    layer->rootShapeGroup()->addBrush(gradient, -1);
    std::vector<Rgba8> pixels = drawAt(0.0);
    // x = 25: (0.75, 0, 0.25); the pixel's centre is at 25.5.
    const Rgba8 p25 = at(pixels, 25, 32);
    EXPECT_NEAR(p25[0], 0.75 * 255, 2.0);
    EXPECT_EQ(p25[1], 0);
    EXPECT_NEAR(p25[2], 0.25 * 255, 2.0);
    EXPECT_EQ(p25[3], 255);
    // Flat beyond the end point.
    for (int x : {101, 110, 125}) EXPECT_TRUE(PixelNear(at(pixels, x, 20), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 50, 10), at(pixels, 50, 50), 0));

    // Radial, white to black: centre (64, 32), radius 40, focal point half-way to the edge
    // along +x at (84, 32). t = |FP| / |FQ| with Q where the ray from F through P meets the
    // circle.
    gradient->addColorStop(0, 1, 1, 1);
    gradient->addColorStop(10000, 0, 0, 0);
    gradient->setGradientType(kPLGradientRadial);
    gradient->setStartPoint({64, 32});
    gradient->setEndPoint({104, 32});
    gradient->setHighlightLength(50);
    gradient->setHighlightAngle(0);
    pixels = drawAt(0.0);
    auto expected = [](double px, double py) {
        const double fx = 84, fy = 32;
        double dx = px - fx, dy = py - fy;
        const double len = std::hypot(dx, dy);
        dx /= len;
        dy /= len;
        // |F + s d - C|^2 = 40^2 for s > 0.
        const double ox = fx - 64, oy = fy - 32;
        const double b = ox * dx + oy * dy;
        const double s = -b + std::sqrt(b * b - (ox * ox + oy * oy - 1600));
        return 255.0 * (1.0 - std::min(1.0, len / s));
    };
    for (auto [x, y] :
         {std::pair{64, 32}, std::pair{84, 20}, std::pair{40, 40}, std::pair{95, 32}}) {
        const Rgba8 p = at(pixels, x, y);
        EXPECT_NEAR(p[0], expected(x + 0.5, y + 0.5), 2.0) << x << "," << y;
        EXPECT_EQ(p[0], p[2]);
    }
    // The highlight: brightest at the focal point, darker on both sides of it.
    EXPECT_NEAR(at(pixels, 84, 32)[0], expected(84.5, 32.5), 2.0);
    EXPECT_GT(at(pixels, 84, 32)[0], at(pixels, 78, 32)[0]);
    EXPECT_GT(at(pixels, 84, 32)[0], at(pixels, 90, 32)[0]);
}

TEST_F(ShapeLayerRenderTest, SweepGradientTurnsAboutTheOriginOfItsShape) {
    makeTree(100, 100);
    RenderShapeLayer* layer = addShapeLayer();
    // The sweep centre is the origin of the shape's coordinates: a group placed at (50, 50)
    // brings it to the middle of the picture. A square of 100 about it fills the picture.
    auto group = std::make_shared<PLGroup>(layer);
    group->addPath(rectangle(100, 100, 0, 0, 0.0f), -1);
    group->setPosition({50, 50});
    auto gradient = std::make_shared<PLGradientFillBrush>();
    gradient->addColorStop(0, 1, 0, 0);
    gradient->addColorStop(5000, 0, 1, 0);
    gradient->addColorStop(10000, 0, 0, 1);
    gradient->setGradientType(kPLGradientSweep);
    group->addBrush(gradient, -1);
    layer->rootShapeGroup()->addGroup(group, -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    // t = atan2(y, x) / 2 pi taken into 0..1: it starts along +x and turns towards +y, which
    // is down the picture. Red to green over 0..0.5, green to blue over 0.5..1.
    auto expected = [](double x, double y) {
        double t = std::atan2(y - 50, x - 50) / (2 * kPi);
        t -= std::floor(t);
        if (t < 0.5) return std::array<double, 3>{1 - 2 * t, 2 * t, 0};
        return std::array<double, 3>{0, 2 - 2 * t, 2 * t - 1};
    };
    // The diagonals (t = 1/8, 3/8, 5/8, 7/8), both sides of the seam on +x, the axes.
    for (auto [x, y] : {std::pair{70, 70}, std::pair{29, 70}, std::pair{29, 29}, std::pair{70, 29},
                        std::pair{80, 50}, std::pair{80, 49}, std::pair{50, 90}, std::pair{10, 50},
                        std::pair{50, 10}, std::pair{90, 60}}) {
        const Rgba8 p = at(pixels, x, y);
        const std::array<double, 3> e = expected(x + 0.5, y + 0.5);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 255 * e[c], 2.0) << x << "," << y << " " << c;
        EXPECT_EQ(p[3], 255) << x << "," << y;
    }
}

TEST_F(ShapeLayerRenderTest, ImagePatternPlacesItsTexelsAndFollowsTheEdgeMode) {
    makeTree(60, 50);
    const Rgba8 red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
                white = {255, 255, 255, 255}, none = {0, 0, 0, 0};
    // A 2 x 2 picture, top row red, green; bottom row blue, white.
    const Rgba8 texels[2][2] = {{red, green}, {blue, white}};
    // Rows in GL order (bottom first), and the same picture stored top row first.
    auto upright = MakeSharedTexture(2, 2, {blue, white, red, green});
    auto upsideDown = MakeSharedTexture(2, 2, {red, green, blue, white});
    upsideDown->upsideDown = true;
    // Each texel covers 10 x 5 pixels and the picture's corner is at (20, 20): it covers
    // x 20..40 and y 20..30. Samples along its top row and down its left column lie at -0.75,
    // -0.25, 0.25, 0.75, 1.25 and 1.75 of its width (within 0.025) and of its height.
    const int xs[6] = {5, 15, 25, 35, 45, 55};
    const int ys[6] = {12, 17, 22, 27, 32, 37};
    struct Case {
        int32_t edge;
        int index[6];  // texel column (row) at each sample; -1 transparent
    };
    const Case cases[] = {
        {kPLImageEdgeNone, {-1, -1, 0, 1, -1, -1}},
        {kPLImageEdgeClamp, {0, 0, 0, 1, 1, 1}},
        {kPLImageEdgeRepeat, {0, 1, 0, 1, 0, 1}},
        {kPLImageEdgeMirrorRepeat, {1, 0, 0, 1, 1, 0}},
    };
    for (const auto& texture : {upright, upsideDown}) {
        for (const Case& c : cases) {
            RenderShapeLayer* layer = addShapeLayer();
            // A rectangle reaching past the picture's edges on every side.
            layer->rootShapeGroup()->addPath(rectangle(80, 70, 30, 25, 0.0f), -1);
            auto brush = std::make_shared<PLImageFillBrush>(texture);
            brush->setTransform(AffineT<float>(10, 0, 20, 0, 5, 20));
            brush->edgeMode = c.edge;
            layer->rootShapeGroup()->addBrush(brush, -1);
            const std::vector<Rgba8> pixels = drawAt(0.0);
            for (int i = 0; i < 6; ++i) {
                const Rgba8 alongX = c.index[i] < 0 ? none : texels[0][c.index[i]];
                const Rgba8 alongY = c.index[i] < 0 ? none : texels[c.index[i]][0];
                EXPECT_TRUE(PixelNear(at(pixels, xs[i], 22), alongX, 1))
                    << c.edge << " x " << xs[i] << " flipped " << texture->upsideDown;
                EXPECT_TRUE(PixelNear(at(pixels, 25, ys[i]), alongY, 1))
                    << c.edge << " y " << ys[i] << " flipped " << texture->upsideDown;
            }
            // The bottom right texel.
            EXPECT_TRUE(PixelNear(at(pixels, 35, 27), white, 1)) << c.edge;
            mManager->removeLayer(layer);
            delete layer;
        }
    }
    // Turned a quarter: texture pixel (px, py) lands at (40 - 10 py, 20 + 10 px), so the top
    // row runs down x 30..40 and the left column across y 20..30.
    RenderShapeLayer* layer = addShapeLayer();
    layer->rootShapeGroup()->addPath(rectangle(80, 70, 30, 25, 0.0f), -1);
    auto brush = std::make_shared<PLImageFillBrush>(upright);
    brush->setTransform(AffineT<float>(0, -10, 40, 10, 0, 20));
    brush->edgeMode = kPLImageEdgeNone;
    layer->rootShapeGroup()->addBrush(brush, -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 35, 25), red, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 35, 35), green, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 25, 25), blue, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 25, 35), white, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 45, 25), none, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 35, 15), none, 0));
}

TEST_F(ShapeLayerRenderTest, TrimPathsKeepTheirShareOfALineAndARectangle) {
    makeTree(100, 100);
    RenderShapeLayer* layer = addShapeLayer();
    auto line = std::make_shared<PLPath>();
    line->moveTo({10, 10});
    line->lineTo({90, 10});
    // 60 x 60 about (50, 60); it starts at its top right corner and runs down the right side.
    auto rect = rectangle(60, 60, 50, 60, 0.0f);
    PLGroup& root = *layer->rootShapeGroup();
    root.addPath(line, -1);
    root.addPath(rect, -1);
    auto trim = std::make_shared<PLTrimEffector>();
    trim->typeStream()->setDefaultValue(number(1));  // each path on its own
    root.addEffector(trim, -1);
    root.addBrush(stroke(0, 1, 0, 4), -1);
    struct Case {
        double end;
        uint8_t lineLeft, lineRight, rectRight, rectLeft;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0, 0}, Case{50, 255, 0, 255, 0}, Case{100, 255, 255, 255, 255}}) {
        trim->endStream()->setDefaultValue(number(c.end));
        const std::vector<Rgba8> pixels = drawAt(0.0);
        EXPECT_EQ(at(pixels, 30, 10)[3], c.lineLeft) << c.end;
        EXPECT_EQ(at(pixels, 70, 10)[3], c.lineRight) << c.end;
        // Half of the rectangle: its right and bottom sides.
        EXPECT_EQ(at(pixels, 80, 60)[3], c.rectRight) << c.end;
        EXPECT_EQ(at(pixels, 50, 90)[3], c.rectRight) << c.end;
        EXPECT_EQ(at(pixels, 20, 60)[3], c.rectLeft) << c.end;
        EXPECT_EQ(at(pixels, 50, 30)[3], c.rectLeft) << c.end;
    }
}

TEST_F(ShapeLayerRenderTest, RepeaterOfThreePaintsThreeCopies) {
    makeTree(100, 40);
    RenderShapeLayer* layer = addShapeLayer();
    PLGroup& root = *layer->rootShapeGroup();
    root.addPath(rectangle(10, 10, 15, 20, 0.0f), -1);
    auto repeater = std::make_shared<PLRepeatEffector>();
    repeater->copiesStream()->setDefaultValue(number(3));
    repeater->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(25.0f, 0.0f), true));
    root.addEffector(repeater, -1);
    root.addBrush(fill(1, 1, 0), -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    for (int x : {15, 40, 65})
        EXPECT_TRUE(PixelNear(at(pixels, x, 20), {255, 255, 0, 255}, 1)) << x;
    for (int x : {27, 52, 77, 90}) EXPECT_EQ(at(pixels, x, 20)[3], 0) << x;
}

// A stroke over or under the fill it outlines, opaque and at half opacity (the translucent
// overlap is straight colour laid one over the other: alpha 0.75, the upper paint's colour
// two thirds of it).
TEST_F(ShapeLayerRenderTest, StrokeOverFillInBothCompositeOrders) {
    makeTree(80, 80);
    struct Case {
        int order;
        float opacity;
        Rgba8 stroke, overlap, fill;
    };
    const Case cases[] = {
        {2, 100, {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}},
        {1, 100, {0, 0, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {2, 50, {0, 0, 255, 128}, {85, 0, 170, 191}, {255, 0, 0, 128}},
        {1, 50, {0, 0, 255, 128}, {170, 0, 85, 191}, {255, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", opacity " << c.opacity);
        RenderShapeLayer* layer = addShapeLayer();
        PLGroup& root = *layer->rootShapeGroup();
        root.addPath(rectangle(40, 40, 40, 40, 0.0f), -1);
        auto inside = fill(1, 0, 0);
        inside->setOpacity(c.opacity);
        root.addBrush(inside, -1);
        auto outline = stroke(0, 0, 1, 10);
        outline->setCompositeOrder(c.order);
        outline->setOpacity(c.opacity);
        root.addBrush(outline, -1);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        // The outline runs along x = 20; the stroke covers 15..25, the fill 20..60.
        EXPECT_TRUE(PixelNear(at(pixels, 17, 40), c.stroke, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 22, 40), c.overlap, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 40, 40), c.fill, 1));
        mManager->removeLayer(layer);
        delete layer;
    }
}

TEST_F(ShapeLayerRenderTest, GroupOpacityTimesBrushOpacity) {
    makeTree(40, 40);
    RenderShapeLayer* layer = addShapeLayer();
    auto group = std::make_shared<PLGroup>(layer);
    group->setOpacity(50);
    group->addPath(rectangle(20, 20, 20, 20, 0.0f), -1);
    auto brush = fill(1, 0, 0);
    brush->setOpacity(50);
    group->addBrush(brush, -1);
    layer->rootShapeGroup()->addGroup(group, -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_NEAR(at(pixels, 20, 20)[3], 0.25 * 255, 1.0);
    EXPECT_EQ(at(pixels, 20, 20)[1], 0);
    EXPECT_EQ(at(pixels, 2, 2)[3], 0);
}

TEST_F(ShapeLayerRenderTest, GroupTransformMovesAndScalesItsPaths) {
    makeTree(80, 80);
    RenderShapeLayer* layer = addShapeLayer();
    auto group = std::make_shared<PLGroup>(layer);
    // A 10 x 10 square about the origin, scaled 200 % and moved to (40, 40): 30..50.
    group->addPath(rectangle(10, 10, 0, 0, 0.0f), -1);
    group->addBrush(fill(0, 1, 0), -1);
    group->setScale({200, 200});
    group->setPosition({40, 40});
    layer->rootShapeGroup()->addGroup(group, -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    expectCoverage(pixels, [](double x, double y) { return boxDistance(x, y, 40, 40, 10, 10, 0); },
                   {0, 255, 0, 255});
}

TEST_F(ShapeLayerRenderTest, ThreeDShapeLayerUnderTheDefaultCameraLandsWhereItWouldIn2D) {
    makeTree(80, 80);
    RenderShapeLayer* layer = addShapeLayer();
    layer->addLayerFlags(RenderLayer::kFlag3D);
    layer->rootShapeGroup()->addPath(rectangle(20, 20, 40, 40, 0.0f), -1);
    layer->rootShapeGroup()->addBrush(fill(1, 0, 0), -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 40, 40), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 33, 47), {255, 0, 0, 255}, 1));
    EXPECT_EQ(at(pixels, 26, 40)[3], 0);
    EXPECT_EQ(at(pixels, 40, 54)[3], 0);
}

TEST_F(ShapeLayerRenderTest, DegenerateContentRendersWithoutBreaking) {
    makeTree(40, 40);
    RenderShapeLayer* layer = addShapeLayer();
    auto group = std::make_shared<PLGroup>(layer);
    group->addPath(rectangle(20, 20, 20, 20, 0.0f), -1);
    // A star of 0 points builds an empty contour.
    group->addPath(
        std::make_shared<PLPolyStar>(kPLPolyStarStar, 0.0f, Vec2T<float>(20, 20), 5.0f, 10.0f), -1);
    // 30 colour stops, every one of them painted.
    auto gradient = std::make_shared<PLGradientFillBrush>();
    for (uint32_t i = 0; i < 30; ++i)
        gradient->addColorStop(i * 10000 / 29, i % 2 ? 1.0f : 0.0f, 0, 0);
    gradient->addColorStop(10000, 0, 0, 1);
    gradient->setStartPoint({10, 0});
    gradient->setEndPoint({25, 0});
    group->addBrush(gradient, -1);
    layer->rootShapeGroup()->addGroup(group, -1);

    group->setScale({0, 0});
    std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_EQ(at(pixels, 20, 20)[3], 0);
    group->setScale({100, 100});
    pixels = drawAt(0.0);
    EXPECT_EQ(at(pixels, 20, 20)[3], 255);
    // Past the last stop: its colour, blue.
    EXPECT_TRUE(PixelNear(at(pixels, 27, 20), {0, 0, 255, 255}, 1));

    // The whole layer scaled to 0: nothing meshed, nothing painted.
    layer->setScale(Vec3T<float>(0, 0, 1));
    pixels = drawAt(0.0);
    EXPECT_EQ(at(pixels, 20, 20)[3], 0);
}

// Each paint is drawn only within its box on the screen, into pictures taken from a pool that
// holds earlier frames' pixels: whatever lies outside the boxes must still come out transparent,
// and what lies inside, up to the very edges of the boxes, whole.
TEST_F(ShapeLayerRenderTest, PaintIsWholeUpToTheEdgesOfItsBoxAndNothingLeaksBesideIt) {
    makeTree(80, 80);
    const Rgba8 red = {255, 0, 0, 255};
    struct Case {
        const char* name;
        float w, h, cx, cy;  // a red rectangle
        bool mask;           // under a mask reaching far beyond the picture on every side
        Distance expected;
    };
    const Case cases[] = {
        // Nearly the whole picture first, so the pool's pictures hold red everywhere.
        {"large", 76, 76, 40, 40, false,
         [](double x, double y) { return boxDistance(x, y, 40, 40, 38, 38, 0); }},
        {"small corner square", 10, 10, 15, 15, false,
         [](double x, double y) { return boxDistance(x, y, 15, 15, 5, 5, 0); }},
        {"cut by the left edge", 40, 20, 5, 60, false,
         [](double x, double y) { return boxDistance(x, y, 5, 60, 20, 10, 0); }},
        // The mask is drawn within the paint's box only, up to its edges; beyond them it has
        // nothing to show.
        {"masked", 40, 40, 40, 40, true,
         [](double x, double y) { return boxDistance(x, y, 40, 40, 20, 20, 0); }},
    };
    for (const Case& c : cases) {
        RenderShapeLayer* layer = addRectangleLayer(c.w, c.h, c.cx, c.cy, fill(1, 0, 0));
        if (c.mask) addMask(layer, squareData(-1000, -1000, 1000, 1000));
        SCOPED_TRACE(c.name);
        expectCoverage(drawAt(0.0), c.expected, red);
        mManager->removeLayer(layer);
        delete layer;
    }

    // A linear gradient from red at x = 20 to blue at x = 60 on a rectangle of exactly that
    // span, over a green solid: beside the rectangle the solid stays, inside each pixel is the
    // gradient at its centre, t = (x + 0.5 - 20) / 40.
    addSolid(ColorT<float>(0, 1, 0, 1), 80, 80);
    RenderShapeLayer* layer = addShapeLayer();
    auto gradient = std::make_shared<PLGradientFillBrush>();
    gradient->addColorStop(0, 1, 0, 0);
    gradient->addColorStop(10000, 0, 0, 1);
    gradient->setStartPoint({20, 0});
    gradient->setEndPoint({60, 0});
    layer->rootShapeGroup()->addPath(rectangle(40, 30, 40, 40, 0.0f), -1);
    layer->rootShapeGroup()->addBrush(gradient, -1);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    int wrong = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            const double d = boxDistance(x + 0.5, y + 0.5, 40, 40, 20, 15, 0);
            const double t = std::clamp((x + 0.5 - 20.0) / 40.0, 0.0, 1.0);
            const Rgba8 want = d < -1.0 ? Rgba8{static_cast<uint8_t>(std::lround(255 * (1 - t))), 0,
                                                static_cast<uint8_t>(std::lround(255 * t)), 255}
                                        : Rgba8{0, 255, 0, 255};
            if (std::fabs(d) > 1.0 && !PixelNear(at(pixels, x, y), want, 2) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A shape layer under a parent turned by 30 degrees: the paint, its stroke blended over the fill
// and a second group far from the first all land where the turned geometry puts them, boxes and
// all.
TEST_F(ShapeLayerRenderTest, PaintUnderATurnedParentLandsWhereItsTurnedOutlineSays) {
    makeTree(80, 80);
    RenderNullLayer* parent = mManager->addNull();
    parent->setAnchor(Vec3T<float>(0, 0, 0));
    parent->setPosition(Vec3T<float>(40, 40, 0));
    parent->setRotation(Vec3T<float>(0, 0, 30));
    RenderShapeLayer* layer = addShapeLayer();
    layer->setLinkedLayerID(parent->layerID());
    PLGroup& root = *layer->rootShapeGroup();
    // A 40 x 16 rectangle about the parent's origin, filled red and outlined blue (width 4, round
    // joins)...
    root.addPath(rectangle(40, 16, 0, 0, 0.0f), -1);
    root.addBrush(fill(1, 0, 0), -1);
    root.addBrush(stroke(0, 0, 1, 4, kPLLineCapButt, kPLLineJoinRound), -1);
    // ... and a green 8 x 8 square 25 below it, in a group of its own.
    auto below = std::make_shared<PLGroup>(layer);
    below->addPath(rectangle(8, 8, 0, 25, 0.0f), -1);
    below->addBrush(fill(0, 1, 0), -1);
    root.addGroup(below, -1);

    const auto bar = turnedRectangle(40, 16, 30, 40, 40);
    const double a = 30 * kPi / 180.0;
    const auto square = turnedRectangle(8, 8, 30, 40 - 25 * std::sin(a), 40 + 25 * std::cos(a));
    const std::vector<Rgba8> pixels = drawAt(0.0);
    int wrong = 0;
    auto expect = [&](int x, int y, Rgba8 want) {
        if (!PixelNear(at(pixels, x, y), want, 1) && wrong++ < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << int(at(pixels, x, y)[3]);
    };
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            const double d = polygonDistance(x + 0.5, y + 0.5, bar);
            const double g = polygonDistance(x + 0.5, y + 0.5, square);
            if (d < -3.0) {
                expect(x, y, {255, 0, 0, 255});
            } else if (std::fabs(d) < 1.0) {
                expect(x, y, {0, 0, 255, 255});
            } else if (g < -1.0) {
                expect(x, y, {0, 255, 0, 255});
            } else if (d > 3.0 && g > 1.0 && at(pixels, x, y)[3] != 0 && wrong++ < 5) {
                ADD_FAILURE() << "outside pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A bottom rectangle filled opaque over the whole picture makes the composition's picture
// opaque, and the layers above then paint straight into it by GL's blend or blend their picture
// by GL instead of copying what lies under them: the pixels are the same every way. A rectangle
// a pixel short of an edge, or a gradient with a translucent stop, does not count: a plain layer
// over such a picture is painted straight by its programs, which read the picture back, and it
// does not leave the picture opaque.
TEST_F(ShapeLayerRenderTest, OpaqueBackgroundRectangleLetsTheLayersAboveBlendByGL) {
    enum How { kPaintedOverTranslucent, kByGL, kPaintedOver };
    struct Case {
        const char* name;
        float width;      // of the bottom rectangle, centred on the picture
        float stopAlpha;  // of the bottom gradient's end (percent)
        How how;
        bool matte = false;  // the square shows only under a matte over its left half
    };
    const Case cases[] = {
        {"covers the picture", 80, 100, kPaintedOver},
        {"a pixel short on each side", 78, 100, kPaintedOverTranslucent},
        {"translucent gradient stop", 80, 60, kPaintedOverTranslucent},
        // One paint under a matte is painted straight too, the matte cut into its alpha.
        {"covers the picture, the square under an alpha matte", 80, 100, kPaintedOver, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTree(80, 80);
        // Blue to green from left to right, its end stop as translucent as the case says.
        auto gradient = std::make_shared<PLGradientFillBrush>();
        gradient->addColorStop(0, 0, 0, 1);
        gradient->addColorStop(10000, 0, 1, 0);
        gradient->addOpacityStop(0, 100.0f);
        gradient->addOpacityStop(10000, c.stopAlpha);
        gradient->setStartPoint({0, 0});
        gradient->setEndPoint({80, 0});
        addRectangleLayer(c.width, 80, 40, 40, gradient);
        // A red square at half opacity over its middle.
        RenderShapeLayer* top = addRectangleLayer(20, 20, 40, 40, fill(1, 0, 0, 50.0f));

        if (c.matte) {
            // An alpha matte over the square's left half: the right half keeps the background.
            top->setMatteType(1);
            RenderShapeLayer* matte = addRectangleLayer(10, 20, 35, 40, fill(1, 1, 1));
            matte->setEnabled(false);
        }

        const std::vector<Rgba8> pixels = drawAt(0.0);
        ASSERT_NE(top->compositeRenderPass(), nullptr);
        const CompositeRenderPass& pass = *top->compositeRenderPass();
        EXPECT_EQ(pass.lastBlendedByGL(), c.how == kByGL);
        EXPECT_EQ(paintedStraightOver(pass), c.how != kByGL);
        EXPECT_EQ(pass.lastKeptBackgroundOpaque(), c.how != kPaintedOverTranslucent);
        // Under the square: half red over the gradient at its centre pixel's t = 40.5 / 80
        // (blue to green, the alpha blended between the stops the same way). The straight
        // colour of a source over a background of alpha ab: (s as + b ab (1 - as)) / a.
        for (int x : {32, 38, 42, 47}) {
            const double t = (x + 0.5) / 80.0;
            const double ab = 1.0 + (c.stopAlpha / 100.0 - 1.0) * t;
            const double as = c.matte && x >= 40 ? 0.0 : 0.5;
            const double a = as + ab * (1.0 - as);
            const Rgba8 want = {
                static_cast<uint8_t>(std::lround(255 * as / a)),
                static_cast<uint8_t>(std::lround(255 * t * ab * (1 - as) / a)),
                static_cast<uint8_t>(std::lround(255 * (1 - t) * ab * (1 - as) / a)),
                static_cast<uint8_t>(std::lround(255 * a))};
            EXPECT_TRUE(PixelNear(at(pixels, x, 40), want, 2))
                << "pixel " << x << " is " << int(at(pixels, x, 40)[0]) << ","
                << int(at(pixels, x, 40)[1]) << "," << int(at(pixels, x, 40)[2]) << ","
                << int(at(pixels, x, 40)[3]);
        }
        // Beside a short rectangle nothing is drawn.
        if (c.width < 80) {
            EXPECT_EQ(at(pixels, 0, 40)[3], 0);
        }
    }
}

// Over an opaque picture a plain shape layer at full opacity paints its shapes straight into it,
// one over the other, each pixel once per paint; a hair below full opacity it composites its own
// picture as before. Both give the same pixels where paints overlap each other, where a
// translucent stroke overlaps itself at its joins, at anti-aliased edges, for gradients, for a
// paint that goes under what its group painted and for child groups' paints. (Where a fill's
// anti-aliased rim overlaps itself, at a crossing of two filled paths, the straight paint keeps
// the first strip's coverage and the picture the last one's: such a crossing is left out.) The
// picture keeps straight colour in 8 bits between its paints, which moves translucent pixels by
// up to 3 levels after compositing. Over a translucent picture, with a strip of it left
// transparent, the paints are laid over it by their programs, reading it back: the same pixels.
TEST_F(ShapeLayerRenderTest, PaintingStraightOverAnOpaquePictureMatchesCompositingThePicture) {
    bool translucent = false;
    auto draw = [this, &translucent](float alpha, bool& paintedOver) {
        makeTree(100, 100);
        addRectangleLayer(translucent ? 80 : 100, 100, 50, 50,
                          fill(0.2f, 0.3f, 0.4f, translucent ? 60.0f : 100.0f));
        // A layer that paints nothing on the picture leaves it opaque for the next one.
        addRectangleLayer(10, 10, -50, 50, fill(1, 1, 1));

        RenderShapeLayer* layer = addShapeLayer();
        PLGroup& root = *layer->rootShapeGroup();
        // An ellipse with a translucent gradient fill, and a stroke that goes under it.
        root.addPath(std::make_shared<PLEllipse>(Vec2T<float>(56, 40), Vec2T<float>(50, 50)), -1);
        root.addBrush(horizontalGradient({1, 0, 0}, {0, 0, 1}, 90.0f, 30.0f, 22, 78), -1);
        auto under = stroke(0, 1, 0, 6);
        under->setOpacity(70.0f);
        under->setCompositeOrder(1);
        root.addBrush(under, -1);
        // Child groups go under everything the root painted before them: a zig-zag under a
        // translucent round-joined stroke, whose joins overlap, and a translucent square.
        auto lines = std::make_shared<PLGroup>(layer);
        auto zigzag = std::make_shared<PLPath>();
        zigzag->moveTo({10, 80});
        zigzag->lineTo({30, 20});
        zigzag->lineTo({50, 80});
        zigzag->lineTo({70, 20});
        zigzag->lineTo({90, 80});
        lines->addPath(zigzag, -1);
        auto zigzagStroke = stroke(1, 0.8f, 0, 12, kPLLineCapRound, kPLLineJoinRound);
        zigzagStroke->setOpacity(60.0f);
        lines->addBrush(zigzagStroke, -1);
        root.addGroup(lines, -1);
        auto child = std::make_shared<PLGroup>(layer);
        child->addPath(rectangle(30, 30, 70, 35, 0.0f), -1);
        auto square = fill(1, 1, 1);
        square->setOpacity(50.0f);
        child->addBrush(square, -1);
        root.addGroup(child, -1);
        layer->setAlpha(alpha);

        std::vector<Rgba8> pixels = drawAt(0.0);
        const CompositeRenderPass& pass = *layer->compositeRenderPass();
        paintedOver = paintedStraightOver(pass);
        // The picture stays opaque only where it was.
        EXPECT_EQ(pass.lastKeptBackgroundOpaque(), !translucent);
        return pixels;
    };
    for (const bool overTranslucent : {false, true}) {
        translucent = overTranslucent;
        SCOPED_TRACE(translucent ? "over a translucent picture" : "over an opaque picture");
        bool paintedOver = false;
        const std::vector<Rgba8> straight = draw(1.0f, paintedOver);
        EXPECT_TRUE(paintedOver);
        const std::vector<Rgba8> composited = draw(0.999f, paintedOver);
        EXPECT_FALSE(paintedOver);
        ASSERT_EQ(straight.size(), composited.size());
        int painted = 0, wrong = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const Rgba8 a = at(straight, x, y), b = at(composited, x, y);
                if (!PixelNear(a, {51, 77, 102, 255}, 1)) ++painted;
                // A pixel of no alpha has no colour to speak of.
                const bool bothClear = a[3] == 0 && b[3] == 0;
                if (!bothClear && !PixelNear(a, b, 3) && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(a[0]) << ","
                                  << int(a[1]) << "," << int(a[2]) << "," << int(a[3])
                                  << " against " << int(b[0]) << "," << int(b[1]) << ","
                                  << int(b[2]) << "," << int(b[3]);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(painted, 3000);
    }
}

// A shape layer used as a track matte at full opacity hands its painted picture over as the
// matte, with its box, instead of compositing it into a picture of its own: the pixels are those
// of the drawn matte (the same layer at 99.9% opacity), for a translucent matte with slanted
// anti-aliased edges, and again after the matte shrinks, when the reused picture still holds
// the larger matte outside the new box.
TEST_F(ShapeLayerRenderTest, AShapeMatteHandedOverMatchesTheDrawnMatte) {
    RenderShapeLayer* matteLayer = nullptr;
    std::shared_ptr<PLRect> matteShape;
    auto build = [&](float matteAlpha) {
        makeTree(80, 80);
        addRectangleLayer(80, 80, 40, 40, fill(0.2f, 0.3f, 0.4f));
        RenderShapeLayer* top = addRectangleLayer(60, 60, 40, 40, fill(1, 0, 0));
        top->setMatteType(1);
        matteLayer = addShapeLayer();
        matteLayer->setAnchor(Vec3T<float>(0, 0, 0));
        matteLayer->setPosition(Vec3T<float>(40, 40, 0));
        matteLayer->setRotation(Vec3T<float>(0, 0, 20));
        matteShape = rectangle(50, 30, 0, 0, 0.0f);
        matteLayer->rootShapeGroup()->addPath(matteShape, -1);
        auto white = fill(1, 1, 1);
        white->setOpacity(70.0f);
        matteLayer->rootShapeGroup()->addBrush(white, -1);
        matteLayer->setAlpha(matteAlpha);
        matteLayer->setEnabled(false);
    };
    auto compare = [this](const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
        ASSERT_EQ(a.size(), b.size());
        int wrong = 0, matted = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (!PixelNear(at(a, x, y), {51, 77, 102, 255}, 1)) ++matted;
                if (!PixelNear(at(a, x, y), at(b, x, y), 1) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(at(a, x, y)[0])
                                  << " against " << int(at(b, x, y)[0]);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(matted, 200);
    };
    const Vec2T<float> smaller(20, 12);
    build(1.0f);
    const std::vector<Rgba8> handedOver = drawAt(0.0);
    matteShape->sizeStream()->setDefaultValue(PropertyValue(smaller, false));
    const std::vector<Rgba8> handedOverSmaller = drawAt(0.0);
    build(0.999f);
    const std::vector<Rgba8> drawn = drawAt(0.0);
    matteShape->sizeStream()->setDefaultValue(PropertyValue(smaller, false));
    const std::vector<Rgba8> drawnSmaller = drawAt(0.0);
    {
        SCOPED_TRACE("the matte as built");
        compare(handedOver, drawn);
    }
    {
        SCOPED_TRACE("after the matte shrank");
        compare(handedOverSmaller, drawnSmaller);
    }
}

// A shape layer of one paint under a track matte is painted straight into the composition's
// picture, the paint program cutting its alpha by the matte, instead of painting a picture and
// compositing it through the matte: for every matte type, over an opaque picture (GL's blend)
// and a translucent one (the program's own blend), the pixels are those of the composited
// picture (the same layer at 99.9% opacity) and, over the opaque picture, the values worked out
// by hand. A translucent red square (80%) under a turned orange rectangle at 70% (luma 0.5925)
// above the middle (its drawn box, to which the paint is cut, lies off the centre line).
// Two paints keep the picture: the matte cuts their picture, not each paint.
TEST_F(ShapeLayerRenderTest, AMattedLayerOfOnePaintPaintsStraightAndMatchesItsCompositedPicture) {
    auto draw = [this](int matteType, bool translucent, float alpha, bool twoPaints,
                       bool& paintedOver) {
        makeTree(80, 80);
        addRectangleLayer(80, 80, 40, 40, fill(0.2f, 0.3f, 0.4f, translucent ? 60.0f : 100.0f));
        RenderShapeLayer* top = addRectangleLayer(60, 60, 40, 40, fill(1, 0, 0, 80.0f));
        if (twoPaints) top->rootShapeGroup()->addBrush(stroke(0, 0, 1, 2), -1);
        top->setMatteType(matteType);
        top->setAlpha(alpha);
        RenderShapeLayer* matte = addRectangleLayer(50, 30, 0, 0, fill(1, 0.5f, 0, 70.0f));
        matte->setPosition(Vec3T<float>(40, 34, 0));
        matte->setRotation(Vec3T<float>(0, 0, 20));
        matte->setEnabled(false);
        std::vector<Rgba8> pixels = drawAt(0.0);
        paintedOver = paintedStraightOver(*top->compositeRenderPass());
        return pixels;
    };
    struct Case {
        int type;
        Rgba8 centre;  // inside the matte
        Rgba8 corner;  // beside it, inside the square
    };
    const Case cases[] = {
        {CompositeRenderPass::kMatteAlpha, {165, 34, 45, 255}, {51, 77, 102, 255}},
        {CompositeRenderPass::kMatteAlphaInverted, {100, 59, 78, 255}, {214, 15, 20, 255}},
        {CompositeRenderPass::kMatteLuma, {119, 51, 68, 255}, {51, 77, 102, 255}},
        {CompositeRenderPass::kMatteLumaInverted, {147, 41, 54, 255}, {214, 15, 20, 255}},
    };
    for (const Case& c : cases) {
        for (const bool translucent : {false, true}) {
            SCOPED_TRACE(std::string("matte type ") + std::to_string(c.type) +
                         (translucent ? " over a translucent picture" : " over an opaque one"));
            bool paintedOver = false;
            const std::vector<Rgba8> straight = draw(c.type, translucent, 1.0f, false, paintedOver);
            EXPECT_TRUE(paintedOver);
            const std::vector<Rgba8> composited =
                draw(c.type, translucent, 0.999f, false, paintedOver);
            EXPECT_FALSE(paintedOver);
            if (!translucent) {
                EXPECT_TRUE(PixelNear(at(straight, 40, 40), c.centre, 2));
                EXPECT_TRUE(PixelNear(at(straight, 14, 14), c.corner, 2));
            }
            EXPECT_TRUE(PixelsNear(straight, composited, 2));
        }
    }
    bool paintedOver = true;
    const std::vector<Rgba8> twoPaints =
        draw(CompositeRenderPass::kMatteAlpha, false, 1.0f, true, paintedOver);
    EXPECT_FALSE(paintedOver);
    EXPECT_TRUE(PixelNear(at(twoPaints, 40, 40), {165, 34, 45, 255}, 2));
}

// Under a matte that is a shape layer's paints alone, the matted paint is drawn only where the
// matte's shapes painted: the same pixels as compositing the matted picture, for an alpha and a
// luma matte (an ellipse, whose box holds corners it leaves transparent), and a layer above
// still paints in those corners of the box afterwards.
TEST_F(ShapeLayerRenderTest, AMattedPaintDrawnWithinItsShapeMatteMatchesItsCompositedPicture) {
    auto draw = [this](int matteType, float alpha, bool& paintedOver) {
        makeTree(80, 80);
        addRectangleLayer(80, 80, 40, 40, fill(0.2f, 0.3f, 0.4f));
        RenderShapeLayer* matted = addRectangleLayer(60, 60, 40, 40, fill(1, 0, 0, 80.0f));
        matted->setMatteType(matteType);
        matted->setAlpha(alpha);
        RenderShapeLayer* matte = addShapeLayer();
        matte->rootShapeGroup()->addPath(
            std::make_shared<PLEllipse>(Vec2T<float>(48, 32), Vec2T<float>(44, 36)), -1);
        matte->rootShapeGroup()->addBrush(fill(1, 0.5f, 0, 70.0f), -1);
        matte->setEnabled(false);
        // Over the box's upper left corner, outside the ellipse.
        addRectangleLayer(8, 8, 24, 23, fill(0, 0, 1));
        std::vector<Rgba8> pixels = drawAt(0.0);
        paintedOver = paintedStraightOver(*matted->compositeRenderPass());
        return pixels;
    };
    for (const int type : {CompositeRenderPass::kMatteAlpha, CompositeRenderPass::kMatteLuma}) {
        SCOPED_TRACE("matte type " + std::to_string(type));
        bool paintedOver = false;
        const std::vector<Rgba8> straight = draw(type, 1.0f, paintedOver);
        EXPECT_TRUE(paintedOver);
        const std::vector<Rgba8> composited = draw(type, 0.999f, paintedOver);
        EXPECT_FALSE(paintedOver);
        // The layer above, in the corner; the bottom layer beside the ellipse.
        EXPECT_TRUE(PixelNear(at(straight, 22, 21), {0, 0, 255, 255}, 1));
        EXPECT_TRUE(PixelNear(at(straight, 66, 22), {51, 77, 102, 255}, 1));
        EXPECT_FALSE(PixelNear(at(straight, 44, 36), {51, 77, 102, 255}, 10));
        EXPECT_TRUE(PixelsNear(straight, composited, 2));
    }
}

// A masked layer over an opaque picture, drawn Normal without effect or matte, is painted by its
// masks straight over the picture (no masked picture, no composite): the pixels are those of
// compositing its masked picture, which it still does where the depth buffer cannot be used. A
// translucent gradient ellipse at 70% opacity, under a diamond mask (anti-aliased slanted
// edges) from which a square mask is subtracted.
TEST_F(ShapeLayerRenderTest, MaskedLayerPaintedStraightOverMatchesCompositingItsMaskedPicture) {
    auto draw = [this](bool depthUsable, bool& paintedOver) {
        std::optional<DepthBufferRefused> refused;
        if (!depthUsable) refused.emplace();
        makeTree(100, 100);
        addRectangleLayer(100, 100, 50, 50, fill(0.2f, 0.3f, 0.4f));
        RenderShapeLayer* layer = addShapeLayer();
        PLGroup& root = *layer->rootShapeGroup();
        root.addPath(std::make_shared<PLEllipse>(Vec2T<float>(70, 60), Vec2T<float>(50, 50)), -1);
        root.addBrush(horizontalGradient({1, 0, 0}, {0, 1, 0}, 90.0f, 40.0f, 15, 85), -1);
        layer->setAlpha(0.7f);
        addMask(layer, polygonData({{50, 12}, {88, 50}, {50, 88}, {12, 50}}));
        addMask(layer, squareData(44, 44, 56, 56), kMaskModeSubtract);

        std::vector<Rgba8> pixels = drawAt(0.0);
        paintedOver = paintedStraightOver(*layer->compositeRenderPass());
        return pixels;
    };
    bool paintedOver = false;
    const std::vector<Rgba8> straight = draw(true, paintedOver);
    EXPECT_TRUE(paintedOver);
    const std::vector<Rgba8> composited = draw(false, paintedOver);
    EXPECT_FALSE(paintedOver);
    ASSERT_EQ(straight.size(), composited.size());
    // The hole shows the bottom layer; inside the diamond the ellipse shows.
    EXPECT_TRUE(PixelNear(at(straight, 50, 50), {51, 77, 102, 255}, 1));
    EXPECT_TRUE(PixelNear(at(straight, 5, 50), {51, 77, 102, 255}, 1));
    EXPECT_FALSE(PixelNear(at(straight, 30, 50), {51, 77, 102, 255}, 10));
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const Rgba8 a = at(straight, x, y), b = at(composited, x, y);
            if (!PixelNear(a, b, 2) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(a[0]) << "," << int(a[1])
                              << "," << int(a[2]) << " against " << int(b[0]) << "," << int(b[1])
                              << "," << int(b[2]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Over a translucent picture (a precomposition's, say) a masked layer is painted by its masks
// straight over the picture too, the mask's program laying each pixel over the one it reads
// back: the pixels are those of compositing its masked picture (where the depth buffer cannot
// be used) and the values worked out by hand. A red fill at 80 %, its layer at 50 % (alpha 0.4),
// under a diamond mask from which a square is subtracted, over a 60 % picture of (51, 77, 102)
// that leaves a strip on the right transparent.
TEST_F(ShapeLayerRenderTest, MaskedLayerPaintedStraightOverATranslucentPicture) {
    const auto [straight, composited] = straightAndComposited([this] {
        makeTree(100, 100);
        addRectangleLayer(80, 100, 40, 50, fill(0.2f, 0.3f, 0.4f, 60.0f));
        RenderShapeLayer* layer = addRectangleLayer(100, 100, 50, 50, fill(1, 0, 0, 80.0f));
        layer->setAlpha(0.5f);
        addMask(layer, polygonData({{50, 12}, {88, 50}, {50, 88}, {12, 50}}));
        addMask(layer, squareData(44, 44, 56, 56), kMaskModeSubtract);
        return layer;
    });
    EXPECT_TRUE(PixelsNear(straight, composited, 2));
    // Alpha 0.4 + 0.6 * 0.6 = 0.76, red (0.4 * 255 + 0.36 * 51) / 0.76.
    EXPECT_TRUE(PixelNear(at(straight, 30, 50), {158, 36, 48, 194}, 2));
    // Over the transparent strip: the masked paint alone.
    EXPECT_TRUE(PixelNear(at(straight, 83, 50), {255, 0, 0, 102}, 2));
    // The hole and beside the diamond: the picture as it was.
    EXPECT_TRUE(PixelNear(at(straight, 50, 50), {51, 77, 102, 153}, 1));
    EXPECT_TRUE(PixelNear(at(straight, 5, 50), {51, 77, 102, 153}, 1));
    EXPECT_EQ(at(straight, 95, 5)[3], 0);
}

// A fading layer of one paint is painted straight into the picture at its opacity, over an
// opaque picture (GL's blend) and a translucent one with a transparent strip (the program's own
// blend): the pixels are those of compositing its picture (where the depth buffer cannot be
// used) and the values worked out by hand. A red rectangle at 80 % turned by 20 degrees
// (anti-aliased slanted edges), its layer at 50 %: alpha 0.4 over (51, 77, 102). With a second
// paint the layer keeps its picture (the opacity cuts their picture, not each paint).
TEST_F(ShapeLayerRenderTest, AFadingLayerOfOnePaintPaintsStraightAtItsOpacity) {
    auto build = [this](bool translucent, bool twoPaints) {
        makeTree(80, 80);
        addRectangleLayer(translucent ? 70 : 80, 80, translucent ? 35 : 40, 40,
                          fill(0.2f, 0.3f, 0.4f, translucent ? 60.0f : 100.0f));
        RenderShapeLayer* top = addRectangleLayer(76, 40, 40, 40, fill(1, 0, 0, 80.0f));
        if (twoPaints) top->rootShapeGroup()->addBrush(stroke(0, 0, 1, 2), -1);
        top->setRotation(Vec3T<float>(0, 0, 20));
        top->setAnchor(Vec3T<float>(40, 40, 0));
        top->setPosition(Vec3T<float>(40, 40, 0));
        top->setAlpha(0.5f);
        return top;
    };
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "over a translucent picture" : "over an opaque picture");
        const auto [straight, composited] =
            straightAndComposited([&] { return build(translucent, false); });
        EXPECT_TRUE(PixelsNear(straight, composited, 2));
        if (translucent) {
            // 0.4 + 0.6 * 0.6 = 0.76 of alpha; red (0.4 * 255 + 0.36 * 51) / 0.76.
            EXPECT_TRUE(PixelNear(at(straight, 40, 40), {158, 36, 48, 194}, 2));
            // Over the transparent strip: the paint alone.
            EXPECT_TRUE(PixelNear(at(straight, 74, 40), {255, 0, 0, 102}, 2));
        } else {
            EXPECT_TRUE(PixelNear(at(straight, 40, 40), {133, 46, 61, 255}, 2));
        }
        EXPECT_TRUE(PixelNear(at(straight, 3, 3),
                              {51, 77, 102, static_cast<uint8_t>(translucent ? 153 : 255)}, 1));
    }
    RenderShapeLayer* twoPaints = build(false, true);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_FALSE(paintedStraightOver(*twoPaints->compositeRenderPass()));
    EXPECT_TRUE(PixelNear(at(pixels, 40, 40), {133, 46, 61, 255}, 2));
}

// Where the driver will not draw with the composition's depth buffer, a layer chosen to paint
// straight over the picture paints a picture of its own after all and composites it.
TEST_F(ShapeLayerRenderTest, AnUnusableDepthBufferFallsBackToThePicture) {
    std::optional<DepthBufferRefused> refused(std::in_place);
    makeTree(40, 40);
    addRectangleLayer(40, 40, 20, 20, fill(0, 0, 1));
    RenderShapeLayer* top = addRectangleLayer(20, 20, 20, 20, fill(1, 0, 0, 50.0f));
    const std::vector<Rgba8> pixels = drawAt(0.0);
    refused.reset();
    EXPECT_TRUE(PixelNear(at(pixels, 20, 20), {128, 0, 127, 255}, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 5, 5), {0, 0, 255, 255}, 1));
    EXPECT_GT(top->compositeRenderPass()->lastCopiedBackgroundPixels() +
                  (top->compositeRenderPass()->lastBlendedByGL() ? 1 : 0),
              0);
}

// Two 3D shape layers turned about the vertical axis in opposite directions cross along the
// centre line: on one side of it the one, on the other the other is in front, whichever is
// listed first.
TEST_F(ShapeLayerRenderTest, CrossingThreeDShapeLayersCutThroughEachOther) {
    makeTree(80, 80);
    struct Colours {
        Rgba8 left, right;
    };
    std::vector<Colours> seen;
    for (bool redFirst : {true, false}) {
        std::vector<RenderShapeLayer*> layers;
        for (int k = 0; k < 2; ++k) {
            const bool red = (k == 0) == redFirst;
            RenderShapeLayer* layer = mManager->addShape();
            layer->addLayerFlags(RenderLayer::kFlag3D);
            layer->setAnchor(Vec3T<float>(0, 0, 0));
            layer->setPosition(Vec3T<float>(40, 40, 0));
            layer->setRotation(Vec3T<float>(0, red ? 40.0f : -40.0f, 0));
            layer->rootShapeGroup()->addPath(rectangle(40, 40, 0, 0, 0.0f), -1);
            layer->rootShapeGroup()->addBrush(red ? fill(1, 0, 0) : fill(0, 0, 1), -1);
            layers.push_back(layer);
        }
        const std::vector<Rgba8> pixels = drawAt(0.0);
        seen.push_back({at(pixels, 31, 40), at(pixels, 48, 40)});
        for (RenderShapeLayer* layer : layers) {
            mManager->removeLayer(layer);
            delete layer;
        }
    }
    const Rgba8 red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    for (const Colours& c : seen) {
        // Each side shows one of the two, whole, and the two sides differ.
        EXPECT_TRUE(PixelNear(c.left, red, 1) || PixelNear(c.left, blue, 1));
        EXPECT_TRUE(PixelNear(c.right, red, 1) || PixelNear(c.right, blue, 1));
        EXPECT_FALSE(PixelNear(c.left, c.right, 1));
    }
    EXPECT_TRUE(PixelNear(seen[0].left, seen[1].left, 1));
    EXPECT_TRUE(PixelNear(seen[0].right, seen[1].right, 1));
}

// A batch of 3D shape layers over an opaque 2D picture, under the default camera (where they
// land as in 2D): a red square at (20, 20), a blue one with a white stroke at (60, 20) masked to
// its left half, and a green one at 60 % fill opacity at (40, 60), all 20 x 20 over grey 51.
// Each is composited straight into the picture within its own box; drawn the ordinary way
// (every layer into a fresh texture over a full copy of the picture), the pixels are the same.
TEST_F(ShapeLayerRenderTest, ThreeDShapeLayersOfABatchDrawIntoThePictureWithinTheirBoxes) {
    std::vector<Rgba8> seen[2];
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "over copies");
        makeTree(80, 80);
        mManager->setCompositeInPlace(inPlace);
        addRectangleLayer(80, 80, 40, 40, fill(0.2f, 0.2f, 0.2f));
        RenderShapeLayer* top = nullptr;
        const struct {
            float cx, cy;
            std::array<float, 3> colour;
            float opacity;
            bool stroked;
        } squares[] = {{20, 20, {1, 0, 0}, 100, false},
                       {60, 20, {0, 0, 1}, 100, true},
                       {40, 60, {0, 1, 0}, 60, false}};
        for (const auto& q : squares) {
            top = addRectangleLayer(20, 20, q.cx, q.cy,
                                    fill(q.colour[0], q.colour[1], q.colour[2], q.opacity));
            top->addLayerFlags(RenderLayer::kFlag3D);
            if (q.stroked) {
                top->rootShapeGroup()->addBrush(stroke(1, 1, 1, 4), -1);
                addMask(top, squareData(40, 0, 60, 40));
            }
        }
        seen[inPlace ? 0 : 1] = drawAt(0.0);
        const CompositeRenderPass& pass = *top->compositeRenderPass();
        EXPECT_EQ(pass.lastDrewInPlace(), inPlace);
        if (inPlace) {
            EXPECT_GT(pass.lastCopiedBackgroundPixels(), 0);
            EXPECT_LT(pass.lastCopiedBackgroundPixels(), 80 * 40);
        }
    }
    const std::vector<Rgba8>& pixels = seen[0];
    EXPECT_TRUE(PixelNear(at(pixels, 20, 20), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 55, 20), {0, 0, 255, 255}, 1));
    // The stroke's inner half, and past the mask the grey.
    EXPECT_TRUE(PixelNear(at(pixels, 55, 11), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 65, 20), {51, 51, 51, 255}, 1));
    // 0.6 green + 0.4 grey.
    EXPECT_TRUE(PixelNear(at(pixels, 40, 60), {20, 173, 20, 255}, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 5, 75), {51, 51, 51, 255}, 1));
    EXPECT_EQ(seen[0], seen[1]);
}

// A solid fill's interior is laid by clearing the pixels its anti-aliased band leaves whole to
// its colour, the triangles drawn only around them: the same pixels as a flat gradient of that
// colour, which is shaded everywhere. Rectangles covering the picture exactly (the common
// background), reaching beyond it, inside it at fractional edges and cut by its edge, opaque and
// at 60 % fill opacity, alone and under a second paint of the layer; a small square is shaded.
TEST_F(ShapeLayerRenderTest, ASolidFillLaidByClearsGivesThePixelsItsShadedFillGives) {
    // Levels of 255 exactly, so that the gradient's 8-bit ramp holds the same colour.
    const float r = 51.0f / 255.0f, g = 102.0f / 255.0f, b = 204.0f / 255.0f;
    struct Case {
        const char* name;
        float w, h, cx, cy;
        float opacity;  // of the fill, percent
        bool second;    // a red fill after it in the same group: of its paths and a square
        bool cleared = true;
    };
    const Case cases[] = {
        {"covers the picture", 200, 200, 100, 100, 100.0f, false},
        {"beyond the picture", 220, 216, 100, 101, 100.0f, false},
        {"fractional edges inside", 161.3f, 127.7f, 97.15f, 104.6f, 100.0f, false},
        {"cut by the left edge", 240, 150.5f, 66.25f, 110, 100.0f, false},
        {"covers the picture at 60 %", 200, 200, 100, 100, 60.0f, false},
        {"fractional edges at 60 %", 161.3f, 127.7f, 97.15f, 104.6f, 60.0f, false},
        {"covers the picture under a second fill", 200, 200, 100, 100, 100.0f, true},
        // Too small to pay for its clears: shaded.
        {"a small square", 60, 60, 100, 100, 100.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool solid, int& clears) {
            makeTree(200, 200);
            std::shared_ptr<PLBrush> brush;
            if (solid) {
                brush = fill(r, g, b, c.opacity);
            } else {
                auto flat = horizontalGradient({r, g, b}, {r, g, b}, 100.0f, 100.0f, 0, 200);
                flat->setOpacity(c.opacity);
                brush = flat;
            }
            RenderShapeLayer* layer = addRectangleLayer(c.w, c.h, c.cx, c.cy, brush);
            if (c.second) {
                layer->rootShapeGroup()->addPath(rectangle(40, 40, 100, 100, 0.0f), -1);
                layer->rootShapeGroup()->addBrush(fill(1, 0, 0), -1);
            }
            ColourClearsCounted counted;
            std::vector<Rgba8> pixels = drawAt(0.0);
            clears = counted.count();
            return pixels;
        };
        int solidClears = 0, shadedClears = 0;
        const std::vector<Rgba8> solid = draw(true, solidClears);
        const std::vector<Rgba8> shaded = draw(false, shadedClears);
        if (c.cleared) {
            EXPECT_GT(solidClears, shadedClears);
        } else {
            EXPECT_EQ(solidClears, shadedClears);
        }
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const Rgba8 p = at(solid, x, y), q = at(shaded, x, y);
                if (p != q && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << ","
                                  << int(p[1]) << "," << int(p[2]) << "," << int(p[3]) << " for "
                                  << int(q[0]) << "," << int(q[1]) << "," << int(q[2]) << ","
                                  << int(q[3]);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Well inside, the colour at the fill's alpha (or the second fill, over it all).
        const int x = std::max(static_cast<int>(c.cx - c.w / 2) + 3, 1);
        const Rgba8 want =
            c.second ? Rgba8{255, 0, 0, 255}
                     : Rgba8{51, 102, 204, static_cast<uint8_t>(std::lround(2.55 * c.opacity))};
        EXPECT_TRUE(PixelNear(at(solid, x, static_cast<int>(c.cy)), want, 0));
    }
}

// A layer's solid paints laid straight over an opaque picture are drawn together, up to
// PLPatternShader::kBatchPaints of them in one draw where each would take two, and give the
// pixels drawing them one by one gives: 40 translucent rounded squares at fractional places,
// each over the edge of the one before, drawn with solid fills and again with flat gradients of
// the same colours (drawn one by one), byte for byte.
TEST_F(ShapeLayerRenderTest, SolidPaintsLaidStraightOverAreDrawnTogether) {
    constexpr int kSquares = 40;
    auto draw = [this](bool solid, int& draws) {
        makeTree(120, 120);
        addRectangleLayer(120, 120, 60, 60, fill(0, 0, 1));
        RenderShapeLayer* layer = addShapeLayer();
        for (int k = 0; k < kSquares; ++k) {
            // Levels of 255 exactly, so that the gradient's 8-bit ramp holds the same colour.
            const float r = 1.0f, g = static_cast<float>(6 * k) / 255.0f, b = 0.2f;
            const float opacity = 40.0f + static_cast<float>(k);
            auto group = std::make_shared<PLGroup>(layer);
            group->addPath(rectangle(11.5f, 13.25f, 10.3f + 10.0f * static_cast<float>(k % 10),
                                     12.6f + 27.0f * static_cast<float>(k / 10), 3.0f),
                           -1);
            if (solid) {
                group->addBrush(fill(r, g, b, opacity), -1);
            } else {
                auto flat = horizontalGradient({r, g, b}, {r, g, b}, 100.0f, 100.0f, 0, 120);
                flat->setOpacity(opacity);
                group->addBrush(flat, -1);
            }
            layer->rootShapeGroup()->addGroup(group, -1);
        }
        DrawsCounted counted;
        std::vector<Rgba8> pixels = drawAt(0.0);
        draws = counted.count();
        EXPECT_TRUE(paintedStraightOver(*layer->compositeRenderPass()));
        return pixels;
    };
    int solidDraws = 0, gradientDraws = 0;
    const std::vector<Rgba8> solid = draw(true, solidDraws);
    const std::vector<Rgba8> gradient = draw(false, gradientDraws);
    // Two draws each one by one, two batches together.
    EXPECT_EQ(gradientDraws - solidDraws, 2 * kSquares - 2);
    int wrong = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Rgba8 p = at(solid, x, y), q = at(gradient, x, y);
            if (p != q && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << "," << int(p[1])
                              << "," << int(p[2]) << "," << int(p[3]) << " for " << int(q[0]) << ","
                              << int(q[1]) << "," << int(q[2]) << "," << int(q[3]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Inside square 13 alone (centre 40.3, 39.6): its colour at 53 % over the blue.
    const double a = 0.53;
    EXPECT_TRUE(PixelNear(
        at(solid, 40, 40),
        {static_cast<uint8_t>(std::lround(255 * a)), static_cast<uint8_t>(std::lround(78 * a)),
         static_cast<uint8_t>(std::lround(51 * a + 255 * (1 - a))), 255},
        1));
}
