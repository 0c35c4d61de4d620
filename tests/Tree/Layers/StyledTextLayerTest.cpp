// A text layer drawn through a style folder: the style file's layers are painted per character,
// shadows moved by their angle and distance and blurred inside the character's rectangle. The
// letter is DejaVu Sans Mono's "I" at 100 pixels (style values are hundredths of the font size,
// so they read as pixels): 60 pixels of advance, 73 of cap height (1493 / 2048 x 100).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "TextLayerTesting.h"
#include "ThreeDFixture.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

class StyledTextLayerTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        mMono = MonoFontFile();
        if (mMono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
    }

    RenderTextLayer* addStyledLayer(const std::string& style, const std::string& content) {
        std::ofstream(mFolder.path() + "/ze.json") << style;
        TextDocument d;
        d.content = content;
        d.fontSize = 100;
        d.fontFile = mMono;
        RenderTextLayer* layer = mManager->addText(d);
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(40, 100, 0));
        layer->provider()->changeRender(mFolder.path());
        return layer;
    }

    std::string mMono;
    ScratchFolder mFolder{"text-style"};
};

TEST_F(StyledTextLayerTest, ShadowIsOffsetByItsAngleAndBlurredUnderTheFill) {
    makeTree(140, 160);
    // File order: the fill on top of the shadow, which is drawn first.
    addStyledLayer(R"({"style_s": [
        {"bt": 1, "pt": 0, "attr": {"c": ["#00FF00"]}},
        {"bt": 1, "pt": 0, "of": 20, "ag": 90, "bl": 4, "attr": {"c": ["#FF0000"]}}]})",
                   "I");
    const std::vector<Rgba8> pixels = drawAt(0.0);
    // Inside the letter's stem the fill covers its shadow.
    EXPECT_TRUE(PixelNear(at(pixels, 70, 60), {0, 255, 0, 255}, 2));
    // Column 52 crosses only the letter's top bar (rows 28 to 36) and bottom bar (92 to 100).
    // There the shadow is pure red, and its alpha peaks 20 pixels lower: around 52 and 116.
    const int x = 52;
    int peak = 0;
    int peakRow = -1;
    for (int y = 37; y < 84; ++y) {
        const Rgba8 p = at(pixels, x, y);
        if (p[3] > 0) {
            EXPECT_EQ(p[0], 255) << y;
            EXPECT_EQ(p[1], 0) << y;
        }
        if (p[3] > peak) {
            peak = p[3];
            peakRow = y;
        }
    }
    EXPECT_NEAR(peakRow, 52, 2);
    // Blurred (sigma 4): the bar's shadow fades over several rows, not at a hard edge.
    EXPECT_GT(peak, 100);
    EXPECT_LT(peak, 230);
    int levels = 0;
    for (int y = peakRow; y < peakRow + 14; ++y) {
        const int a = at(pixels, x, y)[3];
        const int below = at(pixels, x, y + 1)[3];
        EXPECT_LE(below, a) << y;
        if (below < a) ++levels;
    }
    EXPECT_GE(levels, 6);
    // Nothing beyond the blurred rectangle of the moved letter, nor above the letter.
    EXPECT_EQ(at(pixels, 70, 134)[3], 0);
    EXPECT_EQ(at(pixels, 70, 15)[3], 0);
    EXPECT_EQ(at(pixels, 20, 110)[3], 0);
}

TEST_F(StyledTextLayerTest, AnEmptyOrMissingStyleShowsNothing) {
    makeTree(140, 160);
    addStyledLayer(R"({"style_s": []})", "I");
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_FALSE(InkIn(pixels, mWidth, mHeight, 0, 0, mWidth, mHeight).found);
}
