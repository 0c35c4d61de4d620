// The numbers of the ray-marched 3D scene ("ZE_Quick3D") without GL: parameter keys and reads,
// model bounds and bending, the model layers' rectangles and blur radius, the scene uniforms and
// the camera, and which parameter changes mark the program's choices.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Render/Effects/ThreeD/Quick3DDistanceField.h"
#include "Render/Effects/ThreeD/Quick3DEffect.h"
#include "Render/Effects/ThreeD/Quick3DGeometryData.h"
#include "Render/Effects/ThreeD/Quick3DMapLayerData.h"
#include "Render/Effects/ThreeD/Quick3DModelLayerData.h"
#include "Render/Effects/ThreeD/Quick3DParameters.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

namespace P = Quick3DParameter;

// Stores the value as the stream's default; the effect's own fields follow at the next
// prepareForFrame. The assertion leaves this helper only, so after a missing row the calling test
// still runs on.
void setNumber(RenderEffect& effect, int number, double value) {
    auto stream = effect.streamGroup()->getKeyframeStreamByMatchName(P::Key(number));
    ASSERT_NE(stream, nullptr) << number;
    stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

// A layer parameter holds the layer's id as a string, not a pointer, so the value needs a
// different PropertyValue from setNumber's.
void setLayer(RenderEffect& effect, int number, const std::string& id) {
    auto stream = effect.streamGroup()->getKeyframeStreamByMatchName(P::Key(number));
    ASSERT_NE(stream, nullptr) << number;
    stream->setDefaultValue(PropertyValue(id));
}

void expectVec(const Vec3T<float>& got, float x, float y, float z, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
    EXPECT_NEAR(got.z, z, tolerance);
}

}  // namespace

// Keys pad the number to four digits. A further model's rows repeat the first model's at a
// distance of kModelStride, so the row two after kScaleX becomes 126 in the second model.
TEST(Quick3DParameters, KeysAndStoredForms) {
    EXPECT_EQ(P::Key(4), "ZE_Quick3D-0004");
    EXPECT_EQ(P::Key(P::kScaleX + 2 + P::kModelStride), "ZE_Quick3D-0126");
    LayerTestTree tree(64, 64);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    Quick3DEffect effect(layer);
    for (int n : {4, 67, 126, 129, 130, 134, 147, 152, 207, 258, 264, 293, 297, 298, 308, 309}) {
        EXPECT_NE(effect.streamGroup()->getKeyframeStreamByMatchName(P::Key(n)), nullptr) << n;
    }
    // The numbering has gaps: these numbers have no parameter, and Row answers -1 for them instead
    // of a neighbouring row.
    for (int n : {1, 7, 64, 131, 140, 270, 310}) EXPECT_EQ(P::Row(n), -1) << n;
    // Absent values: menus read -1, numbers 0; Model Blend and Face Channel stay in their
    // choices whatever is stored.
    effect.prepareForFrame(TimeUnit());
    EXPECT_EQ(effect.modelData(0)->modelType, -1);
    EXPECT_EQ(effect.modelBlend(), 0);
    EXPECT_EQ(effect.antiAliasLevel(), 0);
    const struct {
        double stored;
        int blend;
        // Menus are stored from 1 and read from 0, then clamped: a stored 6 becomes 5, which is
        // the last blend but is held at 4 for the face channel, and -3 becomes 0.
        int face;
    } cases[] = {{0, 0, 0}, {2, 1, 1}, {6, 5, 5 - 1}, {7, 5, 4}, {40, 5, 4}, {-3, 0, 0}};
    for (const auto& c : cases) {
        setNumber(effect, P::kModelBlend, c.stored);
        setNumber(effect, P::kMLFaceChannel, c.stored);
        // The effect's own layer serves as the source of the first model layer, whose face channel
        // is read below.
        setLayer(effect, P::kMLLayer, layer->layerID());
        effect.prepareForFrame(TimeUnit());
        EXPECT_EQ(effect.modelBlend(), c.blend) << c.stored;
        EXPECT_EQ(effect.modelLayerData(0)->faceChannel(), c.face) << c.stored;
    }
    // The level is capped when it is read, so 9 never reaches the scene uniforms.
    setNumber(effect, P::kAntiAlias, 9);
    effect.prepareForFrame(TimeUnit());
    EXPECT_EQ(effect.antiAliasLevel(), P::kMaxAntiAlias);
}

