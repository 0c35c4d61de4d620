// The mesh numbers of the textured box and cylinder, without GL: the box's closed cube and
// flat net, its face streams, the cylinder's segment counts and grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Render/Effects/ThreeD/SimpleBox.h"
#include "Render/Effects/ThreeD/SimpleCylinder.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Bounds per axis. A face lying in an axis plane has equal min and max on that axis. The field
// order matters, because the tables below and faceSpan fill this struct by position.
struct Span {
    float minX, maxX, minY, maxY, minZ, maxZ;
};

// The bounding box of one face's four corners; slots hold faces 4, 5, 0, 1, 2, 3.
Span faceSpan(const std::vector<SimpleBox::PointData>& vertices, int face) {
    // Inverts the slot order, from face number to slot: face 0 sits in slot 2, so its corners are
    // vertices 8 to 11, while face 4 owns vertices 0 to 3.
    const int slotOf[6] = {2, 3, 4, 5, 0, 1};
    // Each min starts huge and each max hugely negative, so the first corner replaces them all.
    Span s{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (int k = 0; k < 4; ++k) {
        const SimpleBox::PointData& p = vertices[static_cast<size_t>(4 * slotOf[face] + k)];
        s = {std::min(s.minX, p.x), std::max(s.maxX, p.x), std::min(s.minY, p.y),
             std::max(s.maxY, p.y), std::min(s.minZ, p.z), std::max(s.maxZ, p.z)};
    }
    return s;
}

// Non-fatal checks, so one run reports every bound that is off; the caller's SCOPED_TRACE lines
// tell which unfold value and face it was.
void expectSpan(const Span& got, const Span& want) {
    EXPECT_NEAR(got.minX, want.minX, 1e-3f);
    EXPECT_NEAR(got.maxX, want.maxX, 1e-3f);
    EXPECT_NEAR(got.minY, want.minY, 1e-3f);
    EXPECT_NEAR(got.maxY, want.maxY, 1e-3f);
    EXPECT_NEAR(got.minZ, want.minZ, 1e-3f);
    EXPECT_NEAR(got.maxZ, want.maxZ, 1e-3f);
}

// ASSERT_NE needs a function returning void and leaves only this helper: after a missing key the
// calling test carries on with the value unset.
void setNumber(RenderEffect& effect, const char* key, double value) {
    auto stream = effect.streamGroup()->getKeyframeStreamByMatchName(key);
    ASSERT_NE(stream, nullptr) << key;
    stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

}  // namespace

TEST(SimpleBoxMesh, ClosedCubeAndFlatNet) {
    // Edge 20, s = 10. Closed: each face on its plane; flat: the cross in y = -s.
    const struct {
        float unfold;
        // Indexed by face number, not by slot. In the flat net face 3 stays put; along z the strip
        // runs face 2 (-50 to -30), 1 (-30 to -10), 3 (-10 to 10), 0 (10 to 30), with faces 4 and
        // 5 on either side of face 3 in x.
        Span faces[6];
    } cases[] = {
        {0.0f,
         {{-10, 10, -10, 10, 10, 10},
          {-10, 10, -10, 10, -10, -10},
          {-10, 10, 10, 10, -10, 10},
          {-10, 10, -10, -10, -10, 10},
          {-10, -10, -10, 10, -10, 10},
          {10, 10, -10, 10, -10, 10}}},
        {1.0f,
         {{-10, 10, -10, -10, 10, 30},
          {-10, 10, -10, -10, -30, -10},
          {-10, 10, -10, -10, -50, -30},
          {-10, 10, -10, -10, -10, 10},
          {-30, -10, -10, -10, -10, 10},
          {10, 30, -10, -10, -10, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unfold);
        const float unfold[6] = {c.unfold, c.unfold, c.unfold, c.unfold, c.unfold, c.unfold};
        std::vector<SimpleBox::PointData> vertices;
        std::vector<uint32_t> indices;
        std::vector<int32_t> faces;
        SimpleBox::generateBox(20, unfold, vertices, indices, faces);
        // Six faces of 4 corners, 6 indices and 2 triangles each, with one face number per
        // triangle. The check is fatal because faceSpan reads up to vertex 23 without a bounds
        // check.
        ASSERT_EQ(vertices.size(), 24u);
        ASSERT_EQ(indices.size(), 36u);
        ASSERT_EQ(faces.size(), 12u);
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(face);
            expectSpan(faceSpan(vertices, face), c.faces[face]);
        }
    }
}

TEST(SimpleBoxMesh, SortingPutsTheFarthestTrianglesFirst) {
    const float unfold[6] = {};
    std::vector<SimpleBox::PointData> vertices;
    std::vector<uint32_t> indices;
    std::vector<int32_t> faces;
    SimpleBox::generateBox(20, unfold, vertices, indices, faces);
    // With the identity, depth is the model z itself: face 0 (z = +10) first, face 1 last.
    SimpleBox::sortTriangles(Mat4T<float>(), vertices, indices, faces);
    EXPECT_EQ(faces.front(), 0);
    EXPECT_EQ(faces.back(), 1);
    // Both triangles of a face share its depth here, so face 0 fills entries 0 and 1 and face 1
    // fills 10 and 11. The order of the side faces between them is left unchecked.
    EXPECT_EQ(faces[1], 0);
    EXPECT_EQ(faces[10], 1);
}

TEST(SimpleBoxMesh, FaceStreamsAndEdgeFollowTheLayer) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    SimpleBox box(layer);
    // The nearest numbers outside the valid faces 0 to 5 must give null from every accessor.
    for (int face : {-1, 6}) {
        EXPECT_EQ(box.visibleStream(face), nullptr);
        EXPECT_EQ(box.layerStream(face), nullptr);
        EXPECT_EQ(box.foldStream(face), nullptr);
    }
    ASSERT_NE(box.layerStream(5), nullptr);
    EXPECT_TRUE(box.layerStream(5)->holdOnly());
    // The size must be set before prepareForFrame, and the edge read after it.
    layer->layerSizeExtendData().reset(Vec2i(90, 61));
    box.prepareForFrame(TimeUnit());
    EXPECT_EQ(box.edge(), 30);
}

TEST(SimpleCylinderMesh, SegmentCounts) {
    // Halves round up (2.5 gives 3, 0.5 gives 1), negatives become 0 and large values stop at the
    // cap. Infinity gives 0 rather than the cap, as NaN does; converting either to an integer
    // directly would be undefined.
    const struct {
        float value;
        int32_t count;
    } cases[] = {{2.5f, 3},
                 {-0.4f, 0},
                 {0.49f, 0},
                 {0.5f, 1},
                 {10.0f, 10},
                 {-2.5f, 0},
                 {1e9f, SimpleCylinder::kMaxSegments},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SimpleCylinder::SegmentCount(c.value), c.count) << c.value;
}

TEST(SimpleCylinderMesh, GridOfAConeAndOfNoSegments) {
    SimpleCylinder::Shape cone;
    cone.topRadius = 0.0f;
    cone.bottomRadius = 100.0f;
    cone.height = 128.0f;
    cone.radialSegments = 4;
    cone.heightSegments = 2;
    std::vector<SimpleCylinder::PointData> vertices;
    std::vector<uint32_t> indices;
    SimpleCylinder::generateTorso(cone, vertices, indices);
    // Each of the 3 rows has 4 + 1 vertices, the last repeating the first position with u = 1 so
    // the texture can close. The 4 x 2 cells take 6 indices each, 48 in all.
    ASSERT_EQ(vertices.size(), 15u);
    ASSERT_EQ(indices.size(), 48u);
    // Row 0 is the apex at y = 64; row 1 the radius 50 at y = 0; row 2 the radius 100 at -64.
    const struct {
        // Row times 5 plus column. Vertex 6 is row 1, column 1: a quarter turn from +z, hence x =
        // 50, z = 0 and u = 0.25.
        size_t vertex;
        float x, y, z, u, v;
    } expected[] = {{0, 0, 64, 0, 0, 1},         {4, 0, 64, 0, 1, 1},
                    {5, 0, 0, 50, 0, 0.5f},      {6, 50, 0, 0, 0.25f, 0.5f},
                    {12, 0, -64, -100, 0.5f, 0}, {14, 0, -64, 100, 1, 0}};
    for (const auto& e : expected) {
        const SimpleCylinder::PointData& p = vertices[e.vertex];
        EXPECT_NEAR(p.x, e.x, 1e-3f) << e.vertex;
        EXPECT_NEAR(p.y, e.y, 1e-3f) << e.vertex;
        EXPECT_NEAR(p.z, e.z, 1e-3f) << e.vertex;
        EXPECT_NEAR(p.u, e.u, 1e-6f) << e.vertex;
        EXPECT_NEAR(p.v, e.v, 1e-6f) << e.vertex;
    }
    // The first cell: a, c, b, c, d, b with a = 0, b = 1, c = 5, d = 6.
    const std::vector<uint32_t> first(indices.begin(), indices.begin() + 6);
    // Vertices 0 and 1 both lie on the apex, so the first triangle has no area, yet it is still
    // emitted and the index count stays regular.
    EXPECT_EQ(first, (std::vector<uint32_t>{0, 5, 1, 5, 6, 1}));
    cone.heightSegments = 0;
    // The vectors still hold the cone's mesh, so finding them empty shows that old contents are
    // cleared even when nothing is generated.
    SimpleCylinder::generateTorso(cone, vertices, indices);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
}

TEST(SimpleCylinderMesh, SegmentParametersAreRoundedAndCapped) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    SimpleCylinder cylinder(layer);
    const struct {
        double radial, height;
        int32_t wantRadial, wantHeight;
    } cases[] = {{2.5, -0.4, 3, 0}, {1e12, 3.0, SimpleCylinder::kMaxSegments, 3}};
    for (const auto& c : cases) {
        setNumber(cylinder, "ZE_Simple_Cylinder-0004", c.radial);
        setNumber(cylinder, "ZE_Simple_Cylinder-0005", c.height);
        // The shape is read only after this call, which has to follow each change of the
        // parameters.
        cylinder.prepareForFrame(TimeUnit());
        EXPECT_EQ(cylinder.shape().radialSegments, c.wantRadial) << c.radial;
        EXPECT_EQ(cylinder.shape().heightSegments, c.wantHeight) << c.height;
    }
    // Progress 25 to 75: half a turn starting a quarter turn in.
    setNumber(cylinder, "ZE_Simple_Cylinder-0006", 25.0);
    setNumber(cylinder, "ZE_Simple_Cylinder-0007", 75.0);
    cylinder.prepareForFrame(TimeUnit());
    // 25 % of 2 pi is 1.5708 radians. The sweep is the difference, (75 - 25) % of 2 pi, not the
    // end angle.
    EXPECT_NEAR(cylinder.shape().start, 1.5707964f, 1e-5f);
    EXPECT_NEAR(cylinder.shape().sweep, 3.1415927f, 1e-5f);
}
