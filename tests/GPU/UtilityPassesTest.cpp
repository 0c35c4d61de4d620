/*
 * Draws tiny pictures of known texels through the utility render passes and compares what is read
 * back with values worked out by hand. In most tests the fixture pushes a fresh target on the
 * tree's framebuffer stack, lets the pass draw, pops it and reads the target. The passes draw into
 * whatever destination is current unless they were given an output texture of their own, so pushes
 * and pops must stay paired. Inputs are read back as well in several tests, because a pass must
 * not write to its source.
 */
#include <gtest/gtest.h>

#include "Render/GPU/DivideAlphaPass.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/FXAARenderPass.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/LocalBlendPass.h"
#include "Render/GPU/RotateRenderPass.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A 3 x 2 picture with six different colours, rows bottom first (GL order):
//   row 1:  D E F
//   row 0:  A B C
const Rgba8 A = {255, 0, 0, 255}, B = {0, 255, 0, 255}, C = {0, 0, 255, 255},
            D = {255, 255, 0, 255}, E = {0, 255, 255, 255}, F = {255, 0, 255, 255};
// Index is row * 3 + column, so D, the first texel of the upper row, is at 3. Six different
// colours give each mirroring or turn its own order.
const std::vector<Rgba8> kPicture = {A, B, C, D, E, F};

// Holds a GL tree whose framebuffer manager the passes and drawInto share; a pass built on another
// tree would not see the destination pushed here.
class UtilityPassesTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        treeHolder = std::make_unique<GLTestTree>(3, 2);
    }
    void TearDown() override {
        treeHolder.reset();
        GLTest::TearDown();
    }

    // Draws the pass into a fresh w x h texture pushed as the current destination.
    std::vector<Rgba8> drawInto(RenderPass& pass, const std::shared_ptr<GLTexture>& input, int w,
                                int h) {
        auto target = MakeTargetTexture(w, h);
        auto destination = std::make_shared<GLRenderDestination>(target);
        // The pass finds its target through this stack. The pop below runs whatever draw returns,
        // so a failed draw does not leave the target current for the next one.
        tree().mSettings->mFrameBufferManager->pushDestination(destination);
        drawn = pass.draw(input, TimeUnit());
        tree().mSettings->mFrameBufferManager->popDestination();
        return ReadTexture(*target);
    }

    GLTestTree& tree() { return *treeHolder; }

    std::unique_ptr<GLTestTree> treeHolder;
    // What the last draw in drawInto returned. It is kept here because drawInto returns the
    // texels, and a fatal assertion cannot be used in a function that returns a value.
    bool drawn = false;
};

}  // namespace

TEST_F(UtilityPassesTest, CopyKeepsOrMirrorsByOrientation) {
    // With 0 as the output texture the pass draws into the current destination, which drawInto
    // supplies.
    FullScreenRenderPass copy(&tree(), false, 0, -1);
    copy.buildShader();
    copy.setJustCopy(true);
    auto input = MakeSharedTexture(3, 2, kPicture);
    EXPECT_TRUE(PixelsNear(drawInto(copy, input, 3, 2), kPicture, 0));
    EXPECT_TRUE(drawn);
    // The pass leaves its input untouched.
    EXPECT_TRUE(PixelsNear(ReadTexture(*input), kPicture, 0));

    input->upsideDown = true;  // rows stored top first: drawn mirrored vertically
    EXPECT_TRUE(PixelsNear(drawInto(copy, input, 3, 2), {D, E, F, A, B, C}, 0));

    // A null input is answered with false; no destination is pushed around this call.
    EXPECT_FALSE(copy.draw(nullptr, TimeUnit()));
}

