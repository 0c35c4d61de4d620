// Plain 2D layers drawn straight into the composition's accumulated picture: only the layer's
// screen box is copied aside, and the pixels equal those of the ordinary path (a fresh texture
// over a full copy of the picture). A precomposition is composited only where its layers drew.
#include <gtest/gtest.h>

#include <functional>

#include "CompositionFixture.h"
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "support/CodecScratch.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class InPlaceCompositingTest : public CompositionTest {};

// A picture whose every pixel differs from its neighbours, so that a sample one pixel off shows.
std::vector<Rgba8> gradient(int width, int height, uint8_t alpha) {
    std::vector<Rgba8> rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows.push_back({static_cast<uint8_t>(x * 255 / (width - 1)),
                            static_cast<uint8_t>(y * 255 / (height - 1)),
                            static_cast<uint8_t>((x * 7 + y * 13) % 256), alpha});
    return rows;
}

PLPathData triangle() {
    PLPathData path;
    path.moveTo({1, 1});
    path.lineTo({15, 3});
    path.lineTo({5, 11});
    path.closePath();
    return path;
}

}  // namespace

TEST_F(InPlaceCompositingTest, HalfRedOverTranslucentWhiteCopiesOnlyTheLayerBox) {
    makeTree(32, 32, 30.0, 30);
    mManager->addSolid({1, 1, 1, 0.5f}, "white", 32, 32);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 8, 6);
    red->setPosition(Vec3T<float>(12, 10, 0));  // pixels x 8..15, y 7..12 (from the top)
    red->setAlpha(0.5f);
    const std::vector<Rgba8> out = drawAt(0.0);
    // alpha 0.5 + 0.5 x 0.5 = 0.75; colour (white x 0.25 + red x 0.5) / 0.75 = (1, 1/3, 1/3).
    EXPECT_TRUE(PixelNear(at(out, 8, 7), {255, 85, 85, 191}, 1));
    EXPECT_TRUE(PixelNear(at(out, 15, 12), {255, 85, 85, 191}, 1));
    for (const auto& p : {std::make_pair(7, 7), std::make_pair(16, 12), std::make_pair(8, 6),
                          std::make_pair(15, 13), std::make_pair(0, 0), std::make_pair(31, 31)})
        EXPECT_TRUE(PixelNear(at(out, p.first, p.second), {255, 255, 255, 128}, 1))
            << p.first << "," << p.second;

    const CompositeRenderPass& pass = *red->compositeRenderPass();
    EXPECT_TRUE(pass.lastDrewInPlace());
    EXPECT_FALSE(pass.lastBlendedByGL());
    // The 8 x 6 quad grown by a pixel on every side: 10 x 8, not the 32 x 32 picture.
    EXPECT_EQ(pass.lastCopiedBackgroundPixels(), 10 * 8);

    mManager->setCompositeInPlace(false);
    const std::vector<Rgba8> ordinary = drawAt(0.0);
    EXPECT_FALSE(pass.lastDrewInPlace());
    EXPECT_EQ(pass.lastCopiedBackgroundPixels(), 32 * 32);
    EXPECT_EQ(ordinary, out);
}

