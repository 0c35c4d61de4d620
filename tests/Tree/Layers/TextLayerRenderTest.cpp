// Text layers in a composition on llvmpipe, in DejaVu Sans Mono so that every position is worked
// out by hand: at 40 pixels every letter advances 24 pixels (1233 / 2048 x 40, rounded), capitals
// stand on the baseline and rise 29 pixels (cap height 1493 / 2048 x 40 = 29.2). Each test reads
// the ink box of every character cell back from the composition's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateScale.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimator.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "TextLayerTesting.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kAdvance = 24;
constexpr int kCapHeight = 29;

}  // namespace

class TextLayerRenderTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        mMono = MonoFontFile();
        if (mMono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    }

    // A text layer whose layout origin (the first pen on the baseline) sits at (x, y).
    RenderTextLayer* addTextLayer(const TextDocument& document, float x, float y) {
        RenderTextLayer* layer = mManager->addText(document);
        EXPECT_NE(layer, nullptr);
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(x, y, 0));
        return layer;
    }

    TextDocument document(const std::string& content) const {
        TextDocument d;
        d.content = content;
        d.fontSize = 40;
        d.fontFile = mMono;
        d.fillColor = 0xFFFFFFFFu;
        return d;
    }

    std::string mMono;
};

TEST_F(TextLayerRenderTest, CapitalsStandOnTheBaselineOneAdvanceApart) {
    makeTree(200, 100);
    addTextLayer(document("ABCDE"), 20, 60);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    for (int i = 0; i < 5; ++i) {
        const InkBox box =
            InkIn(pixels, mWidth, mHeight, 20 + kAdvance * i, 0, 20 + kAdvance * (i + 1), mHeight);
        ASSERT_TRUE(box.found) << i;
        EXPECT_NEAR(box.top, 60 - kCapHeight, 1) << i;
        EXPECT_NEAR(box.bottom, 60, 1) << i;
        // The letters fill most of their cell and stay inside it.
        EXPECT_GE(box.right - box.left, 14) << i;
        EXPECT_EQ(box.peak, (Rgba8{255, 255, 255, 255})) << i;
    }
    // Nothing outside the five cells.
    EXPECT_FALSE(InkIn(pixels, mWidth, mHeight, 0, 0, 20, mHeight).found);
    EXPECT_FALSE(InkIn(pixels, mWidth, mHeight, 20 + 5 * kAdvance + 1, 0, mWidth, mHeight).found);
}

TEST_F(TextLayerRenderTest, AtHalfResolutionEveryCapitalIsDrawnWholeAtHalfItsPlace) {
    // The tree draws at half its size: each letter of the layer above lands at half its place,
    // 12 pixels apart, rising 14.6 pixels from the baseline at 30, every one drawn whole.
    makeTree(200, 100);
    mManager->renderSettings()->setResolutionRatio(0.5f);
    addTextLayer(document("ABCDE"), 20, 60);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    const int width = mWidth / 2;
    const int height = mHeight / 2;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    for (int i = 0; i < 5; ++i) {
        const InkBox box = InkIn(pixels, width, height, 10 + 12 * i, 0, 10 + 12 * (i + 1), height);
        ASSERT_TRUE(box.found) << i;
        EXPECT_NEAR(box.top, 30 - 14.6, 1.5) << i;
        EXPECT_NEAR(box.bottom, 30, 1) << i;
        EXPECT_GE(box.right - box.left, 7) << i;
        EXPECT_EQ(box.peak, (Rgba8{255, 255, 255, 255})) << i;
    }
    EXPECT_FALSE(InkIn(pixels, width, height, 0, 0, 10, height).found);
    EXPECT_FALSE(InkIn(pixels, width, height, 10 + 5 * 12 + 1, 0, width, height).found);
}

TEST_F(TextLayerRenderTest, PositionAndOpacityFollowARampSelectorWhoseStartMoves) {
    makeTree(200, 100, 30.0, 90);  // 3 s
    RenderTextLayer* layer = addTextLayer(document("ABCDE"), 20, 60);
    auto animator = std::make_shared<TextAnimator>();
    auto position = std::make_shared<AnimatePosition>();
    position->stream()->setDefaultValue(PropertyValue(Vec3T<float>(0, -20, 0), true));
    animator->addAnimation(position);
    auto opacity = std::make_shared<AnimateOpacity>();
    opacity->stream()->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    animator->addAnimation(opacity);
    auto selector = std::make_shared<SelectorRange>();
    selector->setShape(SelectorRange::kRampUp);
    auto start = selector->streamGroup()->getKeyframeStreamByMatchName("ADBE Text Percent Start");
    ASSERT_TRUE(start);
    start->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), kInterpolatorLinear);
    start->addKeyframe(2000, PropertyValue(100.0, PropertyValue::kNumber), kInterpolatorLinear);
    animator->selectorMixer()->addSelector(selector);
    layer->provider()->defaultAnimatorGroup()->addTextAnimator(animator);

    // A ramp from start to 100 % over five characters, read at each character's middle
    // (0.1, 0.3, ... 0.9): the amount is (middle - start) / (1 - start) past the start, else 0.
    const struct {
        double seconds;
        float amounts[5];
    } frames[] = {{0.0, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}},
                  {1.0, {0.0f, 0.0f, 0.0f, 0.4f, 0.8f}},
                  {2.0, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}};
    for (const auto& frame : frames) {
        const std::vector<Rgba8> pixels = drawAt(frame.seconds);
        for (int i = 0; i < 5; ++i) {
            const float a = frame.amounts[i];
            const InkBox box = InkIn(pixels, mWidth, mHeight, 20 + kAdvance * i, 0,
                                     20 + kAdvance * (i + 1), mHeight);
            ASSERT_TRUE(box.found) << frame.seconds << " " << i;
            EXPECT_NEAR(box.top, 60 - kCapHeight - 20 * a, 1.5) << frame.seconds << " " << i;
            EXPECT_NEAR(box.bottom, 60 - 20 * a, 1.5) << frame.seconds << " " << i;
            EXPECT_NEAR(box.peak[3], 255 * (1 - a), 3) << frame.seconds << " " << i;
        }
    }
}

