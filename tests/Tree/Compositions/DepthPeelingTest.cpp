// 3D batches on llvmpipe: two half-transparent quads that cross, drawn plainly (order matters;
// opaque too, and whether or not a shape or text layer collapses transformations) and
// depth-peeled (order does not), also when either is a shape layer or a layer whose effects
// draw it flat into the composition first, the clipping planes fitted around a peeled batch, and
// the occlusion query that ends the peeling, and peels over a picture that change only where the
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
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "TextLayerTesting.h"
#include "ThreeDFixture.h"
#include "support/TreeTestEffects.h"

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

// How a layer of the crossing pair is made. Each shows its colour over the same 100 x 100 square.
enum class Kind {
    kSolid,
    // A shape layer: its picture is drawn through the camera into the composition, then
    // composited. Its square lies around the layer's origin, outside the layer's own rectangle
    // (0..100 both ways).
    kShape,
    // The same without the collapse flag (as a template's flag word may leave it).
    kUncollapsedShape,
    // A solid that collapses transformations with effects (two inverts, which give the colour
    // back): drawn flat into the composition, then the effects, then composited.
    kCollapsedWithEffects,
};

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::kSolid:
            return "solid";
        case Kind::kShape:
            return "shape";
        case Kind::kUncollapsedShape:
            return "uncollapsed shape";
        case Kind::kCollapsedWithEffects:
            return "collapsed with effects";
    }
    return "";
}

std::shared_ptr<PLRect> square(float size, float cx, float cy) {
    auto rect = std::make_shared<PLRect>(Vec2T<float>(size, size), Vec2T<float>(cx, cy), 0.0f);
    rect->sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(size, size), false));
    rect->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(cx, cy), true));
    rect->roundnessStream()->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    return rect;
}

class DepthPeelingTest : public TreeTest {
protected:
    // A 100 x 100 square of the colour centred at (50, 50), 3D at the opacity.
    RenderAVLayer* addSquare(Kind kind, ColorT<float> colour, float alpha = 0.5f) {
        RenderAVLayer* layer = nullptr;
        if (kind == Kind::kShape || kind == Kind::kUncollapsedShape) {
            RenderShapeLayer* shape = mManager->addShape();
            shape->setAnchor(Vec3T<float>(0.0f, 0.0f, 0.0f));
            shape->setPosition(Vec3T<float>(50.0f, 50.0f, 0.0f));
            shape->rootShapeGroup()->addPath(square(100.0f, 0.0f, 0.0f), -1);
            shape->rootShapeGroup()->addBrush(
                std::make_shared<PLSolidFillBrush>(colour.r, colour.g, colour.b), -1);
            if (kind == Kind::kUncollapsedShape)
                shape->removeLayerFlags(RenderLayer::kFlagCollapse);
            layer = shape;
        } else {
            layer = addSolid(colour, 100, 100);
            if (kind == Kind::kCollapsedWithEffects) {
                layer->addLayerFlags(RenderLayer::kFlagCollapse);
                layer->addEffect(new InvertTestEffect(layer));
                layer->addEffect(new InvertTestEffect(layer));
            }
        }
        layer->addLayerFlags(RenderLayer::kFlag3D);
        layer->setAlpha(alpha);
        return layer;
    }

