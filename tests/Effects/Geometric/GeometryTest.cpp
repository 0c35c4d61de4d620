// The CPU geometry of the geometric effects, against values worked out by hand: projective
// texture coordinates of a quad, the Bezier patch and its outline, the motion tile's canvas, the
// reflection box and the limits of a grown layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render/Effects/Geometric/BezierWarpGrid.h"
#include "Render/Effects/Geometric/CornerPinEffect.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Effects/Geometric/MotionTileEffect.h"
#include "Render/Effects/Geometric/ReflectGeometry.h"
#include "Render/Effects/Geometric/SimpleTile.h"

using namespace Tolvane::Core;

namespace {

using V2 = Vec2T<float>;
using V3 = Vec3T<float>;

// Unit texture coordinates of the quad's corners, top left first (t = 1 at the top).
const V3 kUnitCoords[4] = {V3(0, 1, 1), V3(1, 1, 1), V3(1, 0, 1), V3(0, 0, 1)};

}  // namespace

TEST(CornerPinGeometry, UpdateQuadPackMakesProjectiveCoordinates) {
    const struct {
        const char* name;
        V2 p[4];
        float q[4];  // 0: the coordinates stay as given (q = 1)
    } cases[] = {
        // The diagonals cross at their middles: q = 2 everywhere.
        {"rectangle", {V2(0, 0), V2(100, 0), V2(100, 100), V2(0, 100)}, {2, 2, 2, 2}},
        // Top half as long as the bottom: the diagonals cross a third of the way down.
        {"trapezoid", {V2(25, 0), V2(75, 0), V2(100, 100), V2(0, 100)}, {1.5f, 1.5f, 3, 3}},
        // One corner inside the triangle of the other three.
        {"concave", {V2(0, 0), V2(100, 0), V2(100, 100), V2(80, 20)}, {0, 0, 0, 0}},
        // A crossed quad: the diagonals meet outside.
        {"crossed", {V2(0, 0), V2(100, 100), V2(100, 0), V2(0, 100)}, {0, 0, 0, 0}},
        // Every corner at one point: parallel (null) diagonals.
        {"point", {V2(5, 5), V2(5, 5), V2(5, 5), V2(5, 5)}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V3 out[4] = {kUnitCoords[0], kUnitCoords[1], kUnitCoords[2], kUnitCoords[3]};
        CornerPinEffect::UpdateQuadPack(c.p[0], c.p[1], c.p[2], c.p[3], out[0], out[1], out[2],
                                        out[3], out[0], out[1], out[2], out[3]);
        for (int i = 0; i < 4; ++i) {
            const float q = c.q[i] == 0 ? 1.0f : c.q[i];
            EXPECT_NEAR(out[i].z, q, 1e-5) << i;
            EXPECT_NEAR(out[i].x, kUnitCoords[i].x * q, 1e-5) << i;
            EXPECT_NEAR(out[i].y, kUnitCoords[i].y * q, 1e-5) << i;
        }
    }
}

TEST(CornerPinGeometry, PinDataKeepsTopLeftFirst) {
    const CornerPinEffect::CornerPinData quad(V2(0, 100), V3(0, 0, 1), V2(100, 100), V3(1, 0, 1),
                                              V2(75, 0), V3(1, 1, 1), V2(25, 0), V3(0, 1, 1));
    EXPECT_EQ(quad.tl().x, 25.0f);
    EXPECT_EQ(quad.tr().x, 75.0f);
    EXPECT_EQ(quad.br().y, 100.0f);
    EXPECT_EQ(quad.bl().x, 0.0f);
    EXPECT_NEAR(quad.ttl().z, 1.5f, 1e-5);
    EXPECT_NEAR(quad.tbl().z, 3.0f, 1e-5);
    EXPECT_NEAR(quad.ttr().x, 1.5f, 1e-5);
}

namespace {

// The Bezier points of an undistorted w x h patch: tangents at the thirds of the edges.
BezierWarpGrid::Points flatPatch(float w, float h, float dx = 0.0f) {
    BezierWarpGrid::Points p;
    p.vertices[0] = V2(dx, 0);
    p.vertices[1] = V2(dx + w, 0);
    p.vertices[2] = V2(dx + w, h);
    p.vertices[3] = V2(dx, h);
    p.tangents[0] = V2(dx + w / 3, 0);
    p.tangents[1] = V2(dx + 2 * w / 3, 0);
    p.tangents[2] = V2(dx + w, h / 3);
    p.tangents[3] = V2(dx + w, 2 * h / 3);
    p.tangents[4] = V2(dx + 2 * w / 3, h);
    p.tangents[5] = V2(dx + w / 3, h);
    p.tangents[6] = V2(dx, 2 * h / 3);
    p.tangents[7] = V2(dx, h / 3);
    return p;
}

}  // namespace

TEST(BezierWarpGeometry, AnUndistortedPatchIsTheLayerItself) {
    BezierWarpGrid grid;
    grid.build(flatPatch(100, 60), 0.5f);
    EXPECT_FLOAT_EQ(grid.minX(), 0.0f);
    EXPECT_FLOAT_EQ(grid.minY(), 0.0f);
    EXPECT_NEAR(grid.width(), 100.0f, 1e-3);
    EXPECT_NEAR(grid.height(), 60.0f, 1e-3);
    // S(u, v) = (u w, v h), converted by the ratio.
    for (int i : {0, 7, 20}) {
        for (int j : {0, 13, 20}) {
            EXPECT_NEAR(grid.gridPoint(i, j).x, 0.5f * 100.0f * i / 20, 1e-3) << i << "," << j;
            EXPECT_NEAR(grid.gridPoint(i, j).y, 0.5f * 60.0f * j / 20, 1e-3) << i << "," << j;
        }
    }
    // 400 cells of two triangles; every cell a rectangle, q = 2 at its corners.
    ASSERT_EQ(grid.cells().size(), 400u * 6u * 6u);
    for (size_t v = 0; v < grid.cells().size(); v += 6)
        EXPECT_NEAR(grid.cells()[v + 4], 2.0f, 1e-3);
    // The outline: 80 points clockwise from the top left corner, with the corner coordinates.
    ASSERT_EQ(grid.outline().size(), 80u);
    const struct {
        int index;
        V2 at;
        float s, t;
    } outline[] = {{0, V2(0, 0), 0, 1},    {10, V2(25, 0), 0.5f, 1}, {20, V2(50, 0), 1, 1},
                   {40, V2(50, 30), 1, 0}, {60, V2(0, 30), 0, 0},    {79, V2(0, 1.5f), 0, 0.95f}};
    for (const auto& o : outline) {
        SCOPED_TRACE(o.index);
        EXPECT_NEAR(grid.outline()[o.index].x, o.at.x, 1e-3);
        EXPECT_NEAR(grid.outline()[o.index].y, o.at.y, 1e-3);
        const V3& t = grid.outlineCoords()[o.index];
        EXPECT_NEAR(t.x / t.z, o.s, 1e-4);
        EXPECT_NEAR(t.y / t.z, o.t, 1e-4);
    }
}

TEST(BezierWarpGeometry, BoundsFollowThePatch) {
    BezierWarpGrid grid;
    // Wholly left of the layer: x from -300 to -100.
    grid.build(flatPatch(200, 50, -300), 1.0f);
    EXPECT_NEAR(grid.minX(), -300.0f, 1e-3);
    EXPECT_NEAR(grid.width(), 200.0f, 1e-3);
    // Points never set: everything at the origin, no size, cells keep q = 1.
    grid.build(BezierWarpGrid::Points(), 1.0f);
    EXPECT_EQ(grid.width(), 0.0f);
    EXPECT_EQ(grid.height(), 0.0f);
    EXPECT_EQ(grid.cells()[4], 1.0f);
    // The top edge bulging upwards: its tangents 30 above the layer give a peak of 22.5.
    BezierWarpGrid::Points bulge = flatPatch(100, 100);
    bulge.tangents[0].y = -30;
    bulge.tangents[1].y = -30;
    grid.build(bulge, 1.0f);
    EXPECT_NEAR(grid.minY(), -22.5f, 1e-3);
    EXPECT_NEAR(BezierWarpGrid::PatchPoint(bulge, 0.5f, 0.0f).y, -22.5f, 1e-3);
}

TEST(MotionTileGeometry, CanvasSizeAndShift) {
    const struct {
        Vec2i input;
        float width, height;
        Vec2i size;
        float shiftX;
    } cases[] = {
        {Vec2i(100, 100), 3.0f, 1.0f, Vec2i(300, 100), 100.0f},
        {Vec2i(101, 40), 1.5f, 1.0f, Vec2i(151, 40), 25.0f},
        {Vec2i(100, 40), 1.5f, 1.0f, Vec2i(150, 40), 25.0f},
        // Truncated, and -1 / 2 halves toward zero.
        {Vec2i(100, 40), 0.995f, 1.0f, Vec2i(99, 40), 0.0f},
        {Vec2i(100, 40), 0.0f, 1.0f, Vec2i(0, 40), -50.0f},
        // Beyond the int range the size saturates (the growth then cuts it to a texture), and
        // the shift is (2147483647 - 100) / 2 = 1073741773, nearest float (steps of 64 below
        // 2^30) 1073741760; (-2147483648 - 100) / 2 = -1073741874 is -1073741824 (steps of 128).
        {Vec2i(100, 40), 2147483648.0f, 1.0f, Vec2i(2147483647, 40), 1073741760.0f},
        {Vec2i(100, 40), -1e30f, 1.0f, Vec2i(-2147483647 - 1, 40), -1073741824.0f},
        {Vec2i(100, 40), std::numeric_limits<float>::quiet_NaN(), 1.0f, Vec2i(0, 40), -50.0f},
    };
    for (const auto& c : cases) {
        const MotionTileEffect::Size s = MotionTileEffect::CanvasSize(c.input, c.width, c.height);
        EXPECT_EQ(s.size, c.size) << c.width;
        EXPECT_EQ(s.shift.x, c.shiftX) << c.width;
        EXPECT_EQ(s.shift.y, 0.0f);
    }
    // Tiles of half the layer about its centre: the layer's corner (0, 0) reads the source at a
    // quarter from the tile's middle.
    const AffineT<float> tile =
        MotionTileEffect::TileTransform(V2(50, 50), 0.5f, 0.5f, V2(100, 100));
    const V2 corner = tile.transformPoint(V2(0, 0));
    EXPECT_FLOAT_EQ(corner.x, -50.0f);
    EXPECT_FLOAT_EQ(corner.y, -50.0f);
    EXPECT_TRUE(MotionTileEffect::TileTransform(V2(50, 50), 1, 1, V2(100, 100)).isIdentity());
}

TEST(ReflectGeometry, BoxAndReachOfTheMirrorImage) {
    ReflectGeometry::Input in;
    in.layerSize = Vec2i(100, 100);
    in.textureSize = Vec2i(100, 100);
    const struct {
        const char* name;
        V2 floor;
        float angle, skew, blurAmount, blurFalloff;
        float box[4];
        float reach;
    } cases[] = {
        {"floor at the bottom", V2(0, 100), 0, 0, 0, 0.5f, {0, 0, 100, 200}, 100},
        {"blurred", V2(0, 100), 0, 0, 10, 0.5f, {-20, -20, 140, 240}, 100},
        {"blur off by falloff", V2(0, 100), 0, 0, 10, 0.99f, {0, 0, 100, 200}, 100},
        // The floor above the layer: nothing on the reflected side, the mirror lies above.
        {"floor above", V2(0, -10), 0, 0, 0, 0.5f, {0, -120, 100, 220}, 0},
        // A skew of 45 moves the mirrored top corners by H along +x.
        {"skewed", V2(0, 100), 0, 45, 0, 0.5f, {0, 0, 200, 200}, 100},
        // A vertical floor line through the left edge mirrors the layer to the left.
        {"vertical floor", V2(0, 0), 90, 0, 0, 0.5f, {-100, 0, 200, 100}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        in.floor = c.floor;
        in.angle = c.angle;
        in.skew = c.skew;
        in.blurAmount = c.blurAmount;
        in.blurFalloff = c.blurFalloff;
        const ReflectGeometry g = ReflectGeometry::Compute(in);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(g.box[i], c.box[i], 1e-3) << i;
        EXPECT_NEAR(g.maxDistance, c.reach, 1e-3);
    }
    // The mirrored corners show the layer's own corners: (0, 0) lands at (0, 200).
    in.floor = V2(0, 100);
    in.angle = 0;
    in.skew = 0;
    const ReflectGeometry g = ReflectGeometry::Compute(in);
    ASSERT_EQ(g.reflectionQuad.size(), 16u);
    const float first[4] = {0, 200, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g.reflectionQuad[i], first[i], 1e-4) << i;
    // A layer of no size gives no geometry.
    in.layerSize = Vec2i(0, 100);
    EXPECT_TRUE(ReflectGeometry::Compute(in).layerQuad.empty());
}

TEST(LayerGrowthLimits, SidesAndAreaAreBounded) {
    const struct {
        Vec2i size;
        int maxSide;
        double maxPixels;
        Vec2i expected;
    } cases[] = {
        {Vec2i(300, 100), 16384, 1e8, Vec2i(300, 100)},
        {Vec2i(40000, 100), 16384, 1e8, Vec2i(16384, 100)},
        {Vec2i(10000, 10000), 16384, 1e6, Vec2i(1000, 1000)},
        {Vec2i(0, 100), 16384, 1e8, Vec2i(0, 100)},
        {Vec2i(-5, 100), 16384, 1e8, Vec2i(-5, 100)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayerGrowth::Clamp(c.size, c.maxSide, c.maxPixels), c.expected)
            << c.size.x << "x" << c.size.y;
    }
}

TEST(SimpleTileGeometry, PlacementKeepsScalesAwayFromZero) {
    const struct {
        V2 scale;
        float degrees;
        V2 point;     // a point of the tiled layer
        V2 expected;  // where it lands
    } cases[] = {
        {V2(1, 1), 0, V2(60, 50), V2(60, 50)},
        {V2(0.5f, 0.5f), 0, V2(60, 50), V2(55, 50)},
        // 0 is drawn as 1 %.
        {V2(0, 1), 0, V2(150, 50), V2(51, 50)},
        // -100 % turns the picture about the anchor.
        {V2(-1, -1), 0, V2(60, 40), V2(40, 60)},
        // 90 degrees turns clockwise on screen (y down): right of the anchor goes below it.
        {V2(1, 1), 90, V2(60, 50), V2(50, 60)},
    };
    for (const auto& c : cases) {
        const V2 at = SimpleTile::Placement(V2(50, 50), V2(50, 50), c.scale, c.degrees)
                          .transformPoint(c.point);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3) << c.scale.x << " " << c.degrees;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3) << c.scale.x << " " << c.degrees;
    }
}
