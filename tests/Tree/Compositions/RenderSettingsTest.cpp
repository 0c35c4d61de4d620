/*
 * Checks how render settings hold a resolution ratio and apply it to sizes, transforms, layer
 * matrices and shape outlines, along with the option defaults and the video metadata kept by path.
 * Most tests set a ratio on a fresh settings object and compare converted values with ones worked
 * out by hand. Two helpers build and compare the 4 x 4 matrices; the rest needs no shared state,
 * so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Render/Geometry/Shape.h"
#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/TransformManager.h"

using namespace Tolvane::Core;

namespace {

// Writes only the translation, elements 12 to 14. The remaining elements stay as the default
// constructor leaves them, and the expected values count on that being the identity.
Mat4T<float> translation(float x, float y, float z) {
    Mat4T<float> m;
    m.elements[12] = x;
    m.elements[13] = y;
    m.elements[14] = z;
    return m;
}

void expectMatrixNear(const Mat4T<float>& actual, const Mat4T<float>& expected) {
    // The tolerance is absolute, and the streamed index tells which of the 16 elements differs.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.elements[i], expected.elements[i], 1e-4) << i;
}

}  // namespace

TEST(RenderSettings, Defaults) {
    RenderSettings settings;
    EXPECT_TRUE(settings.audioEnabled());
    EXPECT_FALSE(settings.sourceCacheEnabled());
    EXPECT_EQ(settings.sourceCacheSize(), 314572800);
    EXPECT_FALSE(settings.loopAsset());
    EXPECT_FALSE(settings.mipmapEnabled());
    EXPECT_EQ(settings.resolutionRatio(), 1.0f);
}

TEST(RenderSettings, RatioIsTakenOnlyInRange) {
    RenderSettings settings;
    // Starts from 0.5 rather than the default 1, so a refused value that reset the ratio would
    // show up as well as one that was stored. NaN needs its own case because every ordered
    // comparison with it is false.
    settings.setResolutionRatio(0.5f);
    for (float refused : {0.0f, -1.0f, 2.5f, std::numeric_limits<float>::quiet_NaN()}) {
        settings.setResolutionRatio(refused);
        EXPECT_EQ(settings.resolutionRatio(), 0.5f) << refused;
    }
    // The upper bound itself is accepted, while 2.5 above was refused.
    settings.setResolutionRatio(2.0f);
    EXPECT_EQ(settings.resolutionRatio(), 2.0f);
    settings.setResolutionRatio(0.01f);
    EXPECT_EQ(settings.resolutionRatio(), 0.01f);
    // The enum overload takes a percentage: 50 becomes 0.5.
    settings.setResolutionRatio(static_cast<Tolvane::Public::ResolutionRatio>(50));
    EXPECT_EQ(settings.resolutionRatio(), 0.5f);
}

TEST(RenderSettings, SizesConvertWithSnappingForInts) {
    RenderSettings settings;
    // At ratio 1 the int must come back exactly. Single precision cannot hold 2147483647 and
    // rounds it to 2147483648, which no longer fits an int.
    EXPECT_EQ(settings.convertByResolutionRatio(2147483647), 2147483647);
    settings.setResolutionRatio(0.5f);
    EXPECT_EQ(settings.convertByResolutionRatio(333), 166);
    EXPECT_EQ(settings.convertByResolutionRatio(-333), -167);  // floor, not truncation
    settings.setResolutionRatio(0.75f);
    // 101 x 0.75 = 75.75 gives 75, so snapping applies only very close to a whole number and is
    // not ordinary rounding.
    EXPECT_EQ(settings.convertByResolutionRatio(101), 75);
    settings.setResolutionRatio(0.65f);
    // 0.65 x 180 = 116.99999 in single precision: snapped as an int, truncated as a Vec2i.
    EXPECT_EQ(settings.convertByResolutionRatio(180), 117);
    EXPECT_EQ(settings.convertByResolutionRatio(Vec2i(180, 180)), Vec2i(116, 116));
    EXPECT_FLOAT_EQ(settings.convertByResolutionRatio(10.0f), 6.5f);
    const Vec2T<float> v = settings.convertByResolutionRatio(Vec2T<float>(10, 20));
    EXPECT_FLOAT_EQ(v.x, 6.5f);
    EXPECT_FLOAT_EQ(v.y, 13.0f);
}

TEST(RenderSettings, TransformsScaleTheirTranslation) {
    RenderSettings settings;
    const AffineT<float> affine(2, 0.5f, 10, -0.5f, 3, 20);
    EXPECT_EQ(settings.convertByResolutionRatio(affine), affine);
    settings.setResolutionRatio(0.5f);
    // Only the third and sixth values, the translation, are halved; the scale and skew terms have
    // no length in pixels and stay.
    EXPECT_EQ(settings.convertByResolutionRatio(affine), AffineT<float>(2, 0.5f, 5, -0.5f, 3, 10));

    expectMatrixNear(settings.convertByResolutionRatio(translation(10, 20, 30), 100, 80, true),
                     translation(5, 10, 15));
    // Through the layer convention: a scale by 2 about the centre of a 100 x 80 layer, moved by
    // (10, 0), keeps its scale and has its move halved.
    Mat4T<float> scaled = translation(10, 0, 0);
    scaled.elements[0] = 2;
    scaled.elements[5] = 2;
    Mat4T<float> expected = translation(5, 0, 0);
    expected.elements[0] = 2;
    expected.elements[5] = 2;
    // Across the width, the matrix in layer pixels is x' = 2x - 40. Halving the move gives 2x -
    // 20, which in a layer 50 wide is a scale about its centre 25 moved by 5.
    expectMatrixNear(settings.convertByResolutionRatio(scaled, 100, 80, false), expected);
}

TEST(RenderSettings, LayerConventionConversions) {
    // A move of (10, 20) in centred coordinates (y up) is (10, -20) in layer pixels (y down).
    expectMatrixNear(TransformManager::ConvertCoordinateFrom3DTo2D(translation(10, 20, 5), 100, 80),
                     translation(10, -20, -5));
    // The way back undoes both sign flips, y and z. The layer size cancels out for a pure move.
    expectMatrixNear(
        TransformManager::ConvertCoordinateFrom2DTo3D(translation(10, -20, -5), 100, 80),
        translation(10, 20, 5));
    // A scale by 2 about the layer's top left corner is, centred, a scale about (-50, 40).
    Mat4T<float> cornerScale;
    cornerScale.elements[0] = 2;
    cornerScale.elements[5] = 2;
    Mat4T<float> centred = cornerScale;
    centred.elements[12] = 50;   // x' = 2x + 50 keeps x = -50
    centred.elements[13] = -40;  // y' = 2y - 40 keeps y = 40
    // With x = X + 50 and y = 40 - Y, doubling x and y gives X' = 2X + 50 and Y' = 2Y - 40.
    expectMatrixNear(TransformManager::ConvertCoordinateFrom2DTo3D(cornerScale, 100, 80), centred);
}

TEST(RenderSettings, MetadataCacheByPath) {
    RenderSettings settings;
    EXPECT_EQ(settings.findMetadataByName("/a.mp4"), nullptr);
    VideoSourceMetadata metadata;
    metadata.width = 640;
    settings.addVideoSourceMetadata("/a.mp4", metadata);
    VideoSourceMetadata* stored = settings.findMetadataByName("/a.mp4");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->width, 640);
    metadata.width = 320;
    // A second entry is added while the first pointer is held, so storage that moved its elements
    // on insertion would fail the next check.
    settings.addVideoSourceMetadata("/b.gif", metadata);
    EXPECT_EQ(settings.findMetadataByName("/a.mp4"), stored);  // pointers stay valid
    settings.removeVideoSourceMetadata("/a.mp4");
    EXPECT_EQ(settings.findMetadataByName("/a.mp4"), nullptr);
    settings.clearVideoSourceMetadata();
    EXPECT_EQ(settings.findMetadataByName("/b.gif"), nullptr);
}

TEST(RenderSettings, ConfigOwnsOneSettingsObject) {
    Config config(64, 64, 30.0, 1, "test", TemplateTypeBlank);  // a blank canvas
    RenderOptions* settings = config.getSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(config.getSettings(), settings);
    settings->setLoopAsset(true);
    settings->setResolutionRatio(0.5f);
    // The tree's settings are built from a copy: later changes to the options do not reach them.
    RenderSettings copy(*settings);
    settings->setLoopAsset(false);
    EXPECT_TRUE(copy.loopAsset());
    EXPECT_EQ(copy.resolutionRatio(), 0.5f);
    EXPECT_EQ(copy.convertByResolutionRatio(333), 166);
}

TEST(RenderSettings, ShapeOutlinesFollowTheRatio) {
    RenderSettings settings;
    std::unique_ptr<Shape> shape = Shape::createRect(10, 20, 30, 40);
    // At ratio 1 the outline is left alone, so the halving below still starts from 10, 20, 30, 40.
    EXPECT_EQ(settings.convertByResolutionRatio(shape.get()), shape.get());
    RectT<float> box = shape->getBbox();
    EXPECT_FLOAT_EQ(box.x, 10.0f);
    EXPECT_FLOAT_EQ(box.width, 30.0f);
    settings.setResolutionRatio(0.5f);
    // The shape is scaled in place and the same pointer returned; the caller keeps ownership. The
    // box is a copy and has to be fetched again.
    EXPECT_EQ(settings.convertByResolutionRatio(shape.get()), shape.get());
    box = shape->getBbox();
    EXPECT_FLOAT_EQ(box.x, 5.0f);
    EXPECT_FLOAT_EQ(box.y, 10.0f);
    EXPECT_FLOAT_EQ(box.width, 15.0f);
    EXPECT_FLOAT_EQ(box.height, 20.0f);
    // The cast selects the shape overload, and null passes through as null.
    EXPECT_EQ(settings.convertByResolutionRatio(static_cast<Shape*>(nullptr)), nullptr);
}
