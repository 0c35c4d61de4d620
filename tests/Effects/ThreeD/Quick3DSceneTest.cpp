// The ray-marched scene ("ZE_Quick3D") drawn on OpenGL ES 3 in a 64 x 64 composition seen by its
// default camera: a pinhole at the focal length f = 32 / tan(19.8 degrees) in front of the
// composition's centre, so that a point of the plane z = 0 lands 1:1 on the picture and a sphere
// of radius r centred there has the silhouette radius f r / sqrt(f^2 - r^2).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Effects/ThreeD/Quick3DDistanceField.h"
#include "Render/Effects/ThreeD/Quick3DEffect.h"
#include "Render/Effects/ThreeD/Quick3DParameters.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/Driver.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "support/EffectTestSupport.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

namespace P = Quick3DParameter;

constexpr int kSide = 64;
const float kFocal = 32.0f / std::tan(19.8f * 3.14159265f / 180.0f);

void setNumber(RenderEffect& effect, int number, double value) {
    auto stream = effect.streamGroup()->getKeyframeStreamByMatchName(P::Key(number));
    ASSERT_NE(stream, nullptr) << number;
    stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

void setText(RenderEffect& effect, int number, const std::string& value) {
    auto stream = effect.streamGroup()->getKeyframeStreamByMatchName(P::Key(number));
    ASSERT_NE(stream, nullptr) << number;
    stream->setDefaultValue(PropertyValue(value));
}

// Model 1 of a type (0-based) at unit scale, shaded white by material 1.
void model1(RenderEffect& effect, int type) {
    setNumber(effect, P::kModelType, type + 1);
    setNumber(effect, P::kMaterial, 1);
    for (int axis = 0; axis < 3; ++axis) setNumber(effect, P::kScaleX + axis, 100);
    setNumber(effect, P::kMaterialType, 2);
    setNumber(effect, P::kRenderPrecision, 100);
    auto colour = effect.streamGroup()->getKeyframeStreamByMatchName(P::Key(P::kBaseColor));
    colour->setDefaultValue(PropertyValue(ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)));
}

// The texture's texels as floats, bottom row first (as stored).
std::vector<float> ReadFloats(const GLTexture& texture) {
    OpenGLSuite* gl = Driver::GL();
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    std::vector<float> values(static_cast<size_t>(texture.width) * texture.height * 4);
    gl->glReadPixels(0, 0, texture.width, texture.height, GL_RGBA, GL_FLOAT, values.data());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl->glDeleteFramebuffers(1, &framebuffer);
    return values;
}

bool lit(const Rgba8& p) { return p[3] > 200; }
bool clear(const Rgba8& p) { return p[3] < 10; }

class Quick3DSceneTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<LayerTestTree>(kSide, kSide);
        own = tree->add(new RenderAVLayer(&tree->root()));
        own->setLayerId("own");
        own->setLayerDuration(TimeUnit(5.0, 25.0));
        tree->beginFrame();
    }
    void TearDown() override {
        tree.reset();
        GLTest::TearDown();
    }
    DrawnPicture run(RenderEffect& effect) {
        return RunEffect(*tree, effect, MakePatch(kSide, kSide, {90, 90, 90, 255}), kSide, kSide);
    }

    std::unique_ptr<LayerTestTree> tree;
    RenderAVLayer* own = nullptr;
};

}  // namespace

TEST_F(Quick3DSceneTest, NoModelsDrawNothing) {
    Quick3DEffect effect(own);
    setNumber(effect, P::kModelType, 1);
    setNumber(effect, P::kModelType + P::kModelStride, 1);
    const DrawnPicture out = run(effect);
    ASSERT_TRUE(out.drawn);
    for (int y : {0, 20, 32, 63}) {
        for (int x : {0, 32, 50}) EXPECT_TRUE(clear(out.at(x, y))) << x << "," << y;
    }
}