    // The two crossing quads, red first (bottom) or blue first.
    std::vector<Rgba8> drawCrossing(bool redFirst, bool peel, Kind redKind = Kind::kSolid,
                                    Kind blueKind = Kind::kSolid, float alpha = 0.5f) {
        makeTree(100, 100);
        mManager->setOITBlend(peel);
        for (bool red : {redFirst, !redFirst}) {
            RenderAVLayer* layer = red ? addSquare(redKind, {1, 0, 0, 1}, alpha)
                                       : addSquare(blueKind, {0, 0, 1, 1}, alpha);
            layer->setRotation(Vec3T<float>(0.0f, red ? 30.0f : -30.0f, 0.0f));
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

// Shape layers, and layers that collapse transformations with effects, are drawn flat into the
// composition through the camera before they are composited: peeled, each still blends at the
// depth of its own plane, so both of two crossing layers show wherever they overlap.
TEST_F(DepthPeelingTest, CrossingLayersDrawnFlatFirstBlendTheSameInEitherOrderWhenPeeled) {
    const struct {
        Kind red, blue;
    } cases[] = {{Kind::kShape, Kind::kShape},
                 {Kind::kSolid, Kind::kShape},
                 {Kind::kCollapsedWithEffects, Kind::kSolid},
                 {Kind::kCollapsedWithEffects, Kind::kShape}};
    for (const auto& c : cases) {
        for (bool redFirst : {true, false}) {
            SCOPED_TRACE(std::string("red ") + kindName(c.red) + ", blue " + kindName(c.blue) +
                         (redFirst ? ", red first" : ", blue first"));
            const std::vector<Rgba8> pixels = drawCrossing(redFirst, true, c.red, c.blue);
            ASSERT_EQ(pixels.size(), 100u * 100u);
            EXPECT_TRUE(PixelNear(at(pixels, 30, 50), kBlueOverRed, 2));
            EXPECT_TRUE(PixelNear(at(pixels, 70, 50), kRedOverBlue, 2));
            EXPECT_TRUE(PixelNear(at(pixels, 5, 50), kBlueAlone, 1));
            EXPECT_TRUE(PixelNear(at(pixels, 95, 50), {255, 0, 0, 128}, 1));
        }
    }
}

// A text layer's glyphs are drawn through the camera too, and while peeled they leave the peel's
// depth alone. Six full blocks of DejaVu Sans Mono at 40 pixels (144 x about 46, white) turned
// +30 deg about the vertical line through their middle, crossing a red 200 x 100 solid turned -30
// deg about the same line (x = 100), both at 50 %: left of it the solid is nearer, red over white
// ((1/3) white + (2/3) red), right of it white over red, in either order.
TEST_F(DepthPeelingTest, TextCrossingASolidBlendsTheSameInEitherOrderWhenPeeled) {
    const std::string mono = MonoFontFile();
    if (mono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    for (bool textFirst : {true, false}) {
        SCOPED_TRACE(textFirst ? "text first" : "solid first");
        makeTree(200, 100);
        mManager->setOITBlend(true);
        for (bool text : {textFirst, !textFirst}) {
            if (text) {
                TextDocument blocks;
                for (int i = 0; i < 6; ++i) blocks.content += "\xe2\x96\x88";  // U+2588
                blocks.fontSize = 40;
                blocks.fontFile = mono;
                blocks.fillColor = 0xFFFFFFFFu;
                RenderTextLayer* layer = mManager->addText(blocks);
                ASSERT_NE(layer, nullptr);
                // The middle of the blocks: half their advance, about half way up from the
                // baseline.
                layer->setAnchor(Vec3T<float>(72.0f, -14.0f, 0.0f));
                layer->setPosition(Vec3T<float>(100.0f, 50.0f, 0.0f));
                layer->addLayerFlags(RenderLayer::kFlag3D);
                layer->setRotation(Vec3T<float>(0.0f, 30.0f, 0.0f));
                layer->setAlpha(0.5f);
            } else {
                RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 200, 100);
                layer->addLayerFlags(RenderLayer::kFlag3D);
                layer->setRotation(Vec3T<float>(0.0f, -30.0f, 0.0f));
                layer->setAlpha(0.5f);
            }
        }
        const std::vector<Rgba8> pixels = drawAt(0.0);
        for (int y : {40, 50, 60}) {
            EXPECT_TRUE(PixelNear(at(pixels, 70, y), {255, 85, 85, 191}, 2)) << y;
            EXPECT_TRUE(PixelNear(at(pixels, 130, y), {255, 170, 170, 191}, 2)) << y;
        }
        // Beside the blocks the solid alone.
        EXPECT_TRUE(PixelNear(at(pixels, 30, 50), {255, 0, 0, 128}, 1));
    }
}

// A peeled shape layer's mask cuts it where the mask lies on the screen: the blue square masked
// to x > -20 in its own space, with effects, so that the compositor reads the mask's coverage
// from a picture of its own. Turned -30 deg, x = -20 goes to x' = -17.32 and 10 units towards the
// camera: 50 - 17.32 f / (f - 10) = 31.3 on the screen.
TEST_F(DepthPeelingTest, APeeledShapeLayerIsCutByItsMaskWhereTheMaskLies) {
    for (bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red first" : "blue first");
        makeTree(100, 100);
        mManager->setOITBlend(true);
        for (bool red : {redFirst, !redFirst}) {
            RenderAVLayer* layer =
                red ? addSquare(Kind::kSolid, {1, 0, 0, 1}) : addSquare(Kind::kShape, {0, 0, 1, 1});
            layer->setRotation(Vec3T<float>(0.0f, red ? 30.0f : -30.0f, 0.0f));
            if (red) continue;
            PLPathData part;
            part.moveTo({-20, -60});
            part.lineTo({60, -60});
            part.lineTo({60, 60});
            part.lineTo({-20, 60});
            part.closePath();
            auto mask = std::make_shared<MaskPath>();
            mask->pathStream()->setDefaultValue(PropertyValue(part));
            layer->maskGroup()->addMask(mask);
            layer->addEffect(new InvertTestEffect(layer));
            layer->addEffect(new InvertTestEffect(layer));
        }
        const std::vector<Rgba8> pixels = drawAt(0.0);
        EXPECT_TRUE(PixelNear(at(pixels, 5, 50), kClear, 0));
        EXPECT_TRUE(PixelNear(at(pixels, 25, 50), {255, 0, 0, 128}, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 36, 50), kBlueOverRed, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 70, 50), kRedOverBlue, 2));
        EXPECT_TRUE(PixelNear(at(pixels, 95, 50), {255, 0, 0, 128}, 1));
    }
}

// Peeled, a flat-drawn picture is laid on its layer's plane wherever the view shows that plane:
// a shape layer turned 75 deg about x (its top towards the camera, its far edge 48.3 units
// behind the plane's centre line and its horizon at y = 50 + f / tan 75 = 87.2, in view), whose
// square is the layer's own rectangle, beside a small solid. Its top edge lands at
// y = 50 - 12.94 f / (f - 48.3) = 30.2, its bottom edge at 50 + 12.94 f / (f + 48.3) = 59.6.
// The layers do not overlap: peeled, the picture is the plain batch's, byte for byte.
TEST_F(DepthPeelingTest, ATiltedLayerDrawnFlatFirstIsPeeledWholeWhereItsPlaneShows) {
    std::vector<Rgba8> drawn[2];
    for (bool peel : {false, true}) {
        makeTree(100, 100);
        mManager->setOITBlend(peel);
        RenderShapeLayer* tilted = mManager->addShape();
        tilted->setAnchor(Vec3T<float>(50.0f, 50.0f, 0.0f));
        tilted->setPosition(Vec3T<float>(50.0f, 50.0f, 0.0f));
        tilted->rootShapeGroup()->addPath(square(100.0f, 50.0f, 50.0f), -1);
        tilted->rootShapeGroup()->addBrush(std::make_shared<PLSolidFillBrush>(0.0f, 0.0f, 1.0f),
                                           -1);
        tilted->addLayerFlags(RenderLayer::kFlag3D);
        tilted->setRotation(Vec3T<float>(75.0f, 0.0f, 0.0f));
        tilted->setAlpha(0.5f);
        RenderAVLayer* corner = addSolid({1, 0, 0, 1}, 20, 20);
        corner->addLayerFlags(RenderLayer::kFlag3D);
        corner->setPosition(Vec3T<float>(15.0f, 12.0f, 0.0f));
        corner->setAlpha(0.5f);
        drawn[peel ? 1 : 0] = drawAt(0.0);
    }
    const std::vector<Rgba8>& pixels = drawn[1];
    for (auto [x, y] : {std::pair{50, 32}, {50, 58}, {3, 32}, {20, 45}, {80, 57}})
        EXPECT_TRUE(PixelNear(at(pixels, x, y), kBlueAlone, 1)) << x << "," << y;
    EXPECT_TRUE(PixelNear(at(pixels, 15, 12), {255, 0, 0, 128}, 1));
    for (auto [x, y] : {std::pair{50, 28}, {50, 62}, {5, 57}, {95, 5}})
        EXPECT_TRUE(PixelNear(at(pixels, x, y), kClear, 0)) << x << "," << y;
    EXPECT_EQ(drawn[0], drawn[1]);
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

// A layer whose picture is drawn through the camera into the composition first (a shape layer)
// tests the depth the batch holds as it draws and writes its own: its composite, laid flat over
// the composition, leaves the depth alone, whether or not the layer collapses transformations.
// So in a plain batch every kind hides by depth as two solids do: opaque, the nearer quad shows
// on each side of the crossing in either order; at 50 %, the nearer one drawn second blends over
// the farther, the farther one drawn second is hidden.
TEST_F(DepthPeelingTest, PlainBatchesHideByDepthWhateverKindOfLayerDrawsTheQuads) {
    const struct {
        Kind red, blue;
    } cases[] = {{Kind::kUncollapsedShape, Kind::kUncollapsedShape},
                 {Kind::kUncollapsedShape, Kind::kSolid},
                 {Kind::kSolid, Kind::kUncollapsedShape},
                 {Kind::kShape, Kind::kUncollapsedShape},
                 {Kind::kShape, Kind::kShape},
                 {Kind::kSolid, Kind::kShape}};
    const Rgba8 red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, redAlone = {255, 0, 0, 128};
    for (const auto& c : cases) {
        for (float alpha : {1.0f, 0.5f}) {
            for (bool redFirst : {true, false}) {
                SCOPED_TRACE(std::string("red ") + kindName(c.red) + ", blue " + kindName(c.blue) +
                             (redFirst ? ", red first" : ", blue first") +
                             (alpha < 1.0f ? ", 50 %" : ", opaque"));
                const std::vector<Rgba8> pixels =
                    drawCrossing(redFirst, false, c.red, c.blue, alpha);
                ASSERT_EQ(pixels.size(), 100u * 100u);
                if (alpha == 1.0f) {
                    EXPECT_TRUE(PixelNear(at(pixels, 30, 50), blue, 1));
                    EXPECT_TRUE(PixelNear(at(pixels, 70, 50), red, 1));
                    EXPECT_TRUE(PixelNear(at(pixels, 5, 50), blue, 1));
                    EXPECT_TRUE(PixelNear(at(pixels, 95, 50), red, 1));
                } else {
                    EXPECT_TRUE(
                        PixelNear(at(pixels, 30, 50), redFirst ? kBlueOverRed : kBlueAlone, 2));
                    EXPECT_TRUE(
                        PixelNear(at(pixels, 70, 50), redFirst ? redAlone : kRedOverBlue, 2));
                    EXPECT_TRUE(PixelNear(at(pixels, 5, 50), kBlueAlone, 1));
                    EXPECT_TRUE(PixelNear(at(pixels, 95, 50), redAlone, 1));
                }
            }
        }
    }
}

// The same for a text layer's glyphs, with or without the collapse flag, drawn first in a plain
// batch with the red solid of the peeled text case after it: left of the crossing the solid is
// nearer and blends over the text ((1/3) white + (2/3) red), right of it the text is nearer and
// hides the solid.
TEST_F(DepthPeelingTest, TextDrawnFirstInAPlainBatchHidesByDepthWhetherOrNotItCollapses) {
    const std::string mono = MonoFontFile();
    if (mono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    for (bool collapsed : {true, false}) {
        SCOPED_TRACE(collapsed ? "collapsed" : "not collapsed");
        makeTree(200, 100);
        TextDocument blocks;
        for (int i = 0; i < 6; ++i) blocks.content += "\xe2\x96\x88";  // U+2588
        blocks.fontSize = 40;
        blocks.fontFile = mono;
        blocks.fillColor = 0xFFFFFFFFu;
        RenderTextLayer* text = mManager->addText(blocks);
        ASSERT_NE(text, nullptr);
        if (!collapsed) text->removeLayerFlags(RenderLayer::kFlagCollapse);
        text->setAnchor(Vec3T<float>(72.0f, -14.0f, 0.0f));
        text->setPosition(Vec3T<float>(100.0f, 50.0f, 0.0f));
        text->addLayerFlags(RenderLayer::kFlag3D);
        text->setRotation(Vec3T<float>(0.0f, 30.0f, 0.0f));
        text->setAlpha(0.5f);
        RenderAVLayer* solid = addSolid({1, 0, 0, 1}, 200, 100);
        solid->addLayerFlags(RenderLayer::kFlag3D);
        solid->setRotation(Vec3T<float>(0.0f, -30.0f, 0.0f));
        solid->setAlpha(0.5f);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        for (int y : {40, 50, 60}) {
            EXPECT_TRUE(PixelNear(at(pixels, 70, y), {255, 85, 85, 191}, 2)) << y;
            EXPECT_TRUE(PixelNear(at(pixels, 130, y), {255, 255, 255, 128}, 2)) << y;
        }
        EXPECT_TRUE(PixelNear(at(pixels, 30, 50), {255, 0, 0, 128}, 1));
    }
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