TEST_F(InPlaceCompositingTest, HalfRedOverOpaqueWhiteIsBlendedByGLWithoutACopy) {
    makeTree(32, 32, 30.0, 30);
    mManager->addSolid({1, 1, 1, 1}, "white", 32, 32);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 8, 6);
    red->setPosition(Vec3T<float>(12, 10, 0));
    red->setAlpha(0.5f);
    const std::vector<Rgba8> out = drawAt(0.0);
    // alpha 0.5 + 1 x 0.5 = 1; colour 0.5 white + 0.5 red = (1, 0.5, 0.5).
    EXPECT_TRUE(PixelNear(at(out, 8, 7), {255, 128, 128, 255}, 1));
    EXPECT_TRUE(PixelNear(at(out, 15, 12), {255, 128, 128, 255}, 1));
    EXPECT_TRUE(PixelNear(at(out, 7, 7), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 15, 13), {255, 255, 255, 255}, 0));
    const CompositeRenderPass& pass = *red->compositeRenderPass();
    EXPECT_TRUE(pass.lastBlendedByGL());
    EXPECT_EQ(pass.lastCopiedBackgroundPixels(), 0);

    // A white solid one pixel short of the picture leaves a transparent column: not opaque.
    makeTree(32, 32, 30.0, 30);
    RenderAVLayer* narrow = mManager->addSolid({1, 1, 1, 1}, "white", 31, 32);
    narrow->setPosition(Vec3T<float>(15.5f, 16, 0));
    RenderAVLayer* red2 = mManager->addSolid({1, 0, 0, 1}, "red", 8, 6);
    red2->setPosition(Vec3T<float>(12, 10, 0));
    red2->setAlpha(0.5f);
    drawAt(0.0);
    EXPECT_TRUE(red2->compositeRenderPass()->lastDrewInPlace());
    EXPECT_FALSE(red2->compositeRenderPass()->lastBlendedByGL());
}