TEST_F(UtilityPassesTest, BackgroundModeLaysThePictureOverTheColour) {
    FullScreenRenderPass pass(&tree(), false, 0, -1);
    pass.buildShader();
    pass.setBackgroundColor(ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f));
    // transparent, opaque green, half-transparent blue
    auto input = MakeSharedTexture(3, 1, {{0, 0, 0, 0}, {0, 255, 0, 255}, {0, 0, 255, 128}});
    // The third texel shows that the input is taken as straight colour: blue 255 at alpha 128
    // contributes 255 x 0.502 = 128, where premultiplied input would contribute the full 255.
    const std::vector<Rgba8> out = drawInto(pass, input, 3, 1);
    EXPECT_TRUE(PixelNear(out[0], {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(out[1], {0, 255, 0, 255}, 0));
    // alpha = 0.502 + 1 x 0.498 = 1; colour = 0.498 red + 0.502 blue
    EXPECT_TRUE(PixelNear(out[2], {127, 0, 128, 255}, 1));

    // The pass has already drawn, so the new colour must reach the next draw. A transparent
    // background under a transparent texel gives 0 in alpha too.
    pass.setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(PixelNear(drawInto(pass, input, 3, 1)[0], {0, 0, 0, 0}, 0));
}

TEST_F(UtilityPassesTest, JustCopySwitchesProgramsOnlyWhenItChanges) {
    FullScreenRenderPass pass(&tree(), false, 0, -1);
    pass.buildShader();
    pass.setBackgroundColor(ColorT<float>(0.0f, 0.0f, 1.0f, 1.0f));
    // A transparent texel tells the two modes apart: over the background it comes out blue, as a
    // plain copy it stays 0.
    auto clear = MakeSolidTexture(1, 1, {0, 0, 0, 0});
    EXPECT_TRUE(PixelNear(drawInto(pass, clear, 1, 1)[0], {0, 0, 255, 255}, 0));
    EXPECT_FALSE(pass.shaderDirty());
    // Setting the value the pass already has must not mark the shader dirty; a real change does,
    // and the next draw then uses the other program.
    pass.setJustCopy(false);
    EXPECT_FALSE(pass.shaderDirty());
    pass.setJustCopy(true);
    EXPECT_TRUE(pass.shaderDirty());
    EXPECT_TRUE(PixelNear(drawInto(pass, clear, 1, 1)[0], {0, 0, 0, 0}, 0));
}

TEST_F(UtilityPassesTest, OwnOutputTextureAndCurrentDestination) {
    auto output = MakeTargetTexture(3, 2);
    // Given a texture id, the pass makes its own destination around that texture, so the draw
    // below needs no pushed one.
    FullScreenRenderPass pass(&tree(), false, output->id, -1);
    pass.setJustCopy(true);  // programs registered on demand
    EXPECT_TRUE(pass.useCustomOutputDestination());
    auto input = MakeSharedTexture(3, 2, kPicture);
    ASSERT_TRUE(pass.draw(input, TimeUnit()));
    ASSERT_NE(pass.getDestination(), nullptr);
    EXPECT_EQ(pass.getOutputTexture()->id, output->id);
    EXPECT_EQ(tree().mSettings->mFrameBufferManager->depth(), 0u);  // pushed and popped
    EXPECT_TRUE(PixelsNear(ReadTexture(*output), kPicture, 0));

    // This pass has both an output texture and the switch to the current destination; the switch
    // wins, and the picture goes to the pushed target.
    FullScreenRenderPass current(&tree(), false, output->id, -1);
    current.setJustCopy(true);
    current.setUseCurrentDestination(true);
    auto other = MakeTargetTexture(3, 2);
    auto destination = std::make_shared<GLRenderDestination>(other);
    tree().mSettings->mFrameBufferManager->pushDestination(destination);
    ASSERT_TRUE(current.draw(MakeSolidTexture(3, 2, A), TimeUnit()));
    tree().mSettings->mFrameBufferManager->popDestination();
    EXPECT_EQ(current.getDestination(), nullptr);  // never made
    EXPECT_EQ(ReadTexture(*other)[5], A);
    // The first pass's picture is still there. Had the second pass drawn into its output texture,
    // all six texels would be A.
    EXPECT_TRUE(PixelsNear(ReadTexture(*output), kPicture, 0));
}

TEST_F(UtilityPassesTest, RotationTurnsByQuarterTurns) {
    // Output rows bottom first, worked out from the pass's corner table: type 1 samples
    // u = (1 - y) / 2, v = (1 + x) / 2; type 2 u = (1 - x) / 2, v = (1 - y) / 2; type 3
    // u = (1 + y) / 2, v = (1 - x) / 2 (x, y the output's clip coordinates).
    struct Case {
        RotationType type;
        int width, height;
        std::vector<Rgba8> expected;
    };
    // The quarter turn traced for its first texel: in a 2 x 3 output the centre is x = -1/2, y =
    // -2/3, so u = 5/6 and v = 1/4, which is column 2 of row 0: C. For three quarters the same
    // texel gives u = 1/6, v = 3/4: D.
    const Case cases[] = {
        {kRotationNone, 3, 2, {A, B, C, D, E, F}},
        {kRotationQuarter, 2, 3, {C, F, B, E, A, D}},
        {kRotationHalf, 3, 2, {F, E, D, C, B, A}},
        {kRotationThreeQuarter, 2, 3, {D, A, E, B, F, C}},
    };
    auto input = MakeSharedTexture(3, 2, kPicture);
    for (const Case& c : cases) {
        // The pass is given the input's size; width and height report the output's, swapped for
        // quarter and three-quarter turns.
        RotateRenderPass pass(&tree(), 3, 2, c.type);
        EXPECT_EQ(pass.width(false), c.width);
        EXPECT_EQ(pass.height(false), c.height);
        EXPECT_TRUE(PixelsNear(drawInto(pass, input, c.width, c.height), c.expected, 0))
            << "type " << c.type;
        pass.unprepare();
    }
    EXPECT_TRUE(PixelsNear(ReadTexture(*input), kPicture, 0));

    // An upside-down input is turned the right way up first.
    input->upsideDown = true;
    RotateRenderPass none(&tree(), 3, 2, kRotationNone);
    EXPECT_TRUE(PixelsNear(drawInto(none, input, 3, 2), {D, E, F, A, B, C}, 0));
}

TEST(RotateRenderPass, AnglesMapToQuarterTurns) {
    // Pairs on both sides of each limit: 46 to 135 is a quarter turn, 136 to 225 a half, 226 to
    // 315 three quarters, and the rest none. Angles outside 0 to 360 wrap first, so -90 counts as
    // 270 and 450 as 90.
    const int angles[] = {45, 46, 135, 136, 225, 226, 315, 316, -90, 450};
    const RotationType types[] = {kRotationNone,         kRotationQuarter, kRotationQuarter,
                                  kRotationHalf,         kRotationHalf,    kRotationThreeQuarter,
                                  kRotationThreeQuarter, kRotationNone,    kRotationThreeQuarter,
                                  kRotationQuarter};
    for (size_t i = 0; i < std::size(angles); ++i) {
        EXPECT_EQ(RotateRenderPass::RotationTypeFromAngle(angles[i]), types[i]) << angles[i];
    }
    // Constructing the pass from an angle and asking for its sizes works without a tree, so this
    // test needs no GL context.
    RotateRenderPass pass(nullptr, 1920, 1080, 90);
    EXPECT_EQ(pass.rotationType(), kRotationQuarter);
    EXPECT_EQ(pass.width(false), 1080);
    EXPECT_EQ(pass.height(false), 1920);
}

TEST_F(UtilityPassesTest, DivideAlphaStraightensPremultipliedColour) {
    DivideAlphaPass pass(&tree());
    // (0.25, 0.25, 0.25, 0.5) premultiplied is (0.5, 0.5, 0.5) straight; alpha 0 passes as is.
    const std::vector<Rgba8> picture = {
        ToRgba8(0.25, 0.25, 0.25, 0.5), {10, 20, 30, 0}, {51, 102, 153, 255}};
    auto input = MakeSharedTexture(3, 1, picture);
    const std::vector<Rgba8> out = drawInto(pass, input, 3, 1);
    // In bytes: 64 / 128 = 0.5, so the colour becomes about 128 while alpha stays 128. Rounding to
    // bytes accounts for the tolerance of 1.
    EXPECT_TRUE(PixelNear(out[0], ToRgba8(0.5, 0.5, 0.5, 0.5), 1));
    EXPECT_TRUE(PixelNear(out[1], {10, 20, 30, 0}, 0));
    EXPECT_TRUE(PixelNear(out[2], {51, 102, 153, 255}, 0));
    EXPECT_TRUE(PixelsNear(ReadTexture(*input), picture, 0));

    // The copy is taken from a pass that has already drawn, and must be able to draw by itself
    // with the same result.
    DivideAlphaPass copy(pass);
    EXPECT_TRUE(PixelNear(drawInto(copy, input, 3, 1)[0], ToRgba8(0.5, 0.5, 0.5, 0.5), 1));
}

TEST_F(UtilityPassesTest, LocalBlendTouchesOnlyTheRectangle) {
    // A 4 x 4 view: the rectangle (1, 1, 2, 2) is the centre quarter.
    std::vector<Rgba8> view(16);
    // Red rises and green falls by 10 per texel, 150 and 105 at the last, so each texel is unique
    // and a shifted or mirrored read inside the rectangle shows.
    for (int i = 0; i < 16; ++i) view[i] = {uint8_t(10 * i), uint8_t(255 - 10 * i), 7, 255};
    auto source = MakeSharedTexture(4, 4, view);
    auto target = MakeSolidTexture(4, 4, {1, 2, 3, 4});
    LocalBlendPass pass(&tree());
    pass.setViewSize(4, 4);
    pass.setRect(RectT<float>(1, 1, 2, 2));
    GLRenderDestination destination(target);
    // This pass's draw takes no time and is used without the framebuffer manager: it draws into
    // the framebuffer bound here.
    destination.bind(false);
    pass.draw(source);
    const std::vector<Rgba8> out = ReadTexture(*target);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Corner (1, 1) with size 2 x 2 covers rows and columns 1 and 2; the other twelve
            // texels must keep the target's colour.
            const bool inside = row >= 1 && row <= 2 && col >= 1 && col <= 2;
            const Rgba8 expected = inside ? view[row * 4 + col] : Rgba8{1, 2, 3, 4};
            EXPECT_TRUE(PixelNear(out[row * 4 + col], expected, 0)) << row << "," << col;
        }
    }
}

