// The layer compositing pass on its own: background handling, program keys and degenerate
// mattes, on tiny pictures with values worked out by hand.
#include <gtest/gtest.h>

#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShaderManager.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// An orthographic projection of a w x h composition (points in pixels, y down after the pass's
// flip), as the compositions give it.
Mat4T<float> ortho(float w, float h) {
    Mat4T<float> m;
    m.elements[0] = 2.0f / w;
    m.elements[5] = 2.0f / h;
    m.elements[10] = -2.0f / 101.0f;
    m.elements[14] = -99.0f / 101.0f;
    m.translate(-w / 2.0f, -h / 2.0f, 0.0f);
    return m;
}

class CompositeRenderPassTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<GLTestTree>(4, 4);
    }
    void TearDown() override {
        tree.reset();
        GLTest::TearDown();
    }
    std::vector<Rgba8> drawInto(CompositeRenderPass& pass,
                                const std::shared_ptr<GLTexture>& background) {
        auto target = MakeSolidTexture(4, 4, {9, 9, 9, 9});
        auto destination = std::make_shared<GLRenderDestination>(target);
        tree->mSettings->mFrameBufferManager->pushDestination(destination);
        pass.draw(background, TimeUnit());
        tree->mSettings->mFrameBufferManager->popDestination();
        return ReadTexture(*target);
    }

    std::unique_ptr<GLTestTree> tree;
};

const Rgba8 kRed = {255, 0, 0, 255};
const Rgba8 kBlue = {0, 0, 255, 255};

}  // namespace

TEST_F(CompositeRenderPassTest, PartialQuadKeepsTheBackgroundBesideIt) {
    CompositeRenderPass pass(tree.get(), kBlendNormal, 0, 0, 0, false);
    pass.setProjection(ortho(4, 4));
    pass.setSourceSize(2, 4);  // the left half
    auto source = MakeSolidTexture(2, 4, kRed);
    auto background = MakeSolidTexture(4, 4, kBlue);
    pass.setSourceTexture(source);
    const std::vector<Rgba8> out = drawInto(pass, background);
    for (int y = 0; y < 4; ++y) {
        EXPECT_TRUE(PixelNear(out[static_cast<size_t>(y * 4 + 1)], kRed, 0));
        EXPECT_TRUE(PixelNear(out[static_cast<size_t>(y * 4 + 2)], kBlue, 0));
    }
    EXPECT_TRUE(PixelsNear(ReadTexture(*background), std::vector<Rgba8>(16, kBlue), 0));
    EXPECT_EQ(pass.shaderKey(), "ZE_Composite_Pass_0_0_1_0_0_0_0_1");
}