TEST_F(TextLayerRenderTest, ScaleDoublesOnlyTheIndexedCharactersAboutTheirAnchors) {
    makeTree(200, 100);
    RenderTextLayer* layer = addTextLayer(document("ABCDE"), 20, 80);
    auto animator = std::make_shared<TextAnimator>();
    auto scale = std::make_shared<AnimateScale>();
    scale->stream()->setDefaultValue(PropertyValue(Vec3T<float>(200, 200, 100), false));
    animator->addAnimation(scale);
    auto selector = std::make_shared<SelectorRange>();
    selector->setUnits(SelectorRange::kIndex);
    selector->setRange(1, 3, 0);  // characters 1 and 2
    animator->selectorMixer()->addSelector(selector);
    layer->provider()->defaultAnimatorGroup()->addTextAnimator(animator);

    const std::vector<Rgba8> pixels = drawAt(0.0);
    // Each character's anchor is the middle of its advance on the baseline: (12, 0) from its
    // pen. Doubled about it, a capital rises 58 pixels; the others keep 29. The middle columns
    // of every capital here (A's apex, the bars of B, D and E, C's arc) reach the top.
    const bool doubled[5] = {false, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        const int middle = 20 + kAdvance * i + 12;
        const InkBox box = InkIn(pixels, mWidth, mHeight, middle - 2, 0, middle + 2, mHeight);
        ASSERT_TRUE(box.found) << i;
        EXPECT_NEAR(box.top, 80 - (doubled[i] ? 2 * kCapHeight : kCapHeight), 2) << i;
    }
    // B doubled about x = 56 reaches from about 56 - 2 x (12 - 3) = 38 to 74: into A's cell.
    const InkBox b = InkIn(pixels, mWidth, mHeight, 20 + kAdvance, 0, 20 + 2 * kAdvance, 40);
    ASSERT_TRUE(b.found);
    EXPECT_LT(b.left, 20 + kAdvance + 3);
}

TEST_F(TextLayerRenderTest, FillOverStrokeAndStrokeOverFill) {
    makeTree(140, 140);
    // The stem of a 100-pixel "I" spans columns 65 to 75 with its layout origin at (40, 110); a
    // stroke of 6 straddles the outline, 3 pixels to either side.
    for (uint32_t style : {0u, 1u}) {
        TextDocument d = document("I");
        d.fontSize = 100;
        d.fillColor = 0xFF00FF00u;
        d.strokeColor = 0xFFFF0000u;
        d.strokeWidth = 6;
        d.strokeStyle = style;  // 0 stroke over fill, 1 fill over stroke
        RenderTextLayer* layer = addTextLayer(d, 40, 110);
        const std::vector<Rgba8> pixels = drawAt(0.0);
        SCOPED_TRACE(style);
        const Rgba8 red = {255, 0, 0, 255};
        const Rgba8 green = {0, 255, 0, 255};
        // Just inside the stem's left edge the upper paint shows; outside only the stroke, at the
        // centre only the fill.
        EXPECT_TRUE(PixelNear(at(pixels, 66, 80), style == 0 ? red : green, 2))
            << ToString(at(pixels, 66, 80));
        EXPECT_TRUE(PixelNear(at(pixels, 63, 80), red, 2)) << ToString(at(pixels, 63, 80));
        EXPECT_TRUE(PixelNear(at(pixels, 70, 80), green, 2)) << ToString(at(pixels, 70, 80));
        EXPECT_EQ(at(pixels, 58, 80)[3], 0);
        mManager->removeLayer(layer);
        delete layer;
    }
}

