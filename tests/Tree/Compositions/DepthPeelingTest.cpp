// 3D batches on llvmpipe: two half-transparent quads that cross, drawn plainly (order matters)
// and depth-peeled (order does not), the clipping planes fitted around a peeled batch, and the
// occlusion query that ends the peeling, and peels over a picture that change only where the
// batch draws.
//
// Scene: a 100 x 100 composition seen by its default camera from (50, 50, -f), f = 50 /
// tan(19.8 deg) = 138.9. Two 100 x 100 solids centred at (50, 50, 0) at 50 % opacity: red A
// turned +30 deg about y, blue B turned -30 deg. A turn of +30 deg brings a layer's right half
// towards the camera (x' = x cos + z sin, z' = -x sin + z cos), so left of the centre B is
// nearer and right of it A is. At row 50 both cover x = 14..86.
//
// Blending (straight alpha): the near colour N (alpha 1/2) over the far colour F (alpha 1/2)
// gives alpha 3/4 and colour (1/3) F + (2/3) N, so left of the centre (85, 0, 170, 191) and
// right of it (170, 0, 85, 191) whatever the order of the layer list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kBlueOverRed = {85, 0, 170, 191};
const Rgba8 kRedOverBlue = {170, 0, 85, 191};
const Rgba8 kBlueAlone = {0, 0, 255, 128};
const Rgba8 kClear = {0, 0, 0, 0};

// A layer that notes the camera's clipping planes and counts its draws.
class RecordingLayer : public RenderAVLayer {
public:
    explicit RecordingLayer(RenderComp* comp) : RenderAVLayer(comp) {}
    bool drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) override {
        RenderCameraLayer* camera = parentComp()->cameraLayer();
        nears.push_back(camera->getNear());
        fars.push_back(camera->getFar());
        return RenderAVLayer::drawSelf(background, time);
    }
    std::vector<float> nears;
    std::vector<float> fars;
};

class DepthPeelingTest : public TreeTest {
protected:
    // The two crossing quads, red first (bottom) or blue first.
    std::vector<Rgba8> drawCrossing(bool redFirst, bool peel) {
        makeTree(100, 100);
        mManager->setOITBlend(peel);
        for (bool red : {redFirst, !redFirst}) {
            RenderAVLayer* layer =
                addSolid(red ? ColorT<float>(1, 0, 0, 1) : ColorT<float>(0, 0, 1, 1), 100, 100);
            layer->addLayerFlags(RenderLayer::kFlag3D);
            layer->setRotation(Vec3T<float>(0.0f, red ? 30.0f : -30.0f, 0.0f));
            layer->setAlpha(0.5f);
        }
        return drawAt(0.0);
    }

    RecordingLayer* addRecordingSolid(ColorT<float> color, float z) {
        auto* layer = new RecordingLayer(mManager.get());
        layer->setLayerDuration(TimeUnit(1.0, mFps));
        layer->setAVSource(solid(color, 20, 20));
        layer->setAnchor(Vec3T<float>(10.0f, 10.0f, 0.0f));
        layer->setPosition(Vec3T<float>(50.0f, 50.0f, z));
        layer->addLayerFlags(RenderLayer::kFlag3D);
        layer->setAlpha(0.5f);
        mManager->addLayer(layer, false, GroupContent);
        return layer;
    }

    // The default camera's distance to the composition plane.
    static float focalLength(int width) { return width * 0.5f / std::tan(19.8f * 0.017453292f); }
};

}  // namespace

TEST_F(DepthPeelingTest, CrossingQuadsBlendTheSameInEitherOrderWhenPeeled) {
    for (bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red first" : "blue first");
        const std::vector<Rgba8> pixels = drawCrossing(redFirst, true);
        ASSERT_EQ(pixels.size(), 100u * 100u);
        EXPECT_TRUE(PixelNear(at(pixels, 30, 50), kBlueOverRed, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 70, 50), kRedOverBlue, 2));
        // Left of x = 13 only the blue quad (turned away from the left edge) covers.
        EXPECT_TRUE(PixelNear(at(pixels, 5, 50), kBlueAlone, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 95, 50), {255, 0, 0, 128}, 1));
    }
}

TEST_F(DepthPeelingTest, PlainBatchesHideTheFartherLayerDrawnAfterANearerOne) {
    // Blue first: on the left blue is nearer and drawn first, so red fails the depth test.
    std::vector<Rgba8> pixels = drawCrossing(false, false);
    EXPECT_TRUE(PixelNear(at(pixels, 30, 50), kBlueAlone, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 70, 50), kRedOverBlue, 2));
    // Red first: the same on the other side.
    pixels = drawCrossing(true, false);
    EXPECT_TRUE(PixelNear(at(pixels, 30, 50), kBlueOverRed, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 70, 50), {255, 0, 0, 128}, 1));
}

