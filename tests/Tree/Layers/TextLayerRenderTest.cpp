// Text layers in a composition on llvmpipe, in DejaVu Sans Mono so that every position is worked
// out by hand: at 40 pixels every letter advances 24 pixels (1233 / 2048 x 40, rounded), capitals
// stand on the baseline and rise 29 pixels (cap height 1493 / 2048 x 40 = 29.2). Each test reads
// the ink box of every character cell back from the composition's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Sources/TextSourceProvider.h"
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
