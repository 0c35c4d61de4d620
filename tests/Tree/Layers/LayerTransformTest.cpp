// Layer matrices in 2D and 3D, parenting, auto-orientation, orientation blending, cameras and
// point conversions, with values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Used both to compare angles in radians and to turn degrees into radians for the tangents below.
constexpr float kPi = 3.14159265f;

::testing::AssertionResult Near(const Vec3T<float>& actual, const Vec3T<float>& expected,
                                float tolerance) {
    // The tolerance is absolute and per component, and a difference equal to it still passes. A
    // NaN in any component makes its comparison false, so it ends in the failure branch.
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult IsMatrix(const Mat4T<float>& actual, const Mat4T<float>& expected,
                                    float tolerance) {
    // The tolerance applies to each element alone, with no scaling by its size. The first element
    // beyond it ends the loop, so the message names one index even when several differ.
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual.elements[i] - expected.elements[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.elements[i]
                                                 << ", expected " << expected.elements[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Starts from the default matrix, which the tests below use as the identity, so the result moves
// points and does nothing else.
Mat4T<float> translation(float x, float y, float z) {
    Mat4T<float> m;
    m.translate(x, y, z);
    return m;
}

// Adds a new layer on each call, so tests that loop over cases do not inherit flags or keyframes
// from the case before. The tests keep just the returned pointer and never delete it.
RenderLayer* nullLayer(LayerTestTree& tree) { return tree.add(new RenderNullLayer(&tree.root())); }

// Key times are in milliseconds while TimeUnit takes seconds: the keys at 0 and 1000 span one
// second, and TimeUnit(0.5, 30.0) falls halfway along the straight path.
void addPositionKeys(RenderLayer* layer, const Vec3T<float>& from, const Vec3T<float>& to) {
    const auto& stream = layer->transformManager()->positionStream();
    stream->addKeyframe(0, PropertyValue(from, true), kInterpolatorLinear);
    stream->addKeyframe(1000, PropertyValue(to, true), kInterpolatorLinear);
}

}  // namespace

TEST(LayerTransform, DefaultsGiveTheIdentity) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* flat = nullLayer(tree);
    RenderLayer* deep = nullLayer(tree);
    deep->addLayerFlags(RenderLayer::kFlag3D);
    // The 3D flag must not change the result for untouched values. The tolerance of 0 leaves no
    // room for rounding, so a path that brought in a nearly zero sine would fail.
    for (RenderLayer* layer : {flat, deep}) {
        layer->transformManager()->prepareForTime(TimeUnit());
        EXPECT_TRUE(IsMatrix(layer->getAETransform(true), Mat4T<float>(), 0.0f));
        EXPECT_TRUE(IsMatrix(layer->getAETransform2d(true), Mat4T<float>(), 0.0f));
        EXPECT_TRUE(
            IsMatrix(layer->getWorldAETransformNoCollapse(TimeUnit(), true), Mat4T<float>(), 0.0f));
    }
}

TEST(LayerTransform, AnchorPositionAndRotationIn2D) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = nullLayer(tree);
    // The arguments are anchor, position, rotation in degrees and scale. Scale is a factor here,
    // with 1 for full size, unlike the percentages the transform manager takes.
    layer->setTransform(Vec3T<float>(50.0f, 50.0f, 0.0f), Vec3T<float>(100.0f, 100.0f, 0.0f),
                        Vec3T<float>(0.0f, 0.0f, 90.0f), Vec3T<float>(1.0f, 1.0f, 1.0f));
    const Mat4T<float> m = layer->getAETransform(false);
    // The anchor point lands on the position; the layer's x axis runs down the screen.
    EXPECT_TRUE(
        Near(m.mult(Vec3T<float>(50.0f, 50.0f, 0.0f)), Vec3T<float>(100.0f, 100.0f, 0.0f), 1e-4f));
    // Taking off the anchor leaves (1, 0), the quarter turn makes it (0, 1), and adding the
    // position gives (100, 101).
    EXPECT_TRUE(
        Near(m.mult(Vec3T<float>(51.0f, 50.0f, 0.0f)), Vec3T<float>(100.0f, 101.0f, 0.0f), 1e-4f));
    // Scale 200 % along x doubles the layer's x steps.
    layer->setScale(Vec3T<float>(2.0f, 1.0f, 1.0f));
    // Scale acts before the turn: (1, 0) grows to (2, 0), turns to (0, 2) and lands on (100, 102).
    // Scaling x after the turn would leave the point at (100, 101).
    EXPECT_TRUE(Near(layer->getAETransform(false).mult(Vec3T<float>(51.0f, 50.0f, 0.0f)),
                     Vec3T<float>(100.0f, 102.0f, 0.0f), 1e-4f));
}

TEST(LayerTransform, ForcedTwoDIgnoresDepth) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = nullLayer(tree);
    layer->addLayerFlags(RenderLayer::kFlag3D);
    auto tm = layer->transformManager();
    // The values from here to the orientation put something in each part that reaches out of the
    // plane: anchor, position and scale in z, and turns about x and y. The turn about z stays 0,
    // so the flat matrix must come down to the move by (10, 20).
    tm->setAnchor(Vec3T<float>(0.0f, 0.0f, 7.0f));
    tm->setPosition(Vec3T<float>(10.0f, 20.0f, 30.0f));
    // The manager's setter takes percent, so 100 leaves x and y at full size.
    // RenderLayer::setScale takes factors, and mixing the two up is a scale error of 100 times.
    tm->setScale(Vec3T<float>(100.0f, 100.0f, 300.0f));
    tm->setRotation(Vec3T<float>(45.0f, 30.0f, 0.0f));
    tm->orientationStream()->setDefaultValue(PropertyValue(Vec3T<float>(10.0f, 0.0f, 0.0f), true));
    // Values set through the manager are prepared for a time before the matrices are read; keep
    // this call after the last setter.
    tm->prepareForTime(TimeUnit());
    EXPECT_TRUE(IsMatrix(layer->getAETransform2d(false), translation(10.0f, 20.0f, 0.0f), 1e-5f));
    // The full matrix keeps them.
    EXPECT_FALSE(IsMatrix(layer->getAETransform(false), translation(10.0f, 20.0f, 0.0f), 1e-3f));
}