TEST_F(DepthPeelingTest, ClippingPlanesFitTheBatchWhilePeelingAndComeBackAfter) {
    makeTree(100, 100);
    mManager->setOITBlend(true);
    const float f = focalLength(100);
    // 2 and 5 units in front of the camera: range 10 (the minimum), near max(2 - 1, 1) = 1,
    // far 1 + 1 + 1.1 x 10 = 13.
    RecordingLayer* near = addRecordingSolid({1, 0, 0, 1}, 2.0f - f);
    RecordingLayer* far = addRecordingSolid({0, 0, 1, 1}, 5.0f - f);
    drawAt(0.0);
    ASSERT_FALSE(near->nears.empty());
    for (RecordingLayer* layer : {near, far}) {
        for (size_t i = 0; i < layer->nears.size(); ++i) {
            EXPECT_NEAR(layer->nears[i], 1.0f, 1e-3f);
            EXPECT_NEAR(layer->fars[i], 13.0f, 1e-3f);
        }
    }
    RenderCameraLayer* camera = mManager->cameraLayer();
    EXPECT_EQ(camera->getNear(), 1.0f);
    EXPECT_EQ(camera->getFar(), 200000.0f);
}

TEST_F(DepthPeelingTest, PeelingEndsAfterThePassInWhichNothingPassed) {
    makeTree(100, 100);
    mManager->setOITBlend(true);
    const float f = focalLength(100);
    // Two parallel quads facing the camera, listed near first: far peel, near peel, empty peel.
    RecordingLayer* near = addRecordingSolid({1, 0, 0, 1}, 40.0f - f);
    RecordingLayer* far = addRecordingSolid({0, 0, 1, 1}, 60.0f - f);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_EQ(near->nears.size(), 3u);
    EXPECT_EQ(far->nears.size(), 3u);
    // The near red quad over the far blue one, in their common centre.
    EXPECT_TRUE(PixelNear(at(pixels, 50, 50), kRedOverBlue, 2));
    EXPECT_TRUE(PixelNear(at(pixels, 2, 2), kClear, 0));
}

TEST_F(DepthPeelingTest, OneLayerBatchesAndTheSwitchOffDrawPlainlyOnce) {
    makeTree(100, 100);
    mManager->setOITBlend(true);
    RecordingLayer* only = addRecordingSolid({1, 0, 0, 1}, 0.0f);
    drawAt(0.0);
    EXPECT_EQ(only->nears.size(), 1u);
    EXPECT_EQ(only->fars.front(), 200000.0f);

    makeTree(100, 100);
    RecordingLayer* a = addRecordingSolid({1, 0, 0, 1}, 0.0f);
    RecordingLayer* b = addRecordingSolid({0, 0, 1, 1}, 10.0f);
    drawAt(0.0);
    EXPECT_EQ(a->nears.size(), 1u);
    EXPECT_EQ(b->nears.size(), 1u);
}

TEST_F(DepthPeelingTest, ATwoDLayerEndsTheBatchAndIsDrawnOverIt) {
    makeTree(100, 100);
    mManager->setOITBlend(true);
    const float f = focalLength(100);
    addRecordingSolid({1, 0, 0, 1}, 40.0f - f);
    addRecordingSolid({0, 0, 1, 1}, 60.0f - f);
    // A 2D green quad on top, opaque, 10 x 10 in the middle.
    addSolid({0, 1, 0, 1}, 10, 10);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 50, 50), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 40, 40), kRedOverBlue, 2));
}

TEST_F(DepthPeelingTest, PeelsOverAPictureChangeOnlyWhereTheBatchDraws) {
    // An opaque green picture below the batch. The near red quad (40 units away) spans about
    // x = 15..85, the far blue one (60 away) x = 27..73: after the first peel the others draw
    // into the picture itself, within the box the quads reach, reading a copy of that box.
    makeTree(100, 100);
    mManager->setOITBlend(true);
    const float f = focalLength(100);
    addSolid({0, 1, 0, 1}, 100, 100);
    RecordingLayer* near = addRecordingSolid({1, 0, 0, 1}, 40.0f - f);
    addRecordingSolid({0, 0, 1, 1}, 60.0f - f);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_EQ(near->nears.size(), 3u);
    // Red over blue over green: blue half over green (0, 127.5, 127.5), red half over that.
    EXPECT_TRUE(PixelNear(at(pixels, 50, 50), {128, 64, 64, 255}, 2));
    // Only the near quad: red half over green.
    EXPECT_TRUE(PixelNear(at(pixels, 20, 50), {128, 128, 0, 255}, 2));
    // Beside the quads the picture below, exactly.
    for (int x : {5, 95}) {
        EXPECT_TRUE(PixelNear(at(pixels, x, 50), {0, 255, 0, 255}, 0));
        EXPECT_TRUE(PixelNear(at(pixels, 50, x), {0, 255, 0, 255}, 0));
    }
}
