// The keying effects against formulas worked out here from their definitions: the chroma key's
// distance in the Cb/Cr plane of BT.709 limited-range YCbCr with its smoothness and spill bands,
// the clean-up passes (erosion, feather), the multiple colour key, colour matte removal and the
// edge choker.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Color/ColorTestSupport.h"
#include "Render/Effects/Keying/ChromaKeyEffect.h"
#include "Render/Effects/Keying/EdgeChokerEffect.h"
#include "Render/Effects/Keying/KeyingFeatherRender.h"
#include "Render/Effects/Keying/MultipleColorKeyEffect.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class KeyingTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mTree = std::make_unique<GLTestTree>(kBlock, 4 * kBlock);
    }
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<RenderEffect> make(const char* name) {
        std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(name, mTree.get()));
        EXPECT_NE(effect, nullptr) << name;
        return effect;
    }
    std::unique_ptr<GLTestTree> mTree;
};

// (Cb, Cr) of a colour, 0..1.
void chroma(double r, double g, double b, double& cb, double& cr) {
    cb = -0.100644 * r - 0.338572 * g + 0.439216 * b + 0.501961;
    cr = 0.439216 * r - 0.398942 * g - 0.040274 * b + 0.501961;
}

// The key of a uniform region: the distance from the nearest key (thousandths for the bands).
Rgba8 keyed(Rgba8 in, const std::vector<std::array<double, 3>>& keys, double similarity = 150,
            double smoothness = 70, double spill = 300) {
    const double r = Unit(in[0]), g = Unit(in[1]), b = Unit(in[2]);
    double cb = 0, cr = 0;
    chroma(r, g, b, cb, cr);
    double d = 1e9;
    for (const auto& key : keys) {
        double kb = 0, kr = 0;
        chroma(key[0], key[1], key[2], kb, kr);
        d = std::min(d, std::hypot(cb - kb, cr - kr));
    }
    const double base = d - similarity / 1000.0;
    const double mask = std::pow(Clamp01(base / (smoothness / 1000.0)), 1.5);
    const double spillAmount = std::pow(Clamp01(base / (spill / 1000.0)), 1.5);
    const double luma = Clamp01(0.2126 * r + 0.7152 * g + 0.0722 * b);
    return ToRgba8(luma * (1 - spillAmount) + r * spillAmount,
                   luma * (1 - spillAmount) + g * spillAmount,
                   luma * (1 - spillAmount) + b * spillAmount, Unit(in[3]) * mask);
}

const std::vector<std::array<double, 3>> kGreen = {{0, 1, 0}};

struct KeyRow {
    const char* what;
    const char* name;
    std::function<void(RenderEffect&)> configure;
    PixelPairs pixels;
};

}  // namespace

TEST_F(KeyingTest, FormulasOfTheKeysAndMatteEffects) {
    const Rgba8 kNearGreen{102, 255, 102, 255}, kTeal{30, 160, 120, 255};
    const KeyRow rows[] = {
        {"chroma key defaults",
         "ZE_Chroma_Key",
         nullptr,
         {{{0, 255, 0, 255}, {182, 182, 182, 0}},
          {kNearGreen, {202, 215, 202, 199}},
          {kTeal, keyed(kTeal, kGreen)},
          {{255, 0, 0, 255}, {255, 0, 0, 255}}}},
        // The camera's settings; the key colour's alpha plays no part.
        {"chroma key on blue, similarity 70, smoothness 50, spill 50",
         "ZE_Chroma_Key",
         [](RenderEffect& e) {
             auto& key = static_cast<ChromaKeyEffect&>(e);
             key.setKeyColor(ColorT<float>(0, 0, 1, 0.2f));
             key.setSimilarity(70);
             key.setSmoothness(50);
             key.setSpillReduce(50);
         },
         {{{0, 0, 255, 255}, keyed({0, 0, 255, 255}, {{0, 0, 1}}, 70, 50, 50)},
          {{60, 60, 230, 200}, keyed({60, 60, 230, 200}, {{0, 0, 1}}, 70, 50, 50)},
          {kNearGreen, kNearGreen}}},
        // Background white: (0.75, 0.5, 0.5) at alpha 0.5 was (0.5, 0, 0).
        {"matte removal on white",
         "ADBE Remove Color Matting",
         [](RenderEffect& e) {
             SetStream(e, "ADBE Remove Color Matting-0001",
                       PropertyValue(ColorT<float>(1, 1, 1, 1)));
         },
         {{{191, 128, 128, 128}, {128, 2, 2, 128}}, {{10, 20, 30, 255}, {10, 20, 30, 255}}}},
        {"matte removal on black",
         "ADBE Remove Color Matting",
         nullptr,
         {{{64, 32, 0, 128}, {128, 64, 0, 128}}, {{9, 8, 7, 0}, {9, 8, 7, 0}}}},
        // Without a width or margins the choker squares the alpha.
        {"edge choker as templates make it",
         "ZE_EdgeChokerEffect",
         nullptr,
         {{{200, 100, 50, 128}, {200, 100, 50, 64}}, {{1, 2, 3, 255}, {1, 2, 3, 255}}}},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<RenderEffect> effect = make(row.name);
        ASSERT_NE(effect, nullptr);
        if (row.configure) row.configure(*effect);
        ExpectBlocks(*mTree, *effect, row.pixels);
    }
}

