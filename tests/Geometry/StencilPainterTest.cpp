/*
 * Draws shapes through DrawableShape on a real GL context and checks single pixels of the result,
 * covering fill rules, anti-aliasing, inversion and strokes. Each test sets up a drawing and
 * passes it to the fixture's draw, which binds a 64 x 64 destination with the fixture's stencil
 * buffer, renders, and hands back the pixels with the top row first. The painter's draw mode is
 * read only after drawing, to confirm which route produced the pixels. Coordinates are chosen so
 * that expected coverage follows from the geometry alone.
 */
#include <gtest/gtest.h>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/StencilBuffer.h"
#include "Render/Geometry/Brush.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"
#include "Render/Geometry/ShapePainter.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSize = 64;

class StencilPainterTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<GLTestTree>(kSize, kSize);
        stencil = std::make_unique<StencilBuffer>(kSize, kSize);
    }
    void TearDown() override {
        // The members would otherwise live until the fixture is destroyed, which is after
        // TearDown; they are released here, in reverse order of creation, ahead of the base
        // class's tear-down.
        stencil.reset();
        tree.reset();
        GLTest::TearDown();
    }

    // Draws into a fresh 64 x 64 destination with a stencil attachment; returns the pixels with
    // row 0 the top of the picture (shape y grows downwards).
    std::vector<Rgba8> draw(DrawableShape& drawing) {
        // The fill value 9 differs from every expected alpha, so a pixel the drawing failed to
        // clear would show up as 9 where a test wants 0.
        auto target = MakeSolidTexture(kSize, kSize, {9, 9, 9, 9});  // cleared by the drawing
        auto destination = std::make_shared<GLRenderDestination>(target);
        // The stencil storage is made once per test and attached again for each draw; it has the
        // same kSize sides as the colour texture.
        destination->setAttachment(GL_STENCIL_ATTACHMENT, stencil->renderbuffer(), false);
        destination->setDepthBufferEnable(false);
        destination->setStencilBufferEnable(true);
        // The push and the pop have to stay paired around the draw: the destination is current
        // only in between, and the texture is read once it is off the stack.
        tree->mSettings->mFrameBufferManager->pushDestination(destination);
        drawing.draw(nullptr, TimeUnit());
        tree->mSettings->mFrameBufferManager->popDestination();
        std::vector<Rgba8> gl = ReadTexture(*target);
        std::vector<Rgba8> topDown(gl.size());
        // GL returns the bottom row first, so picture row y comes from row 63 - y; row 4, for
        // example, is read from row 59.
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                topDown[y * kSize + x] = gl[(kSize - 1 - y) * kSize + x];
        }
        return topDown;
    }

    // There is no bounds check: x and y must lie in 0..63.
    static Rgba8 at(const std::vector<Rgba8>& p, int x, int y) { return p[y * kSize + x]; }

    std::unique_ptr<GLTestTree> tree;
    std::unique_ptr<StencilBuffer> stencil;
};

const Rgba8 kRed = {255, 0, 0, 255};

// Two squares: A (8, 8)-(40, 40) and B (24, 24)-(56, 56), overlapping in (24, 24)-(40, 40).
std::unique_ptr<Shape> twoSquares(bool secondIsHole) {
    // Paths are numbered in the order they are added, so index 1 below is B, and it exists only
    // after the second rect call.
    auto shape = Shape::create();
    shape->rect(8, 8, 32, 32);
    shape->rect(24, 24, 32, 32);
    if (secondIsHole) shape->setPathDirection(kPath2DirectionHole, 1);
    return shape;
}

}  // namespace