TEST_F(Quick3DSceneTest, SphereSilhouetteFollowsTheProjection) {
    Quick3DEffect effect(own);
    model1(effect, Quick3DGeometryData::kSphere);
    const float r = 16.0f;
    setNumber(effect, P::kRadius, r);
    const DrawnPicture out = run(effect);
    ASSERT_TRUE(out.drawn);
    const float silhouette = kFocal * r / std::sqrt(kFocal * kFocal - r * r);  // 16.3 px
    EXPECT_TRUE(lit(out.at(32, 32)));
    for (int corner : {0, 63}) {
        EXPECT_TRUE(clear(out.at(corner, corner)));
        EXPECT_TRUE(clear(out.at(corner, 63 - corner)));
    }
    // Along the row and the column through the centre (pixel k has its centre k + 0.5 - 32 from
    // it): lit inside the silhouette, clear beyond it plus one pixel and the march's hit
    // tolerance (a ray within 1 unit of the surface counts as a hit).
    for (int k = 0; k < kSide; ++k) {
        const float d = std::fabs(static_cast<float>(k) + 0.5f - 32.0f);
        if (d < silhouette) {
            EXPECT_TRUE(lit(out.at(k, 32))) << k;
            EXPECT_TRUE(lit(out.at(32, k))) << k;
        } else if (d > silhouette + 1.5f) {
            EXPECT_TRUE(clear(out.at(k, 32))) << k;
            EXPECT_TRUE(clear(out.at(32, k))) << k;
        }
    }
}

TEST_F(Quick3DSceneTest, PlaneFacingTheCameraFillsTheFrame) {
    Quick3DEffect effect(own);
    model1(effect, Quick3DGeometryData::kPlane);
    setNumber(effect, P::kWidth, 200);
    setNumber(effect, P::kHeight, 200);
    setNumber(effect, P::kRotateX, 90);
    const DrawnPicture out = run(effect);
    ASSERT_TRUE(out.drawn);
    for (int y : {0, 16, 32, 63}) {
        for (int x : {0, 16, 32, 63}) EXPECT_TRUE(lit(out.at(x, y))) << x << "," << y;
    }
}

TEST_F(Quick3DSceneTest, LayerModelSilhouetteIsTheSourceAlpha) {
    // The source: opaque in the top-left block x 8..27, y 8..23, transparent elsewhere; its
    // front face lies in the plane z = 0, so the block shows where it is in the layer.
    RenderAVLayer* source = tree->add(new RenderAVLayer(&tree->root()));
    source->setLayerId("src");
    source->setLayerDuration(TimeUnit(5.0, 25.0));
    auto block = [](int x, int y) {
        const bool in = x >= 8 && x < 28 && y >= 8 && y < 24;
        return in ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 0, 0};
    };
    Quick3DEffect effect(own);
    model1(effect, Quick3DGeometryData::kLayer);
    setNumber(effect, P::kModelLayer, 1);
    setNumber(effect, P::kExtrudeDepth, 4);
    setNumber(effect, P::kFaceGamma, 1);
    setText(effect, P::kMLLayer, "src");
    // Either orientation of the stored picture gives the same model. Each picture is a source
    // of its own key, so that the registry, which refuses a taken key, owns and frees both.
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown ? "upside down" : "upright");
        source->setAVSource(new AVSource(upsideDown ? "src-flipped" : "src", &tree->root(),
                                         MakePicture(kSide, kSide, block, upsideDown),
                                         ColorFormatRGBA, kSide, kSide));
        const DrawnPicture out = run(effect);
        ASSERT_TRUE(out.drawn);
        // The block's pixels are lit and every pixel two or more away from it clear (the
        // outline runs through the centres of the block's edge pixels and a ray within 1 unit
        // of the surface counts as a hit, so the silhouette may reach one pixel further).
        auto expectAlong = [&](int fixed, bool row, int first, int last) {
            for (int k = 0; k < kSide; ++k) {
                const Rgba8& p = row ? out.at(k, fixed) : out.at(fixed, k);
                if (k >= first && k <= last) {
                    EXPECT_TRUE(lit(p)) << (row ? "row " : "column ") << fixed << " at " << k;
                } else if (k < first - 1 || k > last + 1) {
                    EXPECT_TRUE(clear(p)) << (row ? "row " : "column ") << fixed << " at " << k;
                }
            }
        };
        expectAlong(15, true, 8, 27);
        expectAlong(17, false, 8, 23);
        for (int y : {2, 30, 50}) expectAlong(y, true, kSide, -1);
    }
}