TEST_F(InPlaceCompositingTest, SamePixelsAsTheOrdinaryPath) {
    CodecScratch scratch;
    const std::string opaquePng =
        WritePng(scratch.path("opaque.png"), 16, 12, gradient(16, 12, 255));
    const std::string halfPng = WritePng(scratch.path("half.png"), 16, 12, gradient(16, 12, 128));
    struct Case {
        const char* name;
        // Blended by GL over an opaque picture (Normal, not covering the whole output).
        bool blendedByGL;
        // Adds the layers over the picture below and returns the last one.
        std::function<RenderAVLayer*(RenderManager&, AVSource*, AVSource*)> build;
    } cases[] = {
        {"rotated, scaled, half transparent, anti-aliased edges", true,
         [](RenderManager& m, AVSource* opaque, AVSource*) {
             RenderAVLayer* layer = m.addAVLayer(opaque);
             layer->setPosition(Vec3T<float>(20.3f, 14.6f, 0));
             layer->setRotation(Vec3T<float>(0, 0, 27.0f));
             layer->setScale(Vec3T<float>(1.3f, 0.9f, 1));
             layer->setAlpha(0.6f);
             return layer;
         }},
        {"multiply over a translucent picture", false,
         [](RenderManager& m, AVSource* opaque, AVSource* half) {
             RenderAVLayer* below = m.addAVLayer(half);
             below->setPosition(Vec3T<float>(12, 10, 0));
             RenderAVLayer* layer = m.addAVLayer(opaque);
             layer->setPosition(Vec3T<float>(17, 13, 0));
             layer->setBlendMode(kBlendMultiply);
             return layer;
         }},
        {"partly outside the picture", true,
         [](RenderManager& m, AVSource*, AVSource* half) {
             RenderAVLayer* layer = m.addAVLayer(half);
             layer->setPosition(Vec3T<float>(-3, 30, 0));
             layer->setRotation(Vec3T<float>(0, 0, -15.0f));
             return layer;
         }},
        {"wholly outside the picture", true,
         [](RenderManager& m, AVSource* opaque, AVSource*) {
             RenderAVLayer* layer = m.addAVLayer(opaque);
             layer->setPosition(Vec3T<float>(200, 10, 0));
             return layer;
         }},
        {"masked", true,
         [](RenderManager& m, AVSource* opaque, AVSource*) {
             RenderAVLayer* layer = m.addAVLayer(opaque);
             layer->setPosition(Vec3T<float>(14, 12, 0));
             auto mask = std::make_shared<MaskPath>();
             mask->pathStream()->setDefaultValue(PropertyValue(triangle()));
             layer->maskGroup()->addMask(mask);
             return layer;
         }},
        {"masked from its coverage", true,
         [](RenderManager& m, AVSource* opaque, AVSource*) {
             RenderAVLayer* layer = m.addAVLayer(opaque);
             layer->setPosition(Vec3T<float>(14, 12, 0));
             auto mask = std::make_shared<MaskPath>();
             mask->pathStream()->setDefaultValue(PropertyValue(triangle()));
             layer->maskGroup()->addMask(mask);
             layer->maskGroup()->meshConstructor().setCoverageRouteForced(true);
             return layer;
         }},
        {"covering the whole picture", false,
         [](RenderManager& m, AVSource* opaque, AVSource*) {
             RenderAVLayer* layer = m.addAVLayer(opaque);
             layer->setPosition(Vec3T<float>(16, 12, 0));
             layer->setScale(Vec3T<float>(2.5f, 2.5f, 1));
             layer->setAlpha(0.7f);
             return layer;
         }},
    };
    // Over a translucent picture that leaves a rim uncovered (copied aside, exact), and over an
    // opaque one covering everything (Normal layers blended by GL, within a step).
    for (const bool opaqueBelow : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(opaqueBelow ? "opaque below" : "translucent below");
            std::vector<Rgba8> pictures[2];
            for (bool inPlace : {true, false}) {
                makeTree(32, 24, 30.0, 30);
                mManager->setCompositeInPlace(inPlace);
                if (opaqueBelow)
                    mManager->addSolid({0.2f, 0.4f, 0.6f, 1.0f}, "below", 32, 24);
                else
                    mManager->addSolid({0.2f, 0.4f, 0.6f, 0.8f}, "below", 30, 22);
                AVSource* opaque = mManager->source(
                    mManager->createAVFileSource(opaquePng, "opaque", 0.0, "", true));
                AVSource* half =
                    mManager->source(mManager->createAVFileSource(halfPng, "half", 0.0, "", true));
                ASSERT_NE(opaque, nullptr);
                ASSERT_NE(half, nullptr);
                RenderAVLayer* layer = c.build(*mManager, opaque, half);
                ASSERT_NE(layer, nullptr);
                pictures[inPlace ? 0 : 1] = drawAt(0.0);
                // A quad over every pixel reads the picture from a fresh one instead of drawing
                // into it: nothing is copied aside.
                const bool covering = layer->compositeRenderPass()->lastCoveredWholeOutput();
                EXPECT_EQ(layer->compositeRenderPass()->lastDrewInPlace(), inPlace && !covering);
                if (covering) {
                    EXPECT_EQ(layer->compositeRenderPass()->lastCopiedBackgroundPixels(), 0);
                }
                EXPECT_EQ(layer->compositeRenderPass()->lastBlendedByGL(),
                          inPlace && opaqueBelow && c.blendedByGL);
                mManager.reset();
            }
            ASSERT_EQ(pictures[0].size(), pictures[1].size());
            for (size_t i = 0; i < pictures[0].size(); ++i)
                ASSERT_TRUE(PixelNear(pictures[0][i], pictures[1][i], opaqueBelow ? 1 : 0))
                    << "pixel " << i;
        }
}