TEST_F(TextLayerRenderTest, EmojiIsATexturedQuadInItsOwnColours) {
    makeTree(120, 120);
    TextDocument d = document("\xF0\x9F\x98\x80");  // U+1F600, a yellow face
    d.fontSize = 64;
    d.fillColor = 0xFF0000FFu;  // blue fill: an emoji keeps its own colours
    addTextLayer(d, 20, 90);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    int yellow = 0;
    int blue = 0;
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const Rgba8 p = at(pixels, x, y);
            if (p[3] > 250 && p[0] > 200 && p[1] > 150 && p[2] < 120) ++yellow;
            if (p[3] > 0 && p[2] > 200 && p[0] < 60 && p[1] < 60) ++blue;
        }
    }
    if (yellow == 0 && !InkIn(pixels, mWidth, mHeight, 0, 0, mWidth, mHeight).found)
        GTEST_SKIP() << "no colour emoji font";
    // Most of a 64-pixel face is yellow; nothing is painted in the fill colour.
    EXPECT_GT(yellow, 1000);
    EXPECT_EQ(blue, 0);
}

TEST_F(TextLayerRenderTest, ThreeDTextUnderTheCameraShrinksWithDistance) {
    makeTree(200, 100);
    RenderTextLayer* layer = addTextLayer(document("ABCDE"), 20, 60);
    layer->addLayerFlags(RenderLayer::kFlag3D);
    // The default camera sits one focal length in front of the composition: at z 0 the text is
    // where a flat layer would be; one focal length further back it is half as large, pulled
    // half way towards the centre (100, 50).
    const std::vector<Rgba8> near = drawAt(0.0);
    for (int i = 0; i < 5; ++i) {
        const InkBox box =
            InkIn(near, mWidth, mHeight, 20 + kAdvance * i, 0, 20 + kAdvance * (i + 1), mHeight);
        ASSERT_TRUE(box.found) << i;
        EXPECT_NEAR(box.top, 60 - kCapHeight, 1) << i;
        EXPECT_NEAR(box.bottom, 60, 1) << i;
    }
    const float focal = 100.0f / std::tan(RenderComp::kDefaultCameraHalfAngle * 0.017453292f);
    layer->setPosition(Vec3T<float>(20, 60, focal));
    const std::vector<Rgba8> far = drawAt(0.1);
    for (int i = 0; i < 5; ++i) {
        const int left = 60 + kAdvance / 2 * i;
        const InkBox box = InkIn(far, mWidth, mHeight, left, 0, left + kAdvance / 2, mHeight);
        ASSERT_TRUE(box.found) << i;
        EXPECT_NEAR(box.top, 55 - kCapHeight / 2.0, 1.5) << i;
        EXPECT_NEAR(box.bottom, 55, 1.5) << i;
    }
    EXPECT_FALSE(InkIn(far, mWidth, mHeight, 0, 0, 58, mHeight).found);
}

TEST_F(TextLayerRenderTest, AFillOverrideOutlivesALaterKeyframe) {
    makeTree(200, 100, 30.0, 90);  // 3 s
    // Two layers with the same Source Text: white "AB" until 1 s, blue "ABCD" from then on. The
    // upper one (baseline 40) carries a red fill override, the lower one (baseline 90) none.
    TextDocument later = document("ABCD");
    later.fillColor = 0xFF0000FFu;
    RenderTextLayer* layers[2] = {addTextLayer(document("AB"), 20, 40),
                                  addTextLayer(document("AB"), 20, 90)};
    for (RenderTextLayer* layer : layers) {
        const std::shared_ptr<KeyframeStream>& stream = layer->provider()->sourceTextStream();
        ASSERT_TRUE(stream);
        stream->addKeyframe(0, PropertyValue(document("AB")), kInterpolatorHold);
        stream->addKeyframe(1000, PropertyValue(later), kInterpolatorHold);
    }
    UserTextData overrides;
    overrides.setFillColor(ColorT<float>(1, 0, 0, 1));
    layers[0]->provider()->setUserTextData(&overrides);

    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 white{255, 255, 255, 255};
    const Rgba8 blue{0, 0, 255, 255};
    const struct {
        double seconds;
        int cells;
        Rgba8 upper;
        Rgba8 lower;
    } frames[] = {{0.0, 2, red, white}, {1.5, 4, red, blue}, {2.5, 4, red, blue}};
    for (const auto& frame : frames) {
        const std::vector<Rgba8> pixels = drawAt(frame.seconds);
        for (int row = 0; row < 2; ++row) {
            const int baseline = row == 0 ? 40 : 90;
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message()
                             << frame.seconds << " s, row " << row << ", cell " << i);
                const InkBox box = InkIn(pixels, mWidth, mHeight, 20 + kAdvance * i, baseline - 40,
                                         20 + kAdvance * (i + 1), baseline + 5);
                EXPECT_EQ(box.found, i < frame.cells);
                if (!box.found) continue;
                EXPECT_NEAR(box.top, baseline - kCapHeight, 1);
                EXPECT_NEAR(box.bottom, baseline, 1);
                EXPECT_EQ(box.peak, row == 0 ? frame.upper : frame.lower) << ToString(box.peak);
            }
        }
    }
}