TEST(LayerTransform, OrientationBlendsAsARotation) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = nullLayer(tree);
    const auto& stream = layer->transformManager()->orientationStream();
    stream->addKeyframe(0, PropertyValue(Vec3T<float>(0.0f, 0.0f, 0.0f), true),
                        kInterpolatorLinear);
    stream->addKeyframe(1000, PropertyValue(Vec3T<float>(0.0f, 0.0f, 90.0f), true),
                        kInterpolatorLinear);
    // Half of the quarter turn is 45 degrees. The blended value gets a tolerance, while at the two
    // key times below the stored angles must come back exactly.
    EXPECT_TRUE(Near(stream->progress(500)->vec3(), Vec3T<float>(0.0f, 0.0f, 45.0f), 1e-3f));
    EXPECT_EQ(stream->progress(0)->vec3(), Vec3T<float>(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(stream->progress(1000)->vec3(), Vec3T<float>(0.0f, 0.0f, 90.0f));
    // A copied layer blends the same way.
    RenderLayer* copy = tree.add(new RenderNullLayer(static_cast<const RenderNullLayer&>(*layer)));
    // The cast in the copy above is needed because nullLayer returns the base type and the copy
    // constructor takes a RenderNullLayer; it is valid because nullLayer creates exactly that
    // type.
    EXPECT_TRUE(Near(copy->transformManager()->orientationStream()->progress(500)->vec3(),
                     Vec3T<float>(0.0f, 0.0f, 45.0f), 1e-3f));
}

TEST(LayerTransform, AutoOrientFollowsTheMotionPath) {
    struct Case {
        Vec3T<float> to;
        double time;
        float angle;
    };
    // The angle is measured from the x axis towards y, which points down the screen: moving down
    // gives a quarter turn and moving left a half turn. Times 0 and 2 lie on or beyond the ends of
    // the one-second path, where a direction can be taken from one side alone.
    const Case cases[] = {
        {{100.0f, 0.0f, 0.0f}, 0.5, 0.0f},       {{0.0f, 100.0f, 0.0f}, 0.5, kPi / 2.0f},
        {{0.0f, 100.0f, 0.0f}, 0.0, kPi / 2.0f},  // at the first key: looks ahead
        {{0.0f, 100.0f, 0.0f}, 2.0, kPi / 2.0f},  // past the last key: looks back
        {{-100.0f, 0.0f, 0.0f}, 0.5, kPi},
    };
    LayerTestTree tree(1920, 1080);
    for (const Case& c : cases) {
        RenderLayer* layer = nullLayer(tree);
        layer->addLayerFlags(RenderLayer::kFlagAutoOrient);
        addPositionKeys(layer, Vec3T<float>(), c.to);
        // No case expects -1, so a call that returned true without writing the angle would fail
        // the comparison.
        float angle = -1.0f;
        QuaternionT<float> q;
        ASSERT_TRUE(layer->transformManager()->getAutoOrientationData(
            &angle, &q, TimeUnit(c.time, 30.0), nullptr));
        EXPECT_NEAR(angle, c.angle, 1e-5f);
        // The 3D orientation turns z along the motion.
        Vec3T<float> z(0.0f, 0.0f, 1.0f);
        // Each path is 100 long, so dividing its end point by 100 gives the unit direction that
        // the turned z axis is compared with.
        z.applyQuaternion(q);
        EXPECT_TRUE(Near(z, c.to / 100.0f, 1e-5f));
    }

    // A 2D layer moving down the screen turns its x axis down the screen.
    RenderLayer* layer = nullLayer(tree);
    layer->addLayerFlags(RenderLayer::kFlagAutoOrient);
    addPositionKeys(layer, Vec3T<float>(), Vec3T<float>(0.0f, 100.0f, 0.0f));
    // The composition time has to be set before the next line, because currentLocalTime is worked
    // out from it.
    tree->setCurrentCompTime(TimeUnit(0.5, 30.0));
    layer->transformManager()->prepareForTime(layer->currentLocalTime());
    const Mat4T<float> m = layer->getAETransform(false);
    // Subtracting the mapped origin takes the layer's position along the path out of the result
    // and leaves the direction of its x axis.
    EXPECT_TRUE(Near(m.mult(Vec3T<float>(1.0f, 0.0f, 0.0f)) - m.mult(Vec3T<float>()),
                     Vec3T<float>(0.0f, 1.0f, 0.0f), 1e-4f));

    // Without keyframes, or without the flag, there is no orientation.
    RenderLayer* still = nullLayer(tree);
    // This layer has the flag but no keys, and the unflagged one below has keys but no flag, so
    // each refusal is tied to one missing condition.
    still->addLayerFlags(RenderLayer::kFlagAutoOrient);
    float angle = 0.0f;
    EXPECT_FALSE(
        still->transformManager()->getAutoOrientationData(&angle, nullptr, TimeUnit(), nullptr));
    RenderLayer* unflagged = nullLayer(tree);
    addPositionKeys(unflagged, Vec3T<float>(), Vec3T<float>(0.0f, 100.0f, 0.0f));
    EXPECT_FALSE(unflagged->transformManager()->getAutoOrientationData(&angle, nullptr, TimeUnit(),
                                                                       nullptr));
}

TEST(LayerTransform, ParentChainsComposeOwnMatricesOutward) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* grandparent = nullLayer(tree);
    RenderLayer* parent = nullLayer(tree);
    RenderLayer* child = nullLayer(tree);
    grandparent->setPosition(Vec3T<float>(100.0f, 0.0f, 0.0f));
    parent->setPosition(Vec3T<float>(0.0f, 50.0f, 0.0f));
    parent->setRotation(Vec3T<float>(0.0f, 0.0f, 90.0f));
    child->setPosition(Vec3T<float>(10.0f, 0.0f, 0.0f));
    // Links are made by layer ID, not by pointer. With the order of the matrices reversed, the
    // child's origin would go to (100, 0), turn and move to (0, 150), and end at (10, 150) instead
    // of (100, 60).
    parent->setLinkedLayerID(grandparent->layerID());
    child->setLinkedLayerID(parent->layerID());
    // (0, 0) of the child is (10, 0) in the parent, turned to (0, 10), moved to (0, 60), then
    // to (100, 60) by the grandparent.
    EXPECT_TRUE(Near(child->getCurrentWorldAETransform(false).mult(Vec3T<float>()),
                     Vec3T<float>(100.0f, 60.0f, 0.0f), 1e-4f));
    // The same point must come out by each route: the current matrix, the matrix for a given time,
    // and the point conversion that follows.
    EXPECT_TRUE(Near(child->getWorldAETransformNoCollapse(TimeUnit(), false).mult(Vec3T<float>()),
                     Vec3T<float>(100.0f, 60.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(Near(child->localPointToCompPoint(Vec3T<float>(), kCoordinateTopLeft, TimeUnit()),
                     Vec3T<float>(100.0f, 60.0f, 0.0f), 1e-4f));
    // Takes the result back through the whole chain: off the grandparent to (0, 60), off the
    // parent's position to (0, 10), turned back to (10, 0), and off the child's position to the
    // origin.
    EXPECT_TRUE(Near(child->compPointToLocalPoint(Vec3T<float>(100.0f, 60.0f, 0.0f),
                                                  kCoordinateTopLeft, TimeUnit()),
                     Vec3T<float>(), 1e-4f));
    // Centred: origin in the middle, y up, z towards the viewer.
    EXPECT_TRUE(Near(child->localPointToCompPoint(Vec3T<float>(), kCoordinateCentred, TimeUnit()),
                     Vec3T<float>(100.0f - 960.0f, 540.0f - 60.0f, 0.0f), 1e-3f));
}

TEST(LayerTransform, TwoDChildOfThreeDParentTakesTheParentsTwoDMatrix) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* parent = nullLayer(tree);
    parent->addLayerFlags(RenderLayer::kFlag3D);
    parent->setPosition(Vec3T<float>(5.0f, 0.0f, 0.0f));
    parent->setRotation(Vec3T<float>(0.0f, 90.0f, 0.0f));  // turns x into -z in 3D
    RenderLayer* child = nullLayer(tree);
    // The child is flat at first, so the parent adds its move by 5 but not its turn about y: (1,
    // 0, 0) becomes (6, 0, 0).
    child->setLinkedLayerID(parent->layerID());
    EXPECT_TRUE(Near(child->getCurrentWorldAETransform(false).mult(Vec3T<float>(1.0f, 0.0f, 0.0f)),
                     Vec3T<float>(6.0f, 0.0f, 0.0f), 1e-4f));
    // The child's own flag decides which parent matrix is used. With it set, the parent's turn
    // takes (1, 0, 0) to (0, 0, -1), and the move gives (5, 0, -1).
    child->addLayerFlags(RenderLayer::kFlag3D);
    EXPECT_TRUE(Near(child->getCurrentWorldAETransform(false).mult(Vec3T<float>(1.0f, 0.0f, 0.0f)),
                     Vec3T<float>(5.0f, 0.0f, -1.0f), 1e-4f));
}

TEST(LayerTransform, SplitPositionDrawsFromTheAxisStreams) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = nullLayer(tree);
    auto tm = layer->transformManager();
    tm->setSeparatePosition(true);
    tm->xPositionStream()->setDefaultValue(PropertyValue(7.0, PropertyValue::kNumber));
    // With the axes separated, this still writes the joined position stream, as the next check
    // shows, but that stream no longer decides where the layer is.
    layer->setPosition(Vec3T<float>(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(tm->positionStream()->defaultValue()->vec3(), Vec3T<float>(5.0f, 5.0f, 5.0f));
    tm->prepareForTime(TimeUnit());
    // x comes from its own stream. The y and z streams were never given a value and read 0, so
    // none of the joined (5, 5, 5) may show through.
    EXPECT_EQ(layer->position(), Vec3T<float>(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(tm->positionAtTime(TimeUnit()), Vec3T<float>(7.0f, 0.0f, 0.0f));
}

TEST(LayerTransform, OldRuleIgnoresOrientation) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = nullLayer(tree);
    layer->addLayerFlags(RenderLayer::kFlag3D);
    auto tm = layer->transformManager();
    // Orientation is the one value changed from its default, so a matrix equal to the identity
    // means that it was left out.
    tm->orientationStream()->setDefaultValue(PropertyValue(Vec3T<float>(0.0f, 0.0f, 90.0f), true));
    tm->prepareForTime(TimeUnit());
    EXPECT_FALSE(IsMatrix(layer->getAETransform(false), Mat4T<float>(), 1e-3f));
    // The switch takes effect on the next matrix read, with no second prepareForTime.
    tm->setUseOldTransform(true);
    EXPECT_TRUE(IsMatrix(layer->getAETransform(false), Mat4T<float>(), 1e-6f));
}

TEST(LayerTransform, LightAimsFromItsPositionAtItsAnchor) {
    LayerTestTree tree(1920, 1080);
    auto* light = tree.add(new RenderLightLayer(&tree.root(), 1));
    light->setAnchor(Vec3T<float>(100.0f, 0.0f, 0.0f));
    light->setPosition(Vec3T<float>(0.0f, 0.0f, 0.0f));
    // The elements are stored column by column, so 8 to 10 hold the direction of the z axis. From
    // (0, 0, 0) towards (100, 0, 0) that is (1, 0, 0) at unit length.
    const Mat4T<float> m = light->getAETransform(false);
    // The z axis points from the position at the anchor; the anchor is not subtracted.
    EXPECT_TRUE(Near(Vec3T<float>(m.elements[8], m.elements[9], m.elements[10]),
                     Vec3T<float>(1.0f, 0.0f, 0.0f), 1e-5f));
    // The layer's origin stays on the position. Had the anchor been subtracted, as for other
    // layers, it would lie 100 units away.
    EXPECT_TRUE(Near(m.mult(Vec3T<float>()), Vec3T<float>(), 1e-5f));
}

TEST(LayerTransform, CentredWorldMatrixOfTheComposition) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* corner = nullLayer(tree);
    // An untransformed layer's top-left corner sits at (-w/2, h/2) of the centred frame.
    EXPECT_TRUE(IsMatrix(corner->getWorldTransform3d(TimeUnit()),
                         translation(-960.0f, 540.0f, 0.0f), 1e-4f));
    RenderLayer* centred = nullLayer(tree);
    // Half of 1920 by 1080 is (960, 540), the origin of the centred frame. The identity here also
    // means that the change to y up has not left a mirrored axis behind.
    centred->setPosition(Vec3T<float>(960.0f, 540.0f, 0.0f));
    EXPECT_TRUE(IsMatrix(centred->getWorldTransform3d(TimeUnit()), Mat4T<float>(), 1e-4f));
    // The conversion helpers are each other's inverse.
    Mat4T<float> m = translation(3.0f, 4.0f, 5.0f);
    m.rotateZ(0.5f);
    const Mat4T<float> there = TransformManager::ConvertCoordinateFrom2DTo3D(m, 1920.0f, 1080.0f);
    // The round trip runs on the identity, while the turned and shifted matrix serves for the
    // check that the conversion really changes its input.
    const Mat4T<float> back = TransformManager::ConvertCoordinateFrom3DTo2D(
        TransformManager::ConvertCoordinateFrom2DTo3D(Mat4T<float>(), 1920.0f, 1080.0f), 1920.0f,
        1080.0f);
    EXPECT_TRUE(IsMatrix(back, Mat4T<float>(), 1e-4f));
    EXPECT_FALSE(IsMatrix(there, m, 1e-3f));
}

TEST(LayerTransform, FreshCameraProjectionOnFullHD) {
    LayerTestTree tree(1920, 1080);
    auto* camera = tree.add(new RenderCameraLayer(&tree.root()));
    EXPECT_FLOAT_EQ(camera->getFov(), 45.0f);
    EXPECT_FLOAT_EQ(camera->getNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getFar(), 200000.0f);
    EXPECT_FLOAT_EQ(camera->getAspect(), 1.7777778f);
    // The matrix is stored column by column. The field of view is vertical, so element 5 is 1 /
    // tan(22.5 degrees) and element 0 is that divided by the aspect. Elements 10 and 14 follow
    // from near 1 and far 200000 as -(far + near) / (far - near) and -2 * far * near / (far -
    // near).
    const float* p = camera->getProjectionMatrix().elements;
    EXPECT_NEAR(p[0], 1.0 / (1.7777778 * std::tan(22.5 * kPi / 180.0)), 1e-4);  // 1.3579
    EXPECT_NEAR(p[5], 1.0 / std::tan(22.5 * kPi / 180.0), 1e-4);                // 2.4142
    EXPECT_NEAR(p[10], -200001.0 / 199999.0, 1e-6);                             // -1.00001
    EXPECT_NEAR(p[14], -400000.0 / 199999.0, 1e-5);                             // -2.00001
    // The -1 here and the 0 in element 15 make w equal to -z, so the divide is by the distance in
    // front of the camera. The zeros in 8 and 9 keep the view centred.
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_EQ(p[15], 0.0f);
    EXPECT_EQ(p[8], 0.0f);
    EXPECT_EQ(p[9], 0.0f);

    // A zoom of 0 on a fresh camera changes nothing.
    camera->prepareForFrame(TimeUnit());
    // Taken as a focal length, 0 would open the view to 180 degrees, so it must not reach the
    // projection.
    EXPECT_FLOAT_EQ(camera->getFov(), 45.0f);
}

TEST(LayerTransform, CameraFocalLengthAndFieldOfView) {
    LayerTestTree tree(1920, 1080);
    auto* camera = tree.add(new RenderCameraLayer(&tree.root()));
    // Setting a focal length derives the field of view from half the height: 540 / tan(20 degrees)
    // is about 1483.6, which gives 2 * 20 = 40 degrees.
    const float focal = static_cast<float>(540.0 / std::tan(20.0 * kPi / 180.0));
    camera->setFocalLength(focal, true);
    EXPECT_NEAR(camera->getFov(), 40.0f, 1e-3f);

    // Within 1e-6 of the current focal length nothing is recomputed.
    const float m0 = camera->getProjectionMatrix().elements[0];
    // Passing false leaves the projection matrix as it was. The new aspect belongs in element 0,
    // so that element shows whether the next call recomputed the matrix.
    camera->setAspect(2.0f, false);
    camera->setFocalLength(focal, true);
    EXPECT_EQ(camera->getProjectionMatrix().elements[0], m0);
    camera->setFocalLength(focal + 1.0f, true);
    EXPECT_NE(camera->getProjectionMatrix().elements[0], m0);

    // The zoom stream drives the focal length per frame.
    camera->zoomStream()->setDefaultValue(
        PropertyValue(static_cast<double>(focal), PropertyValue::kNumber));
    // The focal length was last set one unit higher, so finding the old value again shows that it
    // came from the zoom stream.
    camera->prepareForFrame(TimeUnit());
    EXPECT_FLOAT_EQ(camera->getFocalLength(), focal);

    // setFov takes the focal length from the film width.
    camera->setFov(90.0f, true);
    // Half the width over tan(45 degrees) is 960; half the height would give 540. setFocalLength
    // goes by the height instead, so the two setters do not undo each other: a focal length of 960
    // set there means about 58.7 degrees.
    EXPECT_NEAR(camera->getFocalLength(), 960.0f, 1e-2f);
}

TEST(LayerTransform, DefaultCameraShowsTheZeroPlaneOneToOne) {
    LayerTestTree tree(1920, 1080);
    RenderCameraLayer* camera = tree->cameraLayer();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera, tree->getDefaultCamera());
    // At this distance, half the width fills an angle of 19.8 degrees. The focal length is also
    // the camera's distance from the z = 0 plane, which is why that plane appears at full size.
    const float focal = 960.0f / std::tan(19.8f * kPi / 180.0f);  // about 2666.5
    EXPECT_NEAR(camera->getFocalLength(), 2666.5f, 0.1f);
    EXPECT_NEAR(camera->getFocalLength(), focal, 1e-2f);
    EXPECT_TRUE(Near(camera->position(), Vec3T<float>(960.0f, 540.0f, -focal), 1e-2f));
    // In the centred, y-up frame the camera sits on the z axis in front of the composition.
    EXPECT_TRUE(
        IsMatrix(camera->getWorldTransform3d(TimeUnit()), translation(0.0f, 0.0f, focal), 1e-2f));

    // A 3D layer on the z = 0 plane projects to its own composition pixels.
    RenderLayer* layer = nullLayer(tree);
    // Without this flag the point conversions would take the orthographic path, as in the next
    // test, and the camera would play no part.
    layer->addLayerFlags(RenderLayer::kFlag3D);
    for (const Vec3T<float>& point :
         {Vec3T<float>(960.0f, 540.0f, 0.0f), Vec3T<float>(1060.0f, 640.0f, 0.0f),
          Vec3T<float>(0.0f, 1080.0f, 0.0f)}) {
        // This overload goes through the projection. Its z is a depth, not a layer coordinate, and
        // the way back needs it, so the projected point is passed on whole.
        const Vec3T<float> projected = layer->localPointToCompPoint(point, TimeUnit());
        EXPECT_NEAR(projected.x, point.x, 0.05f);
        EXPECT_NEAR(projected.y, point.y, 0.05f);
        // Back again; single-precision depth this close to 1 costs a few hundredths of a pixel.
        EXPECT_TRUE(Near(layer->compPointToLocalPoint(projected, TimeUnit()), point, 0.25f));
    }
    // A point behind the plane looks closer to the centre.
    const Vec3T<float> far =
        layer->localPointToCompPoint(Vec3T<float>(1060.0f, 540.0f, focal), TimeUnit());
    // A point at z = focal is twice as far from the camera as the plane, so its offset of 100 from
    // the centre shrinks to 50: 960 + 50 = 1010.
    EXPECT_NEAR(far.x, 1010.0f, 0.05f);
}

TEST(LayerTransform, TwoDPointsGoThroughTheOrthographicProjection) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = nullLayer(tree);
    layer->setPosition(Vec3T<float>(100.0f, 50.0f, 0.0f));
    const Vec3T<float> comp = layer->localPointToCompPoint(Vec3T<float>(), TimeUnit());
    EXPECT_NEAR(comp.x, 100.0f, 1e-3f);
    EXPECT_NEAR(comp.y, 50.0f, 1e-3f);
    // Depth is not 0 for a flat layer: -(100 - 1) / (100 + 1) is about -0.98. Code that compares
    // these depths has to allow for the offset.
    EXPECT_NEAR(comp.z, -99.0f / 101.0f, 1e-6f);  // depth offset of near -1, far 100
    EXPECT_TRUE(Near(layer->compPointToLocalPoint(comp, TimeUnit()), Vec3T<float>(), 1e-3f));
}

TEST(LayerTransform, ShownCompositionScaleIsTheLargestStretchWhateverTheTurn) {
    // The scale a shown composition is drawn at is the larger stretch of the layer's placement,
    // rounded up to sixteenths: a turn changes no stretch, so an exact step stays that step at
    // every angle instead of rounding up to the next one.
    struct Case {
        float scaleX, scaleY, expected;
    };
    // 0.3 is 4.8 sixteenths and goes up to 5, or 0.3125; 0.7 is 11.2 and goes up to 12, or 0.75;
    // 0.01 goes up to a single sixteenth. 0.8 goes to 1 and not to 13 sixteenths, so the steps are
    // not equally fine over the whole range. The two uneven pairs check that either axis can be
    // the larger.
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f},  {0.25f, 0.25f, 0.25f}, {0.3f, 0.3f, 0.3125f}, {0.5f, 0.25f, 0.5f},
        {0.25f, 0.5f, 0.5f}, {0.7f, 0.7f, 0.75f},   {0.8f, 0.8f, 1.0f},    {0.01f, 0.01f, 0.0625f},
    };
    LayerTestTree tree(1920, 1080);
    auto* layer = tree.add(new RenderAVLayer(&tree.root()));
    layer->setTransform(Vec3T<float>(0.0f, 0.0f, 0.0f), Vec3T<float>(960.0f, 540.0f, 0.0f),
                        Vec3T<float>(0.0f, 0.0f, 0.0f), Vec3T<float>(1.0f, 1.0f, 1.0f));
    for (const Case& c : cases) {
        layer->setScale(Vec3T<float>(c.scaleX, c.scaleY, 1.0f));
        // Every tenth of a degree of a half turn.
        int wrong = 0;
        // A half turn is enough, since turning by another 180 degrees flips the sign of both axes
        // and leaves their lengths alone.
        for (int tenths = 0; tenths < 1800; ++tenths) {
            // Computed from the integer count, so rounding does not build up over the 1800 steps.
            const float degrees = static_cast<float>(tenths) * 0.1f;
            layer->setRotation(Vec3T<float>(0.0f, 0.0f, degrees));
            // The expected steps are exact in binary, so they are compared without a tolerance.
            // The counter moves on a mismatch alone, and just the first one for a scale prints its
            // angle; the total is checked after the loop.
            if (layer->shownCompScale() != c.expected && wrong++ == 0) {
                ADD_FAILURE() << "scale " << c.scaleX << " x " << c.scaleY << " turned " << degrees
                              << " drawn at " << layer->shownCompScale() << ", not " << c.expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "scale " << c.scaleX << " x " << c.scaleY;
    }
}