// A half-opaque red 28 x 28 solid at (2, 2) whose mask (composition x 4.25..20.25, y 4..28)
// takes the coverage route, painted
// over an opaque white picture by GL's blend: inside, half red over white, (1, 0.5, 0.5); pixel
// 20, its centre a quarter pixel outside the edge, a quarter of that, alpha 0.125 over white,
// (1, 0.875, 0.875); pixel 4, a quarter inside, alpha 0.375, (1, 0.625, 0.625); beyond, white.
TEST_F(InPlaceCompositingTest, AMaskOnTheCoverageRouteIsPaintedOverAnOpaquePicture) {
    makeTree(32, 32, 30.0, 30);
    mManager->addSolid({1, 1, 1, 1}, "white", 32, 32);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 28, 28);
    red->setPosition(Vec3T<float>(16, 16, 0));
    red->setAlpha(0.5f);
    // In the layer's pixels, 2 short of the composition's.
    PLPathData box;
    box.moveTo({2.25, 2});
    box.lineTo({18.25, 2});
    box.lineTo({18.25, 26});
    box.lineTo({2.25, 26});
    box.closePath();
    auto mask = std::make_shared<MaskPath>();
    mask->pathStream()->setDefaultValue(PropertyValue(box));
    red->maskGroup()->addMask(mask);
    red->maskGroup()->meshConstructor().setCoverageRouteForced(true);
    const std::vector<Rgba8> out = drawAt(0.0);
    EXPECT_TRUE(red->compositeRenderPass()->lastBlendedByGL());
    EXPECT_TRUE(PixelNear(at(out, 10, 16), {255, 128, 128, 255}, 1));
    EXPECT_TRUE(PixelNear(at(out, 20, 16), {255, 223, 223, 255}, 2));
    EXPECT_TRUE(PixelNear(at(out, 4, 16), {255, 159, 159, 255}, 2));
    EXPECT_TRUE(PixelNear(at(out, 21, 16), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 3, 16), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 10, 2), {255, 255, 255, 255}, 0));
}

// An image whose every pixel is opaque, drawn plainly over the whole picture, leaves the picture
// opaque, so a Normal layer above it blends by GL; an image with a single translucent pixel, one
// at less than full opacity, or one whose turned edge (and its anti-aliased rim) comes within a
// pixel or two of a corner of the picture does not.
TEST_F(InPlaceCompositingTest, AnOpaqueImageCoveringThePictureLetsTheLayerAboveBlendByGL) {
    CodecScratch scratch;
    std::vector<Rgba8> onePixelTranslucent = gradient(32, 24, 255);
    onePixelTranslucent[5 * 32 + 7][3] = 254;
    const std::string opaquePng =
        WritePng(scratch.path("opaque.png"), 32, 24, gradient(32, 24, 255));
    const std::string almostPng = WritePng(scratch.path("almost.png"), 32, 24, onePixelTranslucent);
    struct Case {
        const char* name;
        bool almost;
        float degrees, scale, alpha;
        bool blendedByGL;
    } cases[] = {
        {"opaque, exactly covering", false, 0.0f, 1.0f, 1.0f, true},
        {"one translucent pixel", true, 0.0f, 1.0f, 1.0f, false},
        {"at 99% opacity", false, 0.0f, 1.0f, 0.99f, false},
        // Turned by 10 degrees at 1.5 times: the corners of the picture lie over 3 pixels inside
        // the image's edges.
        {"turned, covering with room to spare", false, 10.0f, 1.5f, 1.0f, true},
        // At 1.25 times the top-left corner of the picture lies under a pixel from the edge.
        {"turned, its rim over a corner", false, 10.0f, 1.25f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTree(32, 24, 30.0, 30);
        AVSource* image = mManager->source(
            mManager->createAVFileSource(c.almost ? almostPng : opaquePng, "image", 0.0, "", true));
        ASSERT_NE(image, nullptr);
        RenderAVLayer* below = mManager->addAVLayer(image);
        below->setPosition(Vec3T<float>(16, 12, 0));
        below->setRotation(Vec3T<float>(0, 0, c.degrees));
        below->setScale(Vec3T<float>(c.scale, c.scale, 1));
        below->setAlpha(c.alpha);
        RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 8, 6);
        red->setPosition(Vec3T<float>(12, 10, 0));
        red->setAlpha(0.5f);
        const std::vector<Rgba8> out = drawAt(0.0);
        EXPECT_TRUE(red->compositeRenderPass()->lastDrewInPlace());
        EXPECT_EQ(red->compositeRenderPass()->lastBlendedByGL(), c.blendedByGL);
        // Either way the red half covers what lies below it.
        EXPECT_GE(at(out, 12, 10)[0], 127);
        mManager.reset();
    }
}

