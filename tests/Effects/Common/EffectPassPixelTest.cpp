// The shared effect pass: an upside-down input comes out upright, no input draws nothing and
// leaves the destination alone, instances of one effect share a program, a program that does
// not build skips the effect, and a released pass draws again.
#include <gtest/gtest.h>

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/RenderEffect.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// rgb -> 1 - rgb, alpha kept; or a fragment text of the test's choosing.
const char kInvert[] =
    "varying highp vec2 textureCoords;\n"
    "uniform sampler2D texture_q1k;\n"
    "void main() {\n"
    "    vec4 c = texture2D(texture_q1k, textureCoords);\n"
    "    gl_FragColor = vec4(vec3(c.a) - c.rgb, c.a);\n"
    "}\n";

// Smallest effect that runs one EffectPass: the constructor registers the program, drawSelf binds
// and draws, unprepare releases. mPass is public so that the tests can compare program pointers
// directly.
class PassTestEffect : public RenderEffect {
public:
    PassTestEffect(RenderLayer* layer, const char* fragment = kInvert)
        : RenderEffect(layer, "TL_Test_Pass"), mPass("TL_Test_Pass", fragment) {
        mPass.registerProgram(layer);
    }
    // The order matters: begin must have returned a program before draw is called. A missing input
    // or a null program ends in false, which the tests see as an undrawn picture.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) override {
        if (!input) return false;
        if (mPass.begin(mParent, *input) == nullptr) return false;
        mPass.draw();
        return true;
    }
    void unprepare() override { mPass.release(); }
    EffectPass mPass;
};

// Gives each test a fresh 4 x 2 tree. It is made after the base fixture is set up and dropped
// before that fixture is torn down.
class EffectPassTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mTree = std::make_unique<GLTestTree>(4, 2);
    }
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<GLTestTree> mTree;
};

// Columns red, green, blue, half-transparent white; the bottom row darker.
Rgba8 sample(int x, int y) {
    // Row 0 is the top. The rows differ so that a vertical flip shows: red inverts to (0, 255,
    // 255, 255) in the top row but to (127, 255, 255, 255) in the bottom one, far outside the
    // tolerance of 1.
    const uint8_t v = y == 0 ? 255 : 128;
    switch (x) {
        case 0:
            return {v, 0, 0, 255};
        case 1:
            return {0, v, 0, 255};
        case 2:
            return {0, 0, v, 255};
        default:
            // This column is the same in both rows. Its colour is premultiplied, so white at half
            // alpha is 128 in every channel.
            return {128, 128, 128, 128};
    }
}

}  // namespace

TEST_F(EffectPassTest, InvertsUprightAndUpsideDownInputAlike) {
    PassTestEffect effect(mTree.get());
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        DrawnPicture out = RunEffect(*mTree, effect, MakePicture(4, 2, sample, upsideDown), 4, 2);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const Rgba8 in = sample(x, y);
                // The shader subtracts from alpha, not from 1, so the expected value does too:
                // (128, 128, 128, 128) becomes (0, 0, 0, 128). No sample channel exceeds its
                // alpha, so the subtraction cannot go below zero.
                const Rgba8 expected{static_cast<uint8_t>(in[3] - in[0]),
                                     static_cast<uint8_t>(in[3] - in[1]),
                                     static_cast<uint8_t>(in[3] - in[2]), in[3]};
                EXPECT_TRUE(PixelNear(out.at(x, y), expected, 1)) << x << "," << y;
            }
        }
    }
}

TEST_F(EffectPassTest, NoInputDrawsNothingAndKeepsTheDestination) {
    PassTestEffect effect(mTree.get());
    // A known, non-zero colour in the destination makes even a clear visible; the comparison below
    // therefore allows no deviation.
    std::shared_ptr<GLTexture> target = MakeSolidTexture(4, 2, {9, 8, 7, 6});
    auto destination = std::make_shared<GLRenderDestination>(target);
    mTree->mSettings->mFrameBufferManager->pushDestination(destination);
    EXPECT_FALSE(effect.draw(nullptr, TimeUnit()));
    mTree->mSettings->mFrameBufferManager->popDestination();
    for (const Rgba8& p : ReadTexture(*target)) EXPECT_TRUE(PixelNear(p, {9, 8, 7, 6}, 0));
}

TEST_F(EffectPassTest, InstancesShareOneProgramThatSurvivesRelease) {
    PassTestEffect first(mTree.get());
    PassTestEffect second(mTree.get());
    auto input = MakePatch(4, 2, {255, 0, 0, 255});
    ASSERT_TRUE(RunEffect(*mTree, first, input, 4, 2).drawn);
    ASSERT_TRUE(RunEffect(*mTree, second, input, 4, 2).drawn);
    EXPECT_EQ(first.mPass.program(), second.mPass.program());
    // Kept before the release, because first reports null afterwards. The second effect still
    // holds the program, so drawing first again must find the same pointer rather than a new one.
    GLShader* shared = first.mPass.program();
    first.unprepare();
    EXPECT_EQ(first.mPass.program(), nullptr);
    DrawnPicture again = RunEffect(*mTree, first, input, 4, 2);
    EXPECT_TRUE(again.drawn);
    EXPECT_EQ(first.mPass.program(), shared);
    EXPECT_TRUE(PixelNear(again.at(0, 0), {0, 255, 255, 255}, 1));
}

TEST_F(EffectPassTest, AProgramThatDoesNotBuildSkipsTheEffect) {
    // The undeclared name makes the fragment shader fail to compile, so begin returns null and the
    // picture stays fully transparent.
    PassTestEffect broken(mTree.get(), "void main() { gl_FragColor = nonsense; }\n");
    DrawnPicture out = RunEffect(*mTree, broken, MakePatch(4, 2, {255, 0, 0, 255}), 4, 2);
    EXPECT_FALSE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(0, 0), {0, 0, 0, 0}, 0));
}

TEST_F(EffectPassTest, TemporaryTargetsComeFromThePoolAndRestoreTheDestination) {
    // A zero side and a side one above the limit both give null.
    EXPECT_EQ(EffectTempTexture(mTree.get(), 0, 4), nullptr);
    EXPECT_EQ(EffectTempTexture(mTree.get(), 4, kMaxEffectTextureSide + 1), nullptr);
    // Sides the GL allows, but more pixels than 8192 x 8192 (1 GB): refused before the GL is
    // asked.
    EXPECT_EQ(EffectTempTexture(mTree.get(), 8193, 8192), nullptr);
    std::shared_ptr<GLTexture> temp = EffectTempTexture(mTree.get(), 4, 2);
    ASSERT_NE(temp, nullptr);
    std::shared_ptr<GLTexture> target = MakeTargetTexture(4, 2);
    auto destination = std::make_shared<GLRenderDestination>(target);
    mTree->mSettings->mFrameBufferManager->pushDestination(destination);
    PassTestEffect effect(mTree.get());
    auto input = MakePatch(4, 2, {0, 0, 255, 255});
    // The effect's own result passes through the helper. The draw must land in temp, where blue
    // inverts to yellow, while the pushed destination still wants its own texture afterwards.
    EXPECT_TRUE(WithTempTarget(mTree.get(), temp, [&] { return effect.draw(input, TimeUnit()); }));
    EXPECT_EQ(destination->wantedTexture(), target);
    mTree->mSettings->mFrameBufferManager->popDestination();
    EXPECT_TRUE(PixelNear(ReadTexture(*temp)[0], {255, 255, 0, 255}, 1));
}