TEST_F(UtilityPassesTest, FXAAKeepsFlatAreasAndSoftensAHardEdge) {
    // The tree has the size of the 4 x 4 pictures, unlike the fixture's 3 x 2 one. Its own manager
    // must get the destination, which stays pushed for both draws.
    GLTestTree flatTree(4, 4);
    FXAARenderPass pass(&flatTree);
    auto flat = MakeSolidTexture(4, 4, {90, 120, 200, 255});
    auto target = MakeTargetTexture(4, 4);
    auto destination = std::make_shared<GLRenderDestination>(target);
    flatTree.mSettings->mFrameBufferManager->pushDestination(destination);
    ASSERT_TRUE(pass.draw(flat, TimeUnit()));
    for (const Rgba8& p : ReadTexture(*target)) EXPECT_TRUE(PixelNear(p, {90, 120, 200, 255}, 1));

    // A diagonal staircase between black and white: some edge pixel takes an in-between grey.
    std::vector<Rgba8> stairs(16);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Row 0 has three white texels, row 3 none, so the edge steps by one texel per row.
            stairs[row * 4 + col] = col > row ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
        }
    }
    auto edge = MakeSharedTexture(4, 4, stairs);
    ASSERT_TRUE(pass.draw(edge, TimeUnit()));
    flatTree.mSettings->mFrameBufferManager->popDestination();
    bool softened = false;
    // Red alone is enough for grey. The limits 20 and 235 keep texels that are almost black or
    // white from counting as softened.
    for (const Rgba8& p : ReadTexture(*target)) softened = softened || (p[0] > 20 && p[0] < 235);
    EXPECT_TRUE(softened);
    EXPECT_TRUE(PixelsNear(ReadTexture(*edge), stairs, 0));
}