TEST_F(InPlaceCompositingTest, FirstLayerAndMattedLayerDrawIntoFreshTextures) {
    makeTree(16, 16, 30.0, 30);
    RenderAVLayer* below = mManager->addSolid({0, 0, 1, 1}, "below", 16, 16);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 16, 16);
    red->setMatteType(CompositeRenderPass::kMatteAlpha);
    // The matte, the layer above, covers the left half; a track matte is not drawn itself.
    RenderAVLayer* matte = mManager->addSolid({1, 1, 1, 1}, "matte", 8, 16);
    matte->setPosition(Vec3T<float>(4, 8, 0));
    matte->setEnabled(false);
    const std::vector<Rgba8> out = drawAt(0.0);
    // Nothing below the first layer; the matte needs its own path.
    EXPECT_FALSE(below->compositeRenderPass()->lastDrewInPlace());
    EXPECT_FALSE(red->compositeRenderPass()->lastDrewInPlace());
    EXPECT_TRUE(PixelNear(at(out, 2, 8), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 12, 8), {0, 0, 255, 255}, 0));
}

TEST_F(InPlaceCompositingTest, OpaquePictureNeedsNoBackgroundColourPass) {
    std::vector<Rgba8> pictures[2];
    for (bool inPlace : {true, false}) {
        makeTree(16, 16, 30.0, 30, {0, 0, 1, 1});
        mManager->setCompositeInPlace(inPlace);
        mManager->addSolid({1, 0, 0, 1}, "red", 16, 16);
        RenderAVLayer* green = mManager->addSolid({0, 1, 0, 1}, "green", 8, 8);
        green->setPosition(Vec3T<float>(4, 4, 0));  // the top left quarter
        green->setAlpha(0.25f);
        pictures[inPlace ? 0 : 1] = drawAt(0.0);
        // Red with a quarter of green over it; the blue background colour shows nowhere.
        EXPECT_TRUE(PixelNear(at(pictures[inPlace ? 0 : 1], 2, 2), {191, 64, 0, 255}, 1));
        EXPECT_TRUE(PixelNear(at(pictures[inPlace ? 0 : 1], 12, 12), {255, 0, 0, 255}, 0));
        mManager.reset();
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    for (size_t i = 0; i < pictures[0].size(); ++i)
        ASSERT_TRUE(PixelNear(pictures[0][i], pictures[1][i], 1)) << "pixel " << i;

    // A translucent picture still gets the background colour under it.
    makeTree(16, 16, 30.0, 30, {0, 0, 1, 1});
    mManager->addSolid({1, 0, 0, 0.5f}, "red", 16, 16);
    const std::vector<Rgba8> out = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(out, 8, 8), {128, 0, 128, 255}, 1));
}