TEST_F(CompositeRenderPassTest, TransparentPlaceholderCountsAsNoBackground) {
    CompositeRenderPass pass(tree.get(), kBlendMultiply, 0, 0, 0, false);
    pass.setProjection(ortho(4, 4));
    pass.setSourceSize(4, 4);
    pass.setSourceTexture(MakeSolidTexture(4, 4, {255, 0, 0, 128}));
    auto placeholder = std::make_shared<GLTexture>(tree->mSettings->mTransparentTexture);
    const std::vector<Rgba8> out = drawInto(pass, placeholder);
    EXPECT_TRUE(PixelNear(out[5], {255, 0, 0, 128}, 1));
    EXPECT_EQ(pass.shaderKey(), "ZE_Composite_Pass_3_0_0_0_0_0_0_1");
    // The opacity is not part of the key; transparent over transparent gives the source.
    pass.setAlpha(0.5f);
    pass.setSourceTexture(MakeSolidTexture(4, 4, {200, 100, 50, 0}));
    const std::vector<Rgba8> clear = drawInto(pass, MakeSolidTexture(4, 4, {0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(clear[5], {200, 100, 50, 0}, 1));
    EXPECT_EQ(pass.shaderKey(), "ZE_Composite_Pass_3_0_1_0_0_0_0_1");
}

TEST_F(CompositeRenderPassTest, DegenerateMatteHidesOrShowsWhole) {
    for (int type : {1, 2}) {
        CompositeRenderPass pass(tree.get(), kBlendNormal, type, 0, 0, false);
        pass.setProjection(ortho(4, 4));
        pass.setSourceSize(4, 4);
        pass.setSourceTexture(MakeSolidTexture(4, 4, kRed));
        pass.setMatteTexture(MakeSolidTexture(4, 4, {255, 255, 255, 255}));
        Mat4T<float> flat;
        flat.scale(1.0f, 0.0f, 1.0f);  // collapses y
        pass.setMatteTransform(flat);
        pass.setMatteSize({4, 4});
        const std::vector<Rgba8> out = drawInto(pass, nullptr);
        EXPECT_TRUE(PixelNear(out[5], type == 1 ? Rgba8{255, 0, 0, 0} : kRed, 0)) << type;
    }
}

TEST_F(CompositeRenderPassTest, RotationAddsTheEdgeStrip) {
    CompositeRenderPass pass(tree.get(), kBlendNormal, 0, 0, 0, false);
    pass.setProjection(ortho(4, 4));
    pass.setSourceSize(2, 2);
    pass.setDrawEdge(true);
    EXPECT_FALSE(pass.checkRotation());
    Mat4T<float> turned;
    turned.rotateZ(0.3f);
    pass.setTransform(turned);
    EXPECT_TRUE(pass.checkRotation());
    // A full-output quad, untransformed, covers the output; a half one does not.
    pass.setTransform(Mat4T<float>());
    pass.setSourceSize(4, 4);
    pass.updateBuffer(false);
    EXPECT_TRUE(pass.checkFullScreenDraw());
    pass.setSourceSize(2, 4);
    pass.updateBuffer(false);
    EXPECT_FALSE(pass.checkFullScreenDraw());
}

// The source picture is read at the layer's texture coordinates, or at the output position when
// the layer asks for it (its own program, keyed "_s"); an upside-down picture is read from the
// other end. The 4 x 4 picture has red = 80 x column and green = 80 x row (rows bottom first);
// the layer covers the output's left half, so at the layer's coordinates an output pixel falls
// halfway between two picture columns (red 40 and 200 with linear filtering) and at the output
// position on one (red 0 and 80). Rows fall on rows: green 80 x row, or 80 x (3 - row) upside down.
TEST_F(CompositeRenderPassTest, SourceReadAtLayerOrOutputPositionAndUpsideDown) {
    std::vector<Rgba8> picture;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            picture.push_back(
                {static_cast<uint8_t>(80 * column), static_cast<uint8_t>(80 * row), 0, 255});
    struct Case {
        bool screen;
        bool upsideDown;
        uint8_t red[2];
        const char* key;
    };
    const Case cases[] = {
        {false, false, {40, 200}, "ZE_Composite_Pass_0_0_0_0_0_0_0_1"},
        {false, true, {40, 200}, "ZE_Composite_Pass_0_0_0_0_0_0_0_1"},
        {true, false, {0, 80}, "ZE_Composite_Pass_0_0_0_0_0_0_0_1_s"},
        {true, true, {0, 80}, "ZE_Composite_Pass_0_0_0_0_0_0_0_1_s"},
    };
    for (const Case& c : cases) {
        CompositeRenderPass pass(tree.get(), kBlendNormal, 0, 0, 0, false);
        pass.setProjection(ortho(4, 4));
        pass.setSourceSize(2, 4);
        pass.setUseScreenTexture(c.screen);
        auto source = MakeSharedTexture(4, 4, picture);
        source->upsideDown = c.upsideDown;
        OpenGLSuite* gl = Driver::GL();
        gl->glBindTexture(GL_TEXTURE_2D, source->id);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        pass.setSourceTexture(source);
        const std::vector<Rgba8> out = drawInto(pass, nullptr);
        for (int row = 0; row < 4; ++row) {
            const uint8_t green = static_cast<uint8_t>(80 * (c.upsideDown ? 3 - row : row));
            for (int column = 0; column < 2; ++column) {
                EXPECT_TRUE(PixelNear(out[static_cast<size_t>(row * 4 + column)],
                                      {c.red[column], green, 0, 255}, 1))
                    << c.screen << c.upsideDown << " row " << row << " column " << column << ": "
                    << ToString(out[static_cast<size_t>(row * 4 + column)]);
            }
        }
        EXPECT_EQ(pass.shaderKey(), c.key);
    }
}

// A picture laid one to one over a background of the output's size: both are read at texel
// centres, so unfiltered for the draw, and keep their own filters afterwards. Half-transparent
// red 60 x column over opaque blue 60 x row gives each channel s.a x S + (1 - s.a) x B.
// A background of another size is scaled by the read and stays filtered: a transparent source
// over a 2 x 1 background of blue 0 and 200 gives 0, 50, 150 and 200 across the 4 x 4 output.
TEST_F(CompositeRenderPassTest, PicturesOnPixelsAreReadExactlyAndKeepTheirFilters) {
    std::vector<Rgba8> red, blue;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            red.push_back({static_cast<uint8_t>(60 * column), 0, 0, 128});
            blue.push_back({0, 0, static_cast<uint8_t>(60 * row), 255});
        }
    }
    CompositeRenderPass pass(tree.get(), kBlendNormal, 0, 0, 0, false);
    pass.setProjection(ortho(4, 4));
    pass.setSourceSize(4, 4);
    auto source = MakeSharedTexture(4, 4, red);
    auto background = MakeSharedTexture(4, 4, blue);
    SetTextureFilters(*source, GL_LINEAR, GL_LINEAR);
    SetTextureFilters(*background, GL_NEAREST, GL_LINEAR);
    pass.setSourceTexture(source);
    const std::vector<Rgba8> out = drawInto(pass, background);
    const double share = 128.0 / 255.0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Rgba8 expected = ToRgba8(share * 60.0 * column / 255.0, 0.0,
                                           (1.0 - share) * 60.0 * row / 255.0, 1.0);
            const Rgba8 got = out[static_cast<size_t>(row * 4 + column)];
            EXPECT_TRUE(PixelNear(got, expected, 1))
                << row << "," << column << ": " << ToString(got);
        }
    }
    EXPECT_EQ(TextureFilters(*source), (std::array<int, 2>{GL_LINEAR, GL_LINEAR}));
    EXPECT_EQ(TextureFilters(*background), (std::array<int, 2>{GL_NEAREST, GL_LINEAR}));

    auto scaled = MakeSharedTexture(2, 1, {{0, 0, 0, 255}, {0, 0, 200, 255}});
    SetTextureFilters(*scaled, GL_LINEAR, GL_LINEAR);
    pass.setSourceTexture(MakeSolidTexture(4, 4, {0, 0, 0, 0}));
    const std::vector<Rgba8> stretched = drawInto(pass, scaled);
    const uint8_t blues[4] = {0, 50, 150, 200};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Rgba8 got = stretched[static_cast<size_t>(row * 4 + column)];
            EXPECT_TRUE(PixelNear(got, {0, 0, blues[column], 255}, 1))
                << row << "," << column << ": " << ToString(got);
        }
    }
}