TEST_F(Quick3DSceneTest, AMapLayerColoursTheModel) {
    // Material 1 takes its base colour from map layer 1, which shows a green layer: the sphere
    // turns from white to green.
    RenderAVLayer* paint = tree->add(new RenderAVLayer(&tree->root()));
    paint->setLayerId("paint");
    paint->setLayerDuration(TimeUnit(5.0, 25.0));
    paint->setAVSource(new AVSource("paint", &tree->root(), MakePatch(8, 8, {0, 255, 0, 255}),
                                    ColorFormatRGBA, 8, 8));
    Quick3DEffect effect(own);
    model1(effect, Quick3DGeometryData::kSphere);
    setNumber(effect, P::kRadius, 16);
    const DrawnPicture white = run(effect);
    ASSERT_TRUE(white.drawn);
    EXPECT_GT(white.at(32, 32)[0], 200);
    setNumber(effect, P::kBaseColorType, 2);
    setText(effect, P::kMapLayer, "paint");
    setNumber(effect, P::kMapScaleX, 100);
    setNumber(effect, P::kMapScaleY, 100);
    const DrawnPicture green = run(effect);
    ASSERT_TRUE(green.drawn);
    const Rgba8& centre = green.at(32, 32);
    EXPECT_LT(centre[0], 30);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[2], 30);
    EXPECT_TRUE(clear(green.at(2, 2)));
}

TEST_F(Quick3DSceneTest, AModelBehindTheEyeIsStillMarched) {
    // The march starts at the bound box's entry distance even when it is negative, so a sphere
    // behind the eye on the line of sight shows (kept as it is: a model around the eye draws).
    Quick3DEffect effect(own);
    model1(effect, Quick3DGeometryData::kSphere);
    setNumber(effect, P::kRadius, 10);
    effect.prepareForFrame(TimeUnit());
    const Mat4T<float>& camera = effect.cameraTransform();
    const Vec3T<float> eye(camera.at(0, 3), camera.at(1, 3), camera.at(2, 3));
    ASSERT_GT(std::fabs(eye.z), kFocal * 0.5f);
    for (int axis = 0; axis < 3; ++axis) {
        setNumber(effect, P::kTranslateX + axis,
                  2.0 * (axis == 0   ? eye.x
                         : axis == 1 ? eye.y
                                     : eye.z));
    }
    const DrawnPicture out = run(effect);
    ASSERT_TRUE(out.drawn);
    EXPECT_TRUE(lit(out.at(32, 32)));
    EXPECT_TRUE(clear(out.at(2, 2)));
}

TEST_F(Quick3DSceneTest, ACloneDrawsAsItsSourceFromItsFirstFrame) {
    Quick3DEffect effect(own);
    model1(effect, Quick3DGeometryData::kBox);
    for (int n : {P::kWidth, P::kHeight, P::kDepth}) setNumber(effect, n, 10);
    setNumber(effect, P::kRotateX + 1, 30);
    const DrawnPicture first = run(effect);
    Quick3DEffect copy(effect);
    copy.setParent(own);
    const DrawnPicture cloned = run(copy);
    ASSERT_TRUE(first.drawn);
    ASSERT_TRUE(cloned.drawn);
    EXPECT_TRUE(lit(first.at(32, 32)));
    for (int y = 0; y < kSide; y += 3) {
        for (int x = 0; x < kSide; x += 3) {
            EXPECT_TRUE(PixelNear(first.at(x, y), cloned.at(x, y), 1)) << x << "," << y;
        }
    }
}

