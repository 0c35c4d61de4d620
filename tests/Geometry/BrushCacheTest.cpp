/*
 * Checks how brushes normalise what they are given, and how a shape's fill and stroke become
 * ranges of vertices in one shared buffer. The brush test uses standalone objects. The cache test
 * carries one drawing through fill, anti-aliased fill, strokes and fill again; each step starts
 * from the buffer the previous one left, so their order matters.
 */
#include <gtest/gtest.h>

#include "Render/Geometry/Brush.h"
#include "Render/Geometry/BrushShader.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"

using namespace Tolvane::Core;

TEST(Brush, StylesStopsAndPatterns) {
    const ColorT<float> red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // Equal end colours collapse to a solid brush, so the style depends on the colours as well as
    // the factory called.
    EXPECT_EQ(Brush::linearGradient(0, 0, 10, 0, red, red)->getStyle(), kBrushSolid);
    EXPECT_EQ(Brush::linearGradient(0, 0, 10, 0, red, blue)->getStyle(), kBrushLinearGradient);

    auto complex = Brush::complexLinearGradient(0, 0, 10, 0);
    complex->complexGradientAddColorStop(red, 1.5f);  // stored at 1
    float position = 0;
    ASSERT_TRUE(complex->getStopForComplexGradientAtIndex(0, position));
    EXPECT_EQ(position, 1.0f);
    complex->complexGradientAddColorStop(blue, 1.0f);  // same position: colour replaced
    EXPECT_EQ(complex->stopCount(), 1u);
    ColorT<float> c;
    ASSERT_TRUE(complex->getColorForComplexGradientAtIndex(0, c));
    EXPECT_EQ(c.b, 1.0f);
    // Positions 0.01 to 0.29 are all new, so with the stop already at 1 this asks for 30; the
    // count holds at kMaxStops.
    for (int i = 1; i < 30; ++i)
        complex->complexGradientAddColorStop(red, static_cast<float>(i) / 100.0f);
    EXPECT_EQ(complex->stopCount(), Brush::kMaxStops);
    // Stops stay in insertion order for the shader.
    EXPECT_EQ(complex->stops()[0], 1.0f);
    EXPECT_FALSE(complex->getColorForComplexGradientAtIndex(21, c));

    auto solid = Brush::solidColor(red);
    // A solid brush ignores the pattern: its extent stays at -1 instead of becoming 5.
    solid->setImagePattern(nullptr, {5, 5}, RectT<float>(), 0, 1);
    EXPECT_EQ(solid->getExtent().x, -1.0f);
    EXPECT_FALSE(solid->setSimpleGradientStartColor(blue));

    // With 0 as the rect's third value, the extent comes from the {64, 32} size and element 12
    // stays 0, not 3. Alpha 2 is clamped to 1.
    auto pattern = Brush::imagePattern(nullptr, {64, 32}, RectT<float>(3, 3, 0, 10), 0, 2.0f);
    EXPECT_EQ(pattern->getExtent().x, 64.0f);
    EXPECT_EQ(pattern->getExtent().y, 32.0f);
    EXPECT_EQ(pattern->getXform().elements[12], 0.0f);
    EXPECT_EQ(pattern->getAlpha(), 1.0f);

    EXPECT_EQ(BrushShader::getBrushShaderFeatures(pattern.get(), true), 0x1001);
    EXPECT_EQ(BrushShader::getBrushShaderFeatures(solid.get(), false), 0x300);
}

TEST(ShapeCaches, FillAndStrokeVertexCounts) {
    auto square = Shape::createRect(10, 10, 20, 20);
    auto brush = Brush::solidColor(ColorT<float>(1, 1, 1, 1));
    DrawableShape drawing(nullptr, false);
    drawing.setContentShape(square.get());
    drawing.setFillBrush(brush.get());

    // Without anti-aliasing: the points and the cover quad, one unit outside the bounds.
    ASSERT_TRUE(drawing.fillCache().cacheShape(true));
    const auto& paths = drawing.fillCache().getCachedPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths[0].convex);
    EXPECT_EQ(paths[0].fillCount, 4);
    EXPECT_EQ(paths[0].strokeCount, 0);
    EXPECT_EQ(drawing.fillCache().range().count, 4 + 6);
    const auto& verts = drawing.vertexBuffer().vertices();
    // The cover quad follows the four fill points. The square spans 10 to 30, so one unit outside
    // gives 9 and 31.
    EXPECT_EQ(verts[4].x, 9.0f);
    EXPECT_EQ(verts[4].y, 31.0f);
    EXPECT_EQ(verts[9].x, 9.0f);
    EXPECT_EQ(verts[9].y, 9.0f);

    // A single convex path: half fringe, fill shrunk half a unit inwards.
    drawing.setAntiAlias(true);
    drawing.fillCache().cacheShape(true);
    const auto& aa = drawing.fillCache().getCachedPaths()[0];
    EXPECT_EQ(aa.fillCount, 4);
    EXPECT_EQ(aa.strokeCount, 10);
    // Re-caching can move the fill within the buffer, so its vertices are found from the current
    // range start.
    const int32_t base = drawing.fillCache().range().start;
    for (int i = 0; i < 4; ++i) {
        const auto& v = drawing.vertexBuffer().vertices()[static_cast<size_t>(base + i)];
        EXPECT_TRUE(v.x == 10.5f || v.x == 29.5f) << v.x;
        EXPECT_TRUE(v.y == 10.5f || v.y == 29.5f) << v.y;
    }
    const auto& inner = drawing.vertexBuffer().vertices()[static_cast<size_t>(base + 4)];
    EXPECT_EQ(inner.u, 0.5f);

    // Strokes: clamped to 200, and never narrower than the fringe.
    drawing.setStrokeBrush(brush.get());
    drawing.setStrokeWidth(300);
    drawing.strokeCache().cacheShape(true);
    EXPECT_EQ(drawing.strokeCache().strokeWidth(), 200.0f);
    drawing.setStrokeWidth(0.25f);
    drawing.strokeCache().cacheShape(true);
    EXPECT_EQ(drawing.strokeCache().strokeWidth(), 1.0f);

    // Re-caching the fill moves the stroke's range down and appends the fill at the end.
    const int32_t strokeStart = drawing.strokeCache().range().start;
    // Both values are read before re-caching, which changes the ranges.
    const int32_t fillCount = drawing.fillCache().range().count;
    drawing.fillCache().cacheShape(true);
    EXPECT_EQ(drawing.strokeCache().range().start, strokeStart - fillCount);
    // The stroke now starts at 0, so its count is also where the fill begins.
    EXPECT_EQ(drawing.fillCache().range().start, drawing.strokeCache().range().count);
}