TEST_F(KeyingTest, MultipleColorKeyKeysTheNearestOfItsColours) {
    // Not in the registry: made directly.
    EXPECT_EQ(RenderEffectManager::createEffect(MultipleColorKeyEffect::kMatchName, mTree.get()),
              nullptr);
    MultipleColorKeyEffect effect(mTree.get());
    const Rgba8 kNearGreen{102, 255, 102, 255}, kPurple{140, 30, 200, 255};
    ExpectBlocks(*mTree, effect,
                 {{{0, 255, 0, 255}, {182, 182, 182, 0}}, {kNearGreen, keyed(kNearGreen, kGreen)}});

    // Four colours keep the first three; magenta in slot 1 keys like any other slot.
    effect.setKeyColor({ColorT<float>(0, 0, 1, 1), ColorT<float>(1, 0, 1, 1),
                        ColorT<float>(0, 1, 0, 1), ColorT<float>(1, 0, 0, 1)});
    EXPECT_EQ(effect.keyColors().size(), 3u);
    const std::vector<std::array<double, 3>> keys = {{0, 0, 1}, {1, 0, 1}, {0, 1, 0}};
    ExpectBlocks(*mTree, effect,
                 {{{255, 0, 255, 255}, keyed({255, 0, 255, 255}, keys)},
                  {kPurple, keyed(kPurple, keys)},
                  {{255, 0, 0, 255}, keyed({255, 0, 0, 255}, keys)}});

    // No colour at all: every slot is far away, every pixel passes.
    effect.setKeyColor({});
    EXPECT_EQ(effect.chromaKeys()[2], Vec2T<float>(9.0f, 9.0f));
    effect.setSimilarity(5000);
    ExpectBlocks(*mTree, effect, {{{0, 255, 0, 255}, {0, 255, 0, 255}}, {kPurple, kPurple}});

    effect.setSimilarity(0);
    EXPECT_EQ(effect.similarity(), 1.0f);
    effect.setEdgeFeather(-3);
    EXPECT_EQ(effect.edgeFeather(), 0.0f);
    effect.setEdgeThin(25);
    EXPECT_EQ(effect.edgeThin(), 10.0f);
    MultipleColorKeyEffect copy(effect);
    EXPECT_EQ(copy.edgeThin(), 10.0f);
    EXPECT_EQ(copy.chromaKeys()[0], Vec2T<float>(9.0f, 9.0f));
}

