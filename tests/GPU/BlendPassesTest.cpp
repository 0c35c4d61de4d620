#include <gtest/gtest.h>

#include "Render/GPU/AEBlendPass.h"
#include "Render/GPU/AEBlendPass2.h"
#include "Render/GPU/BlendRender.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/MergeRender.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class BlendPassesTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<GLTestTree>(4, 4);
    }
    void TearDown() override {
        tree.reset();
        GLTest::TearDown();
    }

    // Runs the drawing with a fresh w x h texture as the current destination and reads it.
    template <typename Draw>
    std::vector<Rgba8> drawInto(int w, int h, Draw draw) {
        auto target = MakeSolidTexture(w, h, {9, 9, 9, 9});  // the passes clear it first
        auto destination = std::make_shared<GLRenderDestination>(target);
        tree->mSettings->mFrameBufferManager->pushDestination(destination);
        draw();
        tree->mSettings->mFrameBufferManager->popDestination();
        return ReadTexture(*target);
    }

    std::unique_ptr<GLTestTree> tree;
};

const Rgba8 kClear = {0, 0, 0, 0};

}  // namespace

TEST_F(BlendPassesTest, PlacedPictureWithOpacityAndNoBackground) {
    // A 2 x 2 picture (rows bottom first: P0 P1 / P2 P3) moved by (1, 1) view pixels, y down, in
    // a 4 x 4 view: it covers columns 1..2 and view rows 1..2, which are GL rows 1..2.
    const Rgba8 p0 = {255, 0, 0, 255}, p1 = {0, 255, 0, 255}, p2 = {0, 0, 255, 255},
                p3 = {255, 255, 255, 255};
    auto picture = MakeSharedTexture(2, 2, {p0, p1, p2, p3});
    AEBlendPass pass(tree.get());
    pass.setViewSize(4, 4);
    pass.setSourceTextureSize(2, 2);
    pass.setTransForm(AffineT<float>(1, 0, 1, 0, 1, 1));
    pass.setAlpha(0.5f);
    const std::vector<Rgba8> out = drawInto(4, 4, [&] { pass.draw(picture, TimeUnit()); });
    auto half = [](Rgba8 c) { return Rgba8{c[0], c[1], c[2], 128}; };
    const std::vector<Rgba8> expected = {
        kClear, kClear,   kClear,   kClear,  //
        kClear, half(p0), half(p1), kClear,  //
        kClear, half(p2), half(p3), kClear,  //
        kClear, kClear,   kClear,   kClear,
    };
    EXPECT_TRUE(PixelsNear(out, expected, 1));
    EXPECT_TRUE(PixelsNear(ReadTexture(*picture), {p0, p1, p2, p3}, 0));
}

TEST_F(BlendPassesTest, BlendsOverTheBackgroundByMode) {
    AEBlendPass pass(tree.get());
    pass.setViewSize(2, 1);
    pass.setSourceTextureSize(2, 1);
    // Pixel 0: half-transparent red in Multiply over opaque (0.5, 0.5, 1):
    //   alpha 0.5 + 1 x 0.5 = 1; colour 0.5 B + 0.5 (B x S) = (0.5, 0.25, 0.5).
    // Pixel 1: picture and background both transparent: the picture's colour comes out.
    auto picture = MakeSharedTexture(2, 1, {{255, 0, 0, 128}, {200, 100, 50, 0}});
    auto background = MakeSharedTexture(2, 1, {ToRgba8(0.5, 0.5, 1, 1), kClear});
    pass.setPreviousTexture(background);
    pass.setBlendMode(kBlendMultiply);
    const std::vector<Rgba8> out = drawInto(2, 1, [&] { pass.draw(picture, TimeUnit()); });
    EXPECT_TRUE(PixelNear(out[0], ToRgba8(0.5, 0.25, 0.5, 1), 1));
    EXPECT_TRUE(PixelNear(out[1], {200, 100, 50, 0}, 0));
    EXPECT_TRUE(PixelsNear(ReadTexture(*background), {ToRgba8(0.5, 0.5, 1, 1), kClear}, 0));
}