TEST_F(Quick3DSceneTest, LayerPicturesAreFetchedOncePerDraw) {
    RenderAdjustmentLayer* adjustment = tree->add(new RenderAdjustmentLayer(&tree->root()));
    adjustment->setLayerId("adj");
    adjustment->setLayerDuration(TimeUnit(5.0, 25.0));
    RenderAVLayer* source = tree->add(new RenderAVLayer(&tree->root()));
    source->setLayerId("src");
    source->setLayerDuration(TimeUnit(5.0, 25.0));
    source->setAVSource(new AVSource("src", &tree->root(), MakePatch(8, 8, {0, 255, 0, 255}),
                                     ColorFormatRGBA, 8, 8));
    Quick3DEffect onAdjustment(adjustment);
    std::map<std::string, std::shared_ptr<GLTexture>> cache;
    const auto input = MakePatch(8, 8, {1, 2, 3, 255});
    // The own adjustment layer gives the effect's input; another layer its source picture, which
    // the cache then answers without fetching it again.
    EXPECT_EQ(onAdjustment.getTextureRefWithLayerID(cache, "adj", input, TimeUnit()), input);
    const auto picture = onAdjustment.getTextureRefWithLayerID(cache, "src", input, TimeUnit());
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, input);
    EXPECT_EQ(onAdjustment.getTextureRefWithLayerID(cache, "src", nullptr, TimeUnit()), picture);
    EXPECT_EQ(onAdjustment.getTextureRefWithLayerID(cache, "none", input, TimeUnit()), nullptr);
    EXPECT_EQ(cache.size(), 3u);
}

TEST(Quick3DTemplate, ChangesTheFrame) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Quick3D",
                                           R"([{"m":"ZE_Quick3D-0005","g":0,"t":5,"v":4},)"
                                           R"({"m":"ZE_Quick3D-0004","g":0,"t":5,"v":1},)"
                                           R"({"m":"ZE_Quick3D-0012","g":0,"t":5,"v":20},)"
                                           R"({"m":"ZE_Quick3D-0061","g":0,"t":5,"v":100},)"
                                           R"({"m":"ZE_Quick3D-0062","g":0,"t":5,"v":100},)"
                                           R"({"m":"ZE_Quick3D-0063","g":0,"t":5,"v":100},)"
                                           R"({"m":"ZE_Quick3D-0154","g":0,"t":5,"v":2}])"));
}

// The height map of a 16 x 16 picture with an opaque square x, y 4..11 (colour (1, 0, 0.5)):
// red = the distance from the pixel's centre to the nearest centre of the square's edge pixels
// over the range (16), negative inside; green = the face value of the channel (an edge step for
// a mix width of 0: 0 on the outline). Channels outside 0..4 take the nearest one.
TEST_F(Quick3DSceneTest, HeightMapDistancesAndFaceChannels) {
    auto square = [](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 12; };
    for (bool upsideDown : {false, true}) {
        auto input = MakePicture(
            16, 16,
            [&](int x, int y) {
                return square(x, y) ? Rgba8{255, 0, 128, 255} : Rgba8{0, 0, 0, 0};
            },
            upsideDown);
        const struct {
            int channel;
            float insideFace;   // away from the outline, inside the square
            float outsideFace;  // outside the square
        } cases[] = {
            {-3, 1.0f, 1.0f}, {0, 1.0f, 1.0f}, {2, 1.0f, 0.0f}, {4, 0.5f, 0.0f}, {9, 0.5f, 0.0f}};
        Quick3DDistanceField field(own);
        field.setBounds(RectT<float>(0, 0, 16, 16), Vec2T<float>(16, 16), 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.channel) + (upsideDown ? " upside down" : ""));
            ASSERT_TRUE(field.draw(input, 16.0f, 0.0f, false, c.channel, 0.0f));
            const std::vector<float> values = ReadFloats(*field.readTexture());
            ASSERT_EQ(values.size(), 16u * 16u * 4u);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    double best = 1e9;
                    for (int sy = 4; sy < 12; ++sy) {
                        for (int sx = 4; sx < 12; ++sx) {
                            if (sx != 4 && sx != 11 && sy != 4 && sy != 11) continue;
                            best = std::min(best, std::hypot(sx - x, sy - y));
                        }
                    }
                    const bool in = square(x, y);
                    const size_t texel = (static_cast<size_t>(15 - y) * 16 + x) * 4;
                    EXPECT_NEAR(values[texel], (in ? -best : best) / 16.0, 1.0 / 16.0)
                        << x << "," << y;
                    const float face = best == 0.0 ? 0.0f : in ? c.insideFace : c.outsideFace;
                    EXPECT_NEAR(values[texel + 1], face, 0.01f) << x << "," << y;
                }
            }
        }
    }
}