TEST_F(InPlaceCompositingTest, OpaqueSolidOverNothingIsAClear) {
    struct Case {
        const char* name;
        ColorT<float> colour;
        float opacity;
        int width;
        bool cleared;
        Rgba8 centre;
    } cases[] = {
        {"opaque, whole picture", {0.2f, 0.4f, 0.6f, 1}, 1.0f, 16, true, {51, 102, 153, 255}},
        {"half opacity", {0.2f, 0.4f, 0.6f, 1}, 0.5f, 16, false, {51, 102, 153, 128}},
        {"translucent colour", {0.2f, 0.4f, 0.6f, 0.5f}, 1.0f, 16, false, {51, 102, 153, 128}},
        {"narrower than the picture", {0.2f, 0.4f, 0.6f, 1}, 1.0f, 15, false, {51, 102, 153, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTree(16, 16, 30.0, 30);
        RenderAVLayer* solid = mManager->addSolid(c.colour, "solid", c.width, 16);
        solid->setPosition(Vec3T<float>(c.width / 2.0f, 8, 0));
        solid->setAlpha(c.opacity);
        const std::vector<Rgba8> out = drawAt(0.0);
        EXPECT_EQ(solid->compositeRenderPass()->lastClearedToSolid(), c.cleared);
        EXPECT_TRUE(PixelNear(at(out, 8, 8), c.centre, 1));
        EXPECT_TRUE(PixelNear(at(out, 0, 0), c.centre, 1));
        EXPECT_TRUE(PixelNear(at(out, 15, 15), c.width == 16 ? c.centre : Rgba8{0, 0, 0, 0}, 1));
        mManager.reset();
    }
}

// A precomposition is transparent beyond where its layers drew: shown texel on pixel (also when
// drawn at the half size it is shown at) it is composited only there, that box copied aside
// instead of the whole picture, with the pixels of a composite of the whole; turned, it is
// composited as before.
TEST_F(InPlaceCompositingTest, PrecompositionCompositesOnlyWhereItsLayersDrew) {
    struct Case {
        const char* name;
        int shiftX, shiftY;
        float scale, turn;
        // The red quad's box grown by a pixel in the precomposition's picture, rows counted from
        // the bottom.
        PixelBox drawn;
    } cases[] = {{"in place", 0, 0, 1.0f, 0.0f, {6, 21, 8, 6}},
                 {"moved by whole pixels", 5, 3, 1.0f, 0.0f, {6, 21, 8, 6}},
                 {"drawn and shown at half size", 0, 0, 0.5f, 0.0f, {2, 10, 6, 4}},
                 {"turned", 0, 0, 1.0f, 10.0f, {6, 21, 8, 6}}};
    const Rgba8 mixed = {255, 128, 128, 255};
    const Rgba8 white = {255, 255, 255, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTree(32, 32, 30.0, 30);
        mManager->addSolid({1, 1, 1, 1}, "white", 32, 32);
        RenderComp* pre = mManager->comp(mManager->createPreComp(32, 32, 30, 30.0, "pre"));
        ASSERT_NE(pre, nullptr);
        RenderAVLayer* red = pre->addSolid({1, 0, 0, 1}, "red", 6, 4);
        red->setPosition(Vec3T<float>(10, 8, 0));  // pixels x 7..12, y 6..9 (from the top)
        red->setAlpha(0.5f);
        RenderAVLayer* shown =
            mManager->addAVLayer(mManager->source(mManager->createCompSource(pre, "pre", "")));
        ASSERT_NE(shown, nullptr);
        shown->setPosition(Vec3T<float>(16.0f + c.shiftX, 16.0f + c.shiftY, 0));
        shown->setScale(Vec3T<float>(c.scale, c.scale, 1));
        shown->setRotation(Vec3T<float>(0, 0, c.turn));
        const std::vector<Rgba8> out = drawAt(0.0);

        PixelBox drawn;
        ASSERT_TRUE(pre->drawnBox(*pre->getOutputTexture(), drawn));
        EXPECT_EQ(drawn, c.drawn);
        const int64_t copied = shown->compositeRenderPass()->lastCopiedBackgroundPixels();
        if (c.turn != 0.0f) {
            // Turned, the half red covers about its 24 pixels, laid as before: blended by GL over
            // the opaque white, which a box of the picture's own would not be.
            int reddish = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) reddish += at(out, x, y)[1] < 200 ? 1 : 0;
            EXPECT_NEAR(reddish, 24, 8);
            EXPECT_TRUE(PixelNear(at(out, 0, 31), white, 0));
            EXPECT_TRUE(PixelNear(at(out, 25, 25), white, 0));
            EXPECT_TRUE(shown->compositeRenderPass()->lastBlendedByGL());
            continue;
        }
        // Half red over white: every pixel as worked out. At half size red x 7..13, y 6..10 of
        // the picture land on x 11.5..14.5, y 11..13.
        const float s = c.scale;
        const float left = 16 + (7 - 16) * s + c.shiftX, right = 16 + (13 - 16) * s + c.shiftX;
        const float top = 16 + (6 - 16) * s + c.shiftY, bottom = 16 + (10 - 16) * s + c.shiftY;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= left && x + 1 <= right && y >= top && y + 1 <= bottom;
                const bool outside = x + 1 <= left || x >= right || y + 1 <= top || y >= bottom;
                if (inside || outside) {
                    ASSERT_TRUE(PixelNear(at(out, x, y), inside ? mixed : white, inside ? 1 : 0))
                        << x << "," << y;
                }
            }
        // The box the red lands on grown by a pixel, not the 32 x 32 picture.
        EXPECT_GT(copied, 0);
        EXPECT_LE(copied, 10 * 8);
    }
}