// Laid unmoved over a view of its own size, the picture and the background are read at texel
// centres (unfiltered for the draw) and keep their own filters: half-transparent red over opaque
// blue gives half of each, exactly; a moved picture reads the same.
TEST_F(BlendPassesTest, PicturesOnTheViewAreReadExactlyAndKeepTheirFilters) {
    auto picture = MakeSharedTexture(2, 1, {{255, 0, 0, 128}, {255, 0, 0, 128}});
    auto background = MakeSharedTexture(2, 1, {{0, 0, 255, 255}, {0, 0, 255, 255}});
    SetTextureFilters(*picture, GL_LINEAR, GL_LINEAR);
    SetTextureFilters(*background, GL_NEAREST, GL_LINEAR);
    AEBlendPass pass(tree.get());
    pass.setViewSize(2, 1);
    pass.setSourceTextureSize(2, 1);
    pass.setPreviousTexture(background);
    const double share = 128.0 / 255.0;
    const Rgba8 half = ToRgba8(share, 0.0, 1.0 - share, 1.0);
    std::vector<Rgba8> out = drawInto(2, 1, [&] { pass.draw(picture, TimeUnit()); });
    EXPECT_TRUE(PixelsNear(out, {half, half}, 1));
    EXPECT_EQ(TextureFilters(*picture), (std::array<int, 2>{GL_LINEAR, GL_LINEAR}));
    EXPECT_EQ(TextureFilters(*background), (std::array<int, 2>{GL_NEAREST, GL_LINEAR}));
    // Moved by a pixel: the pass clears the view first and the right pixel gets the picture's
    // left texel over the background.
    pass.setTransForm(AffineT<float>(1, 0, 1, 0, 1, 0));
    out = drawInto(2, 1, [&] { pass.draw(picture, TimeUnit()); });
    EXPECT_TRUE(PixelsNear(out, {kClear, half}, 1));
    EXPECT_EQ(TextureFilters(*picture), (std::array<int, 2>{GL_LINEAR, GL_LINEAR}));
}