// A 32-wide picture, left half opaque grey, right half pure green (keyed out), read with linear
// filtering as the tree's pictures are: the clean-up passes work on the edge between them.
TEST_F(KeyingTest, EdgeThinErodesAndEdgeFeatherSoftensTheMatte) {
    constexpr int kWide = 32;
    GLTestTree tree(kWide, 4);
    auto halves = [](int x, int) {
        return x < kWide / 2 ? Rgba8{128, 128, 128, 255} : Rgba8{0, 255, 0, 255};
    };
    auto run = [&](float thin, float feather, bool upsideDown, ChromaKeyEffect* keep = nullptr) {
        ChromaKeyEffect local(&tree);
        ChromaKeyEffect& effect = keep != nullptr ? *keep : local;
        SetNumber(effect, "ZE_Chroma_Key-0005", thin);
        SetNumber(effect, "ZE_Chroma_Key-0006", feather);
        return RunEffect(tree, effect, MakePicture(kWide, 4, halves, upsideDown, true), kWide, 4);
    };
    const Rgba8 kGrey{128, 128, 128, 255}, kKeyed{182, 182, 182, 0};
    // Thin 0.05 counts as off: the key alone.
    DrawnPicture plain = run(0.05f, 0.0f, false);
    ASSERT_TRUE(plain.drawn);
    EXPECT_TRUE(PixelNear(plain.at(12, 1), kGrey, 1));
    EXPECT_TRUE(PixelNear(plain.at(15, 1), kGrey, 1));
    EXPECT_TRUE(PixelNear(plain.at(20, 1), kKeyed, 1));
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        // Thin 2: grey within two texels of the keyed half loses its alpha, not its colour.
        DrawnPicture thin = run(2.0f, 0.0f, upsideDown);
        ASSERT_TRUE(thin.drawn);
        EXPECT_TRUE(PixelNear(thin.at(13, 0), kGrey, 1));
        EXPECT_TRUE(PixelNear(thin.at(15, 3), {128, 128, 128, 0}, 1));
        // Feather 2: the alpha falls smoothly across the edge, the key pass's colours stay.
        DrawnPicture soft = run(0.0f, 2.0f, upsideDown);
        ASSERT_TRUE(soft.drawn);
        EXPECT_GT(soft.at(12, 1)[3], 230);
        EXPECT_LT(soft.at(20, 1)[3], 25);
        for (int x = 12; x < 20; ++x) EXPECT_GT(soft.at(x, 1)[3], soft.at(x + 1, 1)[3]) << x;
        EXPECT_TRUE(PixelNear(soft.at(12, 1), {128, 128, 128, soft.at(12, 1)[3]}, 1));
        EXPECT_TRUE(PixelNear(soft.at(20, 1), {182, 182, 182, soft.at(20, 1)[3]}, 1));
        // Both: the feather softens the eroded matte.
        DrawnPicture both = run(2.0f, 2.0f, upsideDown);
        ASSERT_TRUE(both.drawn);
        EXPECT_LT(both.at(14, 1)[3], soft.at(14, 1)[3]);
    }
    // A feather of 0.3 blurs by one texel: radius 4.
    ChromaKeyEffect effect(&tree);
    ASSERT_TRUE(run(0.0f, 0.3f, false, &effect).drawn);
    ASSERT_NE(effect.featherRender(), nullptr);
    EXPECT_EQ(effect.featherRender()->radius(), 4);
    EXPECT_EQ(effect.featherRender()->sigma(), 1.0f);
    effect.unprepare();
    EXPECT_EQ(effect.featherRender(), nullptr);
}