// The overlap is enclosed twice. Even-odd sees the even count 2 and leaves it empty; non-zero sums
// 1 + 1 = 2 and fills it, but with B as a hole the sum is 1 - 1 = 0 and it stays empty.
TEST_F(StencilPainterTest, FillRulesDecideTheOverlapOfTwoSquares) {
    auto brush = Brush::solidColor(ColorT<float>(1, 0, 0, 1));
    const struct {
        const char* name;
        bool antiAlias;
        DrawableShapeFillRule rule;
        bool secondIsHole;
        bool overlapFilled;
    } cases[] = {
        {"even-odd", false, kDrawableShapeFillEvenOdd, false, false},
        {"even-odd anti-aliased", true, kDrawableShapeFillEvenOdd, false, false},
        {"non-zero, same winding", false, kDrawableShapeFillNonZero, false, true},
        {"non-zero, second a hole", false, kDrawableShapeFillNonZero, true, false},
        {"non-zero anti-aliased", true, kDrawableShapeFillNonZero, false, true},
    };
    for (const auto& c : cases) {
        // The shape is declared before the drawing and so destroyed after it, which keeps the raw
        // pointer passed to setContentShape valid throughout.
        auto shape = twoSquares(c.secondIsHole);
        DrawableShape drawing(tree.get(), false);
        drawing.setContentShape(shape.get());
        drawing.setFillBrush(brush.get());
        drawing.setAntiAlias(c.antiAlias);
        drawing.setFillRule(c.rule);
        const auto px = draw(drawing);
        ASSERT_NE(drawing.fillPainter(), nullptr);
        // Two paths in one shape go through the stencil under either rule, unlike the single
        // square of the next test, which is filled directly.
        EXPECT_EQ(drawing.fillPainter()->drawMode(), ShapePainter::kStencilFill) << c.name;
        EXPECT_TRUE(PixelNear(at(px, 12, 12), kRed, 1)) << c.name;  // A only
        EXPECT_TRUE(PixelNear(at(px, 50, 50), kRed, 1)) << c.name;  // B only
        // Outside the fill the cover pass leaves colour without alpha: only alpha counts.
        EXPECT_EQ(at(px, 32, 32)[3], c.overlapFilled ? 255 : 0) << c.name;
        EXPECT_EQ(at(px, 4, 4)[3], 0) << c.name;  // outside both
        // This point lies inside the box around both squares but in neither of them, so it would
        // be painted if the cover pass ignored the stencil.
        EXPECT_EQ(at(px, 50, 12)[3], 0) << c.name;
        // Edges on whole pixels: the pixels on either side are fully in or out.
        EXPECT_EQ(at(px, 7, 20)[3], 0) << c.name;
        EXPECT_EQ(at(px, 8, 20)[3], 255) << c.name;
    }
}

TEST_F(StencilPainterTest, ConvexPathAntiAliasingAndInversion) {
    auto brush = Brush::solidColor(ColorT<float>(1, 0, 0, 1));
    // A square whose edges run through pixel centres: the pixels on the edge get half coverage.
    auto shape = Shape::createRect(16.5f, 16.5f, 31, 31);
    DrawableShape drawing(tree.get(), false);
    drawing.setContentShape(shape.get());
    drawing.setFillBrush(brush.get());
    drawing.setAntiAlias(true);
    auto px = draw(drawing);
    EXPECT_EQ(drawing.fillPainter()->drawMode(), ShapePainter::kConvexFill);
    EXPECT_TRUE(PixelNear(at(px, 32, 32), kRed, 1));
    // The square spans 16.5 to 47.5, so pixels 16 and 47 are each half covered: 0.5 x 255 is about
    // 128, with 3 levels of room for rounding.
    EXPECT_NEAR(at(px, 16, 32)[3], 128, 3);
    EXPECT_NEAR(at(px, 47, 32)[3], 128, 3);
    EXPECT_EQ(at(px, 15, 32)[3], 0);
    EXPECT_EQ(at(px, 17, 32)[3], 255);

    // Inverted: everything outside is painted, the inside left clear.
    drawing.setShapeInverse(true);
    px = draw(drawing);
    EXPECT_FALSE(drawing.isShapeDirty());
    EXPECT_TRUE(PixelNear(at(px, 2, 2), kRed, 1));
    EXPECT_TRUE(PixelNear(at(px, 60, 32), kRed, 1));
    // Pixel 15 had alpha 0 in the first draw and is now solid. The half-covered edge pixels are
    // not checked here.
    EXPECT_TRUE(PixelNear(at(px, 15, 32), kRed, 1));
    EXPECT_EQ(at(px, 18, 32)[3], 0);
    EXPECT_EQ(at(px, 32, 32)[3], 0);

    // A local transform scaling by 2 halves the inverse scale and rebuilds once.
    drawing.setLocalTransform(AffineT<float>(2, 0, 0, 0, 2, 0));
    // The inverse scale is 1 / 2 as soon as the transform is set, while the shape stays dirty
    // until the next draw rebuilds it.
    EXPECT_FLOAT_EQ(drawing.inverseScale(), 0.5f);
    EXPECT_TRUE(drawing.isShapeDirty());
    draw(drawing);
    EXPECT_FALSE(drawing.isShapeDirty());
}

TEST_F(StencilPainterTest, StrokeOfAnOpenLine) {
    auto brush = Brush::solidColor(ColorT<float>(0, 0, 1, 1));
    auto shape = Shape::createLine(8, 32, 56, 32);
    DrawableShape drawing(tree.get(), false);
    drawing.setContentShape(shape.get());
    drawing.setStrokeBrush(brush.get());
    // A width of 8 centred on y = 32 covers rows 28 to 35, so rows 30 and 33 are painted while 22
    // and 40 lie clear of both edges.
    drawing.setStrokeWidth(8);
    const auto px = draw(drawing);
    EXPECT_EQ(drawing.strokePainter()->drawMode(), ShapePainter::kStroke);
    EXPECT_TRUE(PixelNear(at(px, 32, 30), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(PixelNear(at(px, 32, 33), {0, 0, 255, 255}, 1));
    EXPECT_EQ(at(px, 32, 40)[3], 0);
    EXPECT_EQ(at(px, 32, 22)[3], 0);
}