TEST_F(InPlaceCompositingTest, PrecompositionCompositesOnlyWhereEachOfItsLayersDrew) {
    // Three half-opaque quads in a 32 x 32 precomposition shown in place over white: red and
    // green overlapping at the top left, blue at the bottom right. The composite keeps to each
    // layer's box (a pixel of two boxes is laid twice, the same both times), not their union.
    makeTree(32, 32, 30.0, 30);
    mManager->addSolid({1, 1, 1, 1}, "white", 32, 32);
    RenderComp* pre = mManager->comp(mManager->createPreComp(32, 32, 30, 30.0, "pre"));
    ASSERT_NE(pre, nullptr);
    struct Quad {
        const char* name;
        ColorT<float> colour;
        float x, y;  // centre of a 6 x 4 quad; it covers x - 3 .. x + 3, y - 2 .. y + 2
    } quads[] = {{"red", {1, 0, 0, 1}, 7, 6},
                 {"green", {0, 1, 0, 1}, 10, 8},
                 {"blue", {0, 0, 1, 1}, 24, 26}};
    for (const Quad& q : quads) {
        RenderAVLayer* layer = pre->addSolid(q.colour, q.name, 6, 4);
        layer->setPosition(Vec3T<float>(q.x, q.y, 0));
        layer->setAlpha(0.5f);
    }
    RenderAVLayer* shown =
        mManager->addAVLayer(mManager->source(mManager->createCompSource(pre, "pre", "")));
    ASSERT_NE(shown, nullptr);
    shown->setPosition(Vec3T<float>(16, 16, 0));
    const std::vector<Rgba8> out = drawAt(0.0);

    PixelBox drawn;
    ASSERT_TRUE(pre->drawnBox(*pre->getOutputTexture(), drawn));
    ASSERT_EQ(pre->drawnParts().size(), 3u);
    // Red x 4..9 y 4..7, green x 7..12 y 6..9, blue x 21..26 y 24..27 (from the top).
    const auto inQuad = [](const Quad& q, int x, int y) {
        return x >= q.x - 3 && x + 1 <= q.x + 3 && y >= q.y - 2 && y + 1 <= q.y + 2;
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool red = inQuad(quads[0], x, y), green = inQuad(quads[1], x, y);
            const bool blue = inQuad(quads[2], x, y);
            // Half red over white (255, 127.5, 127.5); half green over that (127.5, 191, 64).
            Rgba8 expected = {255, 255, 255, 255};
            if (red && green) {
                expected = {128, 191, 64, 255};
            } else if (red) {
                expected = {255, 128, 128, 255};
            } else if (green) {
                expected = {128, 255, 128, 255};
            } else if (blue) {
                expected = {128, 128, 255, 255};
            }
            const bool plain = expected == Rgba8{255, 255, 255, 255};
            ASSERT_TRUE(PixelNear(at(out, x, y), expected, plain ? 0 : 1)) << x << "," << y;
        }
    }
    // The three boxes grown by a pixel as written and again as landed (10 x 8 each), not the
    // 24 x 26 box around them.
    const int64_t laid = shown->compositeRenderPass()->lastScissoredPixels();
    EXPECT_GT(laid, 0);
    EXPECT_LE(laid, 3 * 10 * 8);
}