// The feather on a hand-made alpha step: its alpha against a Gaussian of sigma 2 (radius 6,
// truncated and normalised, edge texels repeated), its colour the input's, column by column.
TEST_F(KeyingTest, FeatherBlursTheAlphaAndKeepsTheColour) {
    constexpr int kWide = 16;
    auto step = [](int x, int) {
        return Rgba8{static_cast<uint8_t>(10 * x), 100, static_cast<uint8_t>(200 - 5 * x),
                     static_cast<uint8_t>(x < kWide / 2 ? 255 : 0)};
    };
    auto gaussianAlpha = [&](int x) {
        double total = 0, opaque = 0;
        for (int i = -6; i <= 6; ++i) {
            const double w = std::exp(-(i * i) / 8.0);
            total += w;
            if (std::min(std::max(x + i, 0), kWide - 1) < kWide / 2) opaque += w;
        }
        return opaque / total;
    };
    KeyingFeatherRender feather;
    feather.calculateSampleRadiusAndSigmaFromPixel(2.0f);
    ASSERT_EQ(feather.radius(), 6);
    std::shared_ptr<GLTexture> target = MakeTargetTexture(kWide, 2);
    auto destination = std::make_shared<GLRenderDestination>(target);
    mTree->mSettings->mFrameBufferManager->pushDestination(destination);
    mTree->beginFrame();
    EXPECT_TRUE(
        feather.draw(mTree.get(), Vec2i(kWide, 2), MakePicture(kWide, 2, step, false, true)));
    mTree->mSettings->mFrameBufferManager->popDestination();
    const std::vector<Rgba8> out = ReadTexture(*target);
    for (int x = 0; x < kWide; ++x) {
        const Rgba8 in = step(x, 0);
        EXPECT_TRUE(PixelNear(out[static_cast<size_t>(x)],
                              {in[0], in[1], in[2], ToByte(gaussianAlpha(x))}, 1))
            << x;
    }
}

// A feather whose kernel has no taps writes a copy of its input, never what the destination held.
TEST_F(KeyingTest, FeatherWithoutTapsCopiesItsInput) {
    KeyingFeatherRender feather;
    EXPECT_EQ(feather.radius(), 4);
    feather.setBlurScale(2.4f);
    EXPECT_EQ(feather.radius(), 4);  // rounds to the fresh kernel's 2: unchanged
    feather.setBlurScale(3.0f);
    EXPECT_EQ(feather.radius(), 8);
    feather.setBlurScale(2.0f);
    EXPECT_EQ(feather.radius(), 6);
    feather.calculateSampleRadiusAndSigmaFromPixel(0.3f);
    EXPECT_EQ(feather.radius(), 0);
    std::shared_ptr<GLTexture> target = MakeSolidTexture(4, 4, {9, 9, 9, 9});
    auto destination = std::make_shared<GLRenderDestination>(target);
    mTree->mSettings->mFrameBufferManager->pushDestination(destination);
    mTree->beginFrame();
    EXPECT_TRUE(feather.draw(mTree.get(), Vec2i(4, 4), MakePatch(4, 4, {10, 20, 30, 40})));
    mTree->mSettings->mFrameBufferManager->popDestination();
    for (const Rgba8& p : ReadTexture(*target)) EXPECT_TRUE(PixelNear(p, {10, 20, 30, 40}, 0));
}

// Margins cut the layer: rows with v below 0.25 (the bottom two of eight) turn transparent.
TEST_F(KeyingTest, EdgeChokerClipsToItsMargins) {
    GLTestTree tree(4, 8);
    EdgeChokerEffect choker(&tree);
    choker.setClip(0.25f, 0.0f, 0.0f, 0.0f);
    DrawnPicture out = RunEffect(tree, choker, MakePatch(4, 8, {50, 60, 70, 255}), 4, 8);
    ASSERT_TRUE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(1, 1), {50, 60, 70, 255}, 1));
    EXPECT_TRUE(PixelNear(out.at(1, 7), {50, 60, 70, 0}, 1));
    EXPECT_TRUE(choker.hasAnimation());

    // Width 2 on a picture whose right half is transparent: opaque pixels within two texels of
    // it lose their alpha, those further keep it.
    GLTestTree wide(32, 4);
    EdgeChokerEffect edge(&wide);
    edge.setEdgeWidth(2.0f);
    auto halves = [](int x, int) {
        return Rgba8{90, 80, 70, static_cast<uint8_t>(x < 16 ? 255 : 0)};
    };
    for (bool upsideDown : {false, true}) {
        DrawnPicture choked =
            RunEffect(wide, edge, MakePicture(32, 4, halves, upsideDown, true), 32, 4);
        ASSERT_TRUE(choked.drawn);
        EXPECT_TRUE(PixelNear(choked.at(13, 1), {90, 80, 70, 255}, 1));
        EXPECT_TRUE(PixelNear(choked.at(15, 2), {90, 80, 70, 0}, 1));
    }
}