TEST_F(BlendPassesTest, CopyTakesTheViewProjection) {
    AEBlendPass pass(tree.get());
    pass.setViewSize(640, 360);
    pass.setProjection(Mat4T<float>());
    AEBlendPass copy(pass);
    EXPECT_EQ(copy.projection(), MakeBlendViewProjection(640, 360));
    const Mat4T<float> projection = MakeBlendViewProjection(640, 360);
    EXPECT_FLOAT_EQ(projection.elements[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(projection.elements[10], -2.0f / 101);
    EXPECT_FLOAT_EQ(projection.elements[14], -99.0f / 101);
}

TEST_F(BlendPassesTest, NotFinalKeepsThePicturesAlpha) {
    // Green with alpha 0.8 at opacity 0.5 over opaque red, Normal: S.a = 0.4,
    // colour 0.6 red + 0.4 green; alpha 0.8 (own) when not final, 0.4 when final.
    auto picture = MakeSolidTexture(1, 1, ToRgba8(0, 1, 0, 0.8));
    auto background = MakeSolidTexture(1, 1, {255, 0, 0, 255});
    AEBlendPass2 pass(tree.get());
    pass.setPreviousTexture(background);
    pass.setAlpha(0.5f, false);
    EXPECT_TRUE(PixelNear(drawInto(1, 1, [&] { pass.draw(picture, TimeUnit()); })[0],
                          ToRgba8(0.6, 0.4, 0, 0.8), 1));
    pass.setAlpha(0.5f, true);
    EXPECT_TRUE(PixelNear(drawInto(1, 1, [&] { pass.draw(picture, TimeUnit()); })[0],
                          ToRgba8(0.6, 0.4, 0, 0.4), 1));
}

TEST_F(BlendPassesTest, UpsideDownPictureIsReadWithRowsReversed) {
    const Rgba8 bottom = {10, 20, 30, 255}, top = {200, 150, 100, 255};
    auto picture = MakeSharedTexture(1, 2, {bottom, top});
    AEBlendPass2 pass(tree.get());
    EXPECT_TRUE(
        PixelsNear(drawInto(1, 2, [&] { pass.draw(picture, TimeUnit()); }), {bottom, top}, 0));
    picture->upsideDown = true;
    EXPECT_TRUE(
        PixelsNear(drawInto(1, 2, [&] { pass.draw(picture, TimeUnit()); }), {top, bottom}, 0));
    // A placement: half the width, moved to the right half (clip coordinates).
    picture->upsideDown = false;
    pass.setSourceTextureSize(Vec2T<float>(1, 2));
    pass.setTransForm(AffineT<float>(1, 0, 0.5f, 0, 1, 0));
    EXPECT_TRUE(PixelsNear(drawInto(2, 2, [&] { pass.draw(picture, TimeUnit()); }),
                           {kClear, bottom, kClear, top}, 0));
}

TEST_F(BlendPassesTest, GlowBlendStage) {
    BlendRender render(tree.get());
    EXPECT_EQ(BlendRender::getBlendModeFromGlow(kGlowBlendMultiply), kBlendMultiply);
    EXPECT_EQ(BlendRender::getBlendModeFromGlow(kGlowBlendOverlay), kBlendOverlay);
    EXPECT_EQ(BlendRender::getBlendModeFromGlow(static_cast<GlowBlendMode>(9)), kBlendAdd);

    // Base (0.2, 0.4, 0.6) opaque with an opaque mid-grey glow: Add gives (0.7, 0.9, 1.1 -> 1),
    // Screen 1 - (1 - B)(1 - S) = (0.6, 0.7, 0.8). Where the glow is transparent the base comes
    // out unchanged, straight colour as everywhere else: (0.8, 0.4, 0.2, 0.5).
    auto base = MakeSharedTexture(2, 1, {ToRgba8(0.2, 0.4, 0.6, 1), ToRgba8(0.8, 0.4, 0.2, 0.5)});
    auto glow = MakeSharedTexture(2, 1, {ToRgba8(0.5, 0.5, 0.5, 1), kClear});
    std::vector<Rgba8> out = drawInto(2, 1, [&] { render.draw(base, glow, kGlowBlendAdd, 1.0f); });
    EXPECT_TRUE(PixelNear(out[0], ToRgba8(0.7, 0.9, 1.0, 1), 1));
    EXPECT_TRUE(PixelNear(out[1], ToRgba8(0.8, 0.4, 0.2, 0.5), 1));
    out = drawInto(2, 1, [&] { render.draw(base, glow, kGlowBlendScreen, 1.0f); });
    EXPECT_TRUE(PixelNear(out[0], ToRgba8(0.6, 0.7, 0.8, 1), 1));
    EXPECT_FALSE(Driver::GL()->glIsEnabled(GL_BLEND));
}

TEST_F(BlendPassesTest, MergeSumsWeightedPicturesAndIgnoresMissingOnes) {
    MergeRender merge(tree.get());
    auto grey = [](double v) { return MakeSolidTexture(1, 1, ToRgba8(v, v, v, 1)); };
    auto t0 = grey(0.2), t1 = grey(0.4), t2 = grey(0.2), t3 = grey(0.8);
    // rgb: 0.2 x 0.5 + 0.4 x 0.5 + (0.2 x 0.25 + 0.05) + (0.8 x 0 + 0.1) = 0.5
    std::vector<Rgba8> out = drawInto(1, 1, [&] {
        merge.draw({t0, t1, t2, t3}, {0.5f, 0, 0.5f, 0, 0.25f, 0.05f, 0, 0.1f});
    });
    EXPECT_TRUE(PixelNear(out[0], ToRgba8(0.5, 0.5, 0.5, 1), 1));
    // Two pictures: the entries 2 to 4 add nothing, whatever an earlier draw left.
    out = drawInto(1, 1, [&] { merge.draw({t0, t1}, {0.5f, 0, 0.5f, 0}); });
    EXPECT_TRUE(PixelNear(out[0], ToRgba8(0.3, 0.3, 0.3, 1), 1));

    std::vector<MergeData> data(1);
    MergeData::Alloc({1, 2, 3}, {1, 2, 3, 4, 5}, data);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].texture, 0u);
    MergeData::Alloc({7, 8}, {0.5f, 1, 2, 3}, data);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].texture, 8u);
    EXPECT_EQ(data[1].multiplier, 2);
    EXPECT_EQ(data[1].addend, 3);
}
