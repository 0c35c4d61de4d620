// Every test of this program runs on OpenGL ES 2 contexts: Mesa is told, before anything opens
// EGL, to offer no more than OpenGL ES 2.0, so the pool's OpenGL ES 3 request fails and it falls
// back to OpenGL ES 2 as on a device without OpenGL ES 3.
#include <gtest/gtest.h>

#include "Render/GPU/AEBlendPass2.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLShader.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const bool kOpenGLES2Only = LimitMesaToOpenGLES2();

class OpenGLES2Test : public GLTest {};

}  // namespace

TEST_F(OpenGLES2Test, PooledContextsAreOpenGLES2) {
    ASSERT_TRUE(kOpenGLES2Only);
    EXPECT_EQ(GLBase::GetOpenGLVersion(), 2);
}

TEST_F(OpenGLES2Test, Glsl3SourcesAreRefusedEveryTime) {
    GLShader modern("in vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                    "out vec4 c;\nvoid main() { c = vec4(1.0); }\n", true);
    testing::internal::CaptureStdout();
    modern.useProgram();
    modern.buildShader();
    modern.setUniform1f("anything", 1.0f);  // a no-op on program 0
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(modern.program(), 0u);
    EXPECT_EQ(CountOccurrences(log, "Does Not support 330 shader"), 2u) << log;

    // The same program in GLSL ES 1.00 builds without a version line.
    GLShader classic(
        "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
        "void main() { gl_FragColor = vec4(1.0); }\n", false);
    classic.buildShader();
    EXPECT_NE(classic.program(), 0u);
}

TEST_F(OpenGLES2Test, NoVertexArraysButPassesStillDraw) {
    GLTestTree tree(2, 1);
    EXPECT_EQ(tree.mSettings->glVersion(), 2);
    EXPECT_FALSE(tree.mSettings->vertexArraySupported());
    EXPECT_EQ(tree.mSettings->mVertexArray, 0u);
    tree.beginFrame();
    tree.mSettings->updateAfterDraw(TimeUnit());
    EXPECT_EQ(tree.mSettings->mVertexArray, 0u);

    const std::vector<Rgba8> picture = {{255, 0, 0, 255}, {0, 0, 255, 128}};
    auto input = MakeSharedTexture(2, 1, picture);
    auto target = MakeTargetTexture(2, 1);
    auto destination = std::make_shared<GLRenderDestination>(target);
    tree.mSettings->mFrameBufferManager->pushDestination(destination);
    tree.beginFrame();
    FullScreenRenderPass copy(&tree, false, 0, -1);
    copy.setJustCopy(true);
    ASSERT_TRUE(copy.draw(input, TimeUnit()));
    EXPECT_TRUE(PixelsNear(ReadTexture(*target), picture, 0));

    // A blend over a background, Screen: 1 - (1 - 1)(1 - 0) = 1 in red; blue at half alpha over
    // opaque black: colour 0.5 x black + 0.5 x Screen(black, blue) = half blue, and the output
    // alpha is the picture's own (0.5), as this pass writes it.
    auto background = MakeSolidTexture(2, 1, {0, 0, 0, 255});
    AEBlendPass2 blend(&tree);
    blend.setPreviousTexture(background);
    blend.setBlendMode(kBlendScreen);
    ASSERT_TRUE(blend.draw(input, TimeUnit()));
    tree.mSettings->mFrameBufferManager->popDestination();
    const std::vector<Rgba8> out = ReadTexture(*target);
    EXPECT_TRUE(PixelNear(out[0], {255, 0, 0, 255}, 1));
    EXPECT_TRUE(PixelNear(out[1], {0, 0, 128, 128}, 1));
}