// The margin is 3 on every side. Box sizes count as half extents (10 gives 13), while the plane
// and the pyramid halve their width (10 gives 8). The torus reaches radius + thickness + 3 = 15,
// and the pyramid stands on y = 0, from -3 to 23.
TEST(Quick3DGeometry, BoundsByType) {
    const struct {
        int type;
        float w, h, d, r, t;
        // The corner named min holds the smallest x but the largest y and z, and the max corner
        // the opposite. Code that walks the bounds must not expect min to be below max on every
        // axis.
        Vec3T<float> a, b;
    } cases[] = {
        {Quick3DGeometryData::kBox, 10, 20, 30, 0, 0, {-13, 23, 33}, {13, -23, -33}},
        {Quick3DGeometryData::kPrism, 10, 4, 0, 0, 0, {-8.8f, 13, 7}, {8.8f, -8, -7}},
        {Quick3DGeometryData::kPlane, 10, 20, 0, 0, 0, {-8, 3, 13}, {8, -3, -13}},
        {Quick3DGeometryData::kSphere, 0, 0, 0, 10, 0, {-13, 13, 13}, {13, -13, -13}},
        {Quick3DGeometryData::kCylinder, 0, 8, 0, 10, 0, {-13, 11, 13}, {13, -11, -13}},
        {Quick3DGeometryData::kTorus, 0, 0, 0, 10, 2, {-15, 5, 15}, {15, -5, -15}},
        {Quick3DGeometryData::kPyramid, 10, 20, 0, 0, 0, {-8, 23, 8}, {8, -3, -8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Quick3DGeometryData g;
        g.modelType = c.type;
        g.width = c.w;
        g.height = c.h;
        g.depth = c.d;
        g.radius = c.r;
        g.thickness = c.t;
        // These types take their size from their own fields; the model layer argument matters for
        // the layer type, which the extruded test covers.
        g.updateBounds(nullptr);
        expectVec(g.minBounds, c.a.x, c.a.y, c.a.z);
        expectVec(g.maxBounds, c.b.x, c.b.y, c.b.z);
    }
    // A type outside 1..8 keeps its corners.
    Quick3DGeometryData g;
    g.minBounds = Vec3T<float>(1, 2, 3);
    g.modelType = 9;
    g.updateBounds(nullptr);
    expectVec(g.minBounds, 1, 2, 3);
}

TEST(Quick3DGeometry, ExtrudedBoundsAndBevelExtent) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* source = tree.add(new RenderAVLayer(&tree.root()));
    source->setSize(300, 200);
    Quick3DModelLayerData ml(source);
    Quick3DModelLayerData::Parm parm;
    parm.layer = source;
    parm.quality = 1;
    // The layer's rectangle has to be read and updated before the geometry's updateBounds below,
    // which takes its x and y extent from it.
    ml.read(parm);
    ml.updateBounds(0.0f);
    Quick3DGeometryData g;
    g.modelType = Quick3DGeometryData::kLayer;
    g.extrudeDepth = 40;
    g.frontBevelRadius = 5;
    g.backBevelRadius = 2;
    g.faceHeight = 6;
    g.updateBounds(&ml);
    // x -150..150 and y -100..100 widened by 3; z from -(40 + 5 + 2) to the face height.
    expectVec(g.minBounds, -153, 103, 9);
    expectVec(g.maxBounds, 153, -103, -50);
    // Enabling the hole adds its full thickness to the bevel extent: 10 + 4 = 14 below.
    EXPECT_FLOAT_EQ(g.maxBevelSize(), 10.0f);
    g.holeEnabled = true;
    g.holeThickness = 4;
    EXPECT_FLOAT_EQ(g.maxBevelSize(), 14.0f);
}

TEST(Quick3DGeometry, BentBoundsContainTheBentCorners) {
    // opCurveSpace against the formula written out with doubles.
    auto reference = [](double px, double py, double pz, double k, double degrees) {
        const double s = k > 0 ? 1.0 : -1.0;
        // Keeps the curvature away from zero so that the radius 0.5 / k stays finite. For k = 0
        // the sign is -1, so k becomes -0.00001 and the radius -50000, which is almost no bend.
        k = s * std::max(std::fabs(k), 0.00001);
        const double b = degrees * 3.14159265358979 / 180.0;
        const double ra = 0.5 / k;
        const double x1 = px * std::cos(b) - pz * std::sin(b) - ra;
        const double z1 = px * std::sin(b) + pz * std::cos(b);
        // Mirrors points beyond a plane through the origin with the unit normal (sin k, cos k). m
        // is 0 on the near side, which leaves those points where they are; the mirroring keeps
        // their distance from the origin.
        const double m = std::max(0.0, std::sin(k) * x1 + std::cos(k) * py);
        const double qx = x1 - 2 * std::sin(k) * m;
        const double qy = py - 2 * std::cos(k) * m;
        // u is the depth measured from the bend's circle and v the length along it. With hardly
        // any bend they come back as nearly the turned x and the old y, so a flat model keeps its
        // shape.
        const double u = ra - s * std::sqrt(qx * qx + qy * qy);
        const double v = ra * std::atan2(s * py, -s * x1);
        return Vec3T<float>(static_cast<float>(std::sin(b) * z1 + std::cos(b) * u),
                            static_cast<float>(v),
                            static_cast<float>(std::cos(b) * z1 - std::sin(b) * u));
    };
    const struct {
        Vec3T<float> p;
        float k, degrees;
    } points[] = {{{10, 5, 3}, 0.01f, 0}, {{-4, 20, 7}, -0.02f, 30}, {{3, -8, 1}, 0.0f, 90}};
    for (const auto& c : points) {
        // The parameters travel in one vector: x is the curvature and y the direction in degrees.
        // The third point, with curvature 0, goes through the smallest allowed value.
        const Vec3T<float> got = opCurveSpace(c.p, Vec3T<float>(c.k, c.degrees, 0));
        const Vec3T<float> want = reference(c.p.x, c.p.y, c.p.z, c.k, c.degrees);
        expectVec(got, want.x, want.y, want.z, 2e-3f);
    }
    // A sphere of radius 10 bent about Y: the symmetric box has x, z half extents
    // sqrt(13^2 + 13^2) and y half extent sqrt(3) 13 before the bent corners widen it.
    Quick3DGeometryData g;
    g.modelType = Quick3DGeometryData::kSphere;
    g.radius = 10;
    g.bendEnabled = true;
    g.bendAxis = 1;
    g.bendRadius = 0;
    g.updateBounds(nullptr);
    const float xz = std::sqrt(2.0f) * 13.0f;
    const float y = std::sqrt(3.0f) * 13.0f;
    // One-sided checks, because the bent corners may widen the box beyond 18.38 in x and 22.52 in
    // y. For y the min corner holds the upper end, so its comparison runs the other way.
    EXPECT_LE(g.minBounds.x, -xz + 1e-3f);
    EXPECT_GE(g.maxBounds.x, xz - 1e-3f);
    EXPECT_GE(g.minBounds.y, y - 1e-2f);
    EXPECT_LE(g.maxBounds.y, -y + 1e-2f);
    // A bend axis outside X, Y, Z gives all-zero bounds.
    g.bendAxis = 3;
    g.updateBounds(nullptr);
    expectVec(g.minBounds, 0, 0, 0);
    expectVec(g.maxBounds, 0, 0, 0);
}

TEST(Quick3DGeometry, TransformAndUniformValues) {
    Quick3DGeometryData g;
    g.rotate = Vec3T<float>(90, 0, 0);
    g.scale = Vec3T<float>(1, 1, 1);
    // The matrices follow the fields only when updateTransform is called, so it has to come after
    // every change of scale, rotation or translation.
    g.updateTransform(Vec2T<float>(0, 0));
    // Rotate X 90 turns +y to +z.
    expectVec(g.modelMatrix.mult(Vec3T<float>(0, 1, 0)), 0, 0, 1);
    // A zero scale makes the model matrix singular: the inverse is the identity, never NaN.
    g.scale = Vec3T<float>(1, 0, 1);
    g.translate = Vec3T<float>(5, 6, 7);
    g.updateTransform(Vec2T<float>(2, 3));
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, whether it is stored by rows or
    // by columns.
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(g.inverseModelMatrix.data()[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    // The offset is applied in model space, after the model's own transform.
    g.scale = Vec3T<float>(2, 2, 2);
    g.rotate = Vec3T<float>(0, 0, 0);
    g.updateTransform(Vec2T<float>(2, 3));
    // The offset is scaled with the model: 5 + 2 * 2 = 9 and 6 + 2 * 3 = 12. The translation is
    // still the one set above, and z has no offset.
    expectVec(g.modelMatrix.mult(Vec3T<float>(0, 0, 0)), 9, 12, 7);
}

TEST(Quick3DGeometry, OnlyShapingChoicesMarkTheModelDirty) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    Quick3DEffect effect(layer);
    setNumber(effect, P::kModelType, 5);
    effect.prepareForFrame(TimeUnit());
    // The pointer is kept through the following frames, so prepareForFrame has to update this
    // model in place and not replace it.
    Quick3DGeometryData* model = effect.modelData(0);
    EXPECT_EQ(model->modelType, Quick3DGeometryData::kBox);
    // The cases share one effect and their values pile up, so each one must differ from what is
    // already stored to count as a change. Sizes, positions and the bend radius merely change
    // numbers; switches, menus and the type mark the model.
    const struct {
        int number;
        double value;
        bool dirty;
    } cases[] = {{P::kTranslateX, 25, false},  {P::kWidth, 30, false},
                 {P::kBendRadius, 200, false}, {P::kBendAxis, 2, true},
                 {P::kEnableBend, 1, true},    {P::kEnableDecay, 1, true},
                 {P::kMaterial, 2, true},      {P::kModelType, 6, true}};
    for (const auto& c : cases) {
        // Cleared by hand, so that a set flag after prepareForFrame comes from this case's change
        // and not from an earlier one.
        model->dirty = false;
        setNumber(effect, c.number, c.value);
        effect.prepareForFrame(TimeUnit());
        EXPECT_EQ(model->dirty, c.dirty) << c.number;
    }
    // Decay Seed 250 reads 2.5; Decay Level 3 (1-based) reads 2.
    setNumber(effect, P::kDecaySeed, 250);
    setNumber(effect, P::kDecayLevel, 3);
    effect.prepareForFrame(TimeUnit());
    EXPECT_FLOAT_EQ(model->decaySeed, 2.5f);
    EXPECT_EQ(model->decayLevel, 2);
}

// The radius does not simply grow with the smoothness: 10 gives 22, 100 gives 20 and 103 gives
// none. At the low end the step is sudden, from 0 at 0.4 to 4 at 0.5.
TEST(Quick3DModelLayer, BlurRadiusFromSmooth) {
    const struct {
        float smooth;
        int radius;
    } cases[] = {{0.4f, 0}, {0.5f, 4}, {1, 4}, {5, 12}, {10, 22}, {100, 20}, {103, 0}, {-2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(calculateSampleRadiusAndSigmaFromPixel(c.smooth), c.radius) << c.smooth;
    }
}

// The rectangle may be wider than the layer, and the offset is half of the difference: (302 - 301)
// / 2 = 0.5 and (102 - 100) / 2 = 1. The bounds are centred, so their left edge is minus half the
// rectangle's width.
TEST(Quick3DModelLayer, RectangleOffsetAndEmptiness) {
    LayerTestTree tree(64, 64);
    RenderAVLayer* source = tree.add(new RenderAVLayer(&tree.root()));
    const struct {
        int w, h, quality;
        float rectWidth, offsetX;
    } cases[] = {{300, 200, 1, 300, 0.0f}, {301, 200, 1, 302, 0.5f}, {100, 50, 2, 102, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        source->setSize(c.w, c.h);
        Quick3DModelLayerData ml(source);
        EXPECT_TRUE(ml.empty());
        Quick3DModelLayerData::Parm parm;
        parm.layer = source;
        parm.quality = c.quality;
        ml.read(parm);
        // Called before the rectangle, the offset and the emptiness are looked at, since these are
        // checked as they stand after the bounds have been worked out.
        const Quick3DModelLayerData::Bounds b = ml.getLayerBounds(10.0f);
        EXPECT_FLOAT_EQ(ml.heightMapRect().width, c.rectWidth);
        EXPECT_FLOAT_EQ(ml.offset().x, c.offsetX);
        EXPECT_FLOAT_EQ(b.a.x, -c.rectWidth / 2);
        EXPECT_FALSE(ml.empty());
    }
    // Without a source layer: empty bounds, and empty.
    Quick3DModelLayerData none(source);
    const Quick3DModelLayerData::Bounds b = none.getLayerBounds(0.0f);
    EXPECT_EQ(b.a.x, Quick3DModelLayerData::EmptyBounds().a.x);
    EXPECT_TRUE(none.empty());
}

// Values count the maps from 1, so 2 names mapData[1]. Anything outside 1..4 falls back to the
// first map, which keeps the name inside the array.
TEST(Quick3DMapLayer, NamesAndModes) {
    const struct {
        int value;
        const char* name;
    } names[] = {{0, "mapData[0]"}, {1, "mapData[0]"}, {2, "mapData[1]"},
                 {4, "mapData[3]"}, {5, "mapData[0]"}, {-1, "mapData[0]"}};
    for (const auto& n : names) {
        EXPECT_EQ(Quick3DMapLayerData::IndexToMapLayerName(n.value), n.name) << n.value;
    }
    Quick3DMapLayerData map;
    EXPECT_TRUE(map.empty());
    Quick3DMapLayerData::Parm parm;
    parm.mode = -1;
    map.read(parm);
    // A mode of -1 passes through an unsigned 32-bit value on its way to the float, so it arrives
    // as a huge number instead of -1.
    EXPECT_FLOAT_EQ(map.edgeType, 4294967295.0f);
    EXPECT_TRUE(map.empty());
}

// Blend 5 passes the factor through with inverse 1. The other blends use 51.2 times the factor,
// with the factor held at 0.01 or more: 0.3 gives 15.36 and 0 gives 0.512, so the inverse never
// divides by zero. The step is 1.9 - 0.9 * precision, so 1.5 gives 0.55.
TEST(Quick3DScene, UniformsOfBlendPrecisionAndAntiAlias) {
    const struct {
        int blend;
        float factor, precision;
        int antiAlias;
        float mix, inverse, step;
        int samples;
    } cases[] = {
        {5, 0.3f, 1.0f, 0, 0.3f, 1.0f, 1.0f, 0},
        {1, 0.3f, 1.5f, 3, 15.36f, 1.0f / 15.36f, 0.55f, 5},
        {1, 0.0f, 2.0f, 1, 0.512f, 1.0f / 0.512f, 0.1f, 2},
        {0, 0.0f, 0.0f, 4, 0.512f, 1.0f / 0.512f, 1.9f, 8},
        {2, 1.0f, 1.0f, 2, 51.2f, 1.0f / 51.2f, 1.0f, 3},
    };
    for (const auto& c : cases) {
        const Quick3DEffect::SceneUniforms u =
            Quick3DEffect::ComputeSceneUniforms(c.blend, c.factor, c.precision, c.antiAlias);
        EXPECT_NEAR(u.modelMix, c.mix, 1e-4f) << c.blend;
        EXPECT_NEAR(u.inverseModelMix, c.inverse, 1e-4f) << c.blend;
        EXPECT_NEAR(u.stepFactor, c.step, 1e-5f) << c.precision;
        EXPECT_EQ(u.enableAntiAlias, c.antiAlias);
        // The sample count follows the level through fixed steps, not a multiple: levels 0 to 4
        // give 0, 2, 3, 5 and 8.
        EXPECT_EQ(u.antiAliasSamples, c.samples);
    }
}

TEST(Quick3DScene, DefaultCameraOfAFullHDComposition) {
    LayerTestTree tree(1920, 1080);
    RenderCameraLayer* camera = tree->cameraLayer();
    ASSERT_NE(camera, nullptr);
    // Half the width over tan(19.8 degrees) is about 2666.5. The field of view is the vertical
    // one, 2 * atan(540 / 2666.5) = 22.9 degrees.
    EXPECT_NEAR(camera->getFocalLength(), 960.0 / std::tan(19.8 * 3.14159265358979 / 180.0), 0.1);
    EXPECT_NEAR(camera->getFov(), 22.9f, 0.05f);
    // The uniform is 1 / tan(half the angle), which equals the focal length over half the height:
    // 2666.5 / 540 = 4.938.
    EXPECT_NEAR(Quick3DEffect::CameraFovUniform(camera->getFov()), 4.938f, 2e-3f);
}

// The three sizes round differently: the view rounds up (100 / 3 gives 34), the origin down (7 / 4
// gives 1) and the source to the nearest (100 / 3 gives 33). A downsample of 9 works as 4, and 0
// as 1.
TEST(Quick3DDistanceFieldNumbers, WindowSnapsToTheDownsample) {
    const struct {
        RectT<float> window;
        Vec2T<float> source;
        int downsample;
        Vec2i view;
        float originX;
        Vec2T<float> sourceSize;
    } cases[] = {
        {{0, 0, 100, 20}, {100, 20}, 3, {34, 7}, 0, {33, 7}},
        {{90, 40, 120, 60}, {300, 200}, 2, {60, 30}, 45, {150, 100}},
        {{7, 0, 10, 10}, {17, 10}, 9, {3, 3}, 1, {4, 3}},
        {{0, 0, 5, 5}, {5, 5}, 0, {5, 5}, 0, {5, 5}},
    };
    for (const auto& c : cases) {
        // Built on a null context, which is enough here because setBounds and the getters below
        // only calculate.
        Quick3DDistanceField field(nullptr);
        field.setBounds(c.window, c.source, c.downsample);
        EXPECT_EQ(field.getViewSize(), c.view) << c.downsample;
        EXPECT_FLOAT_EQ(field.window().x, c.originX);
        EXPECT_FLOAT_EQ(field.sourceSize().x, c.sourceSize.x);
        EXPECT_FLOAT_EQ(field.sourceSize().y, c.sourceSize.y);
    }
    // Face channels outside the five choices take the nearest one, so the output program always
    // has its face function.
    const struct {
        int channel;
        const char* line;
    } channels[] = {{-3, "return m;"},
                    {0, "return m;"},
                    {1, "dot(pixel.rgb"},
                    {4, "return pixel.b * m;"},
                    {9, "return pixel.b * m;"}};
    for (const auto& c : channels) {
        // Looks for a piece of the shader text that belongs to the chosen face function: -3 must
        // give the same one as 0, and 9 the same as 4.
        const std::string text =
            Quick3DDistanceField::OutputFragment(Quick3DDistanceField::ClampType(c.channel));
        EXPECT_NE(text.find(c.line), std::string::npos) << c.channel;
    }
}
