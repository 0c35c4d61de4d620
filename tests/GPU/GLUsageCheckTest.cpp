// The GL usage check (Render/GPU/GLUsageCheck.h) finds each kind of fault it knows, and the
// same work done right passes it: a texture sampled while attached to the framebuffer drawn
// into, a texture drawn in one context and sampled in another without a fence, a CPU copy of a
// picture drawn into since the context last finished. The faults are counted here instead of
// aborting the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/GLUsageCheck.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// The check is set up when the driver's table is filled, at the first GL use of the process.
const bool kCheckAsked = setenv("TOLVANE_GL_CHECK", "1", 0) == 0;

const char kVertex[] =
    "attribute vec2 position;\n"
    "varying vec2 coords;\n"
    "void main() { coords = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char kFragment[] =
    "varying vec2 coords;\n"
    "uniform sampler2D picture;\n"
    "void main() { gl_FragColor = texture2D(picture, coords) + vec4(0.25); }\n";
const float kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

class GLUsageCheckTest : public GLTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kCheckAsked);
        GLTest::SetUp();
        ASSERT_TRUE(GLUsageCheck::Enabled());
        GLUsageCheck::SetAbortOnFault(false);
        mShader = std::make_unique<GLShader>(kVertex, kFragment, false);
        mShader->addAttributeBinding("position", 0);
        mPicture = MakeSolidTexture(8, 8, Rgba8{10, 20, 30, 255});
        mTarget = MakeTargetTexture(8, 8);
    }
    void TearDown() override {
        mShader.reset();
        mPicture.reset();
        mTarget.reset();
        GLUsageCheck::SetAbortOnFault(true);
        GLTest::TearDown();
    }

    // A framebuffer of the current context drawing into texture.
    GLuint framebufferOn(const GLTexture& texture) {
        OpenGLSuite* gl = Driver::GL();
        GLuint framebuffer = 0;
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id,
                                   0);
        gl->glViewport(0, 0, texture.width, texture.height);
        return framebuffer;
    }

    // Draws the quad into the bound framebuffer reading sampled on unit 0; the faults found.
    uint64_t drawReading(const GLTexture& sampled) {
        const uint64_t before = GLUsageCheck::FaultCount();
        OpenGLSuite* gl = Driver::GL();
        mShader->useProgram();
        mShader->setUniformTexture("picture", GL_TEXTURE_2D, sampled.id, 0);
        mShader->setAttribute2fv(0, kQuad, 0);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        mShader->disableVertexAttributeArray(0);
        mShader->unuseProgram();
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return GLUsageCheck::FaultCount() - before;
    }

    std::unique_ptr<GLShader> mShader;
    std::shared_ptr<GLTexture> mPicture;
    std::shared_ptr<GLTexture> mTarget;
};

}  // namespace

TEST_F(GLUsageCheckTest, TextureReadWhileDrawnIntoIsAFeedbackLoop) {
    OpenGLSuite* gl = Driver::GL();
    GLuint framebuffer = framebufferOn(*mTarget);
    EXPECT_EQ(drawReading(*mPicture), 0u);
    EXPECT_EQ(drawReading(*mTarget), 1u);
    // A texture left bound on a unit the program does not read is no loop.
    gl->glActiveTexture(GL_TEXTURE2);
    gl->glBindTexture(GL_TEXTURE_2D, mTarget->id);
    gl->glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(drawReading(*mPicture), 0u);
    gl->glActiveTexture(GL_TEXTURE2);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(GLUsageCheckTest, PictureDrawnInAnotherContextIsReadAfterAFenceOnly) {
    void* mine = mGL->context();
    void* other = GLContextGet(0, 0, nullptr);
    ASSERT_NE(other, nullptr);
    const auto drawInOther = [&](bool fence) -> GLsync {
        EXPECT_TRUE(GLContextMakeCurrent(other));
        OpenGLSuite* gl = Driver::GL();
        GLuint framebuffer = framebufferOn(*mTarget);
        gl->glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        GLsync sync = fence ? gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
        gl->glFlush();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &framebuffer);
        EXPECT_TRUE(GLContextMakeCurrent(mine));
        return sync;
    };
    OpenGLSuite* gl = Driver::GL();
    const auto readHere = [&]() -> uint64_t {
        GLuint framebuffer = framebufferOn(*mPicture);
        const uint64_t faults = drawReading(*mTarget);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &framebuffer);
        return faults;
    };

    drawInOther(false);
    EXPECT_EQ(readHere(), 1u);
    // Reported once for that write.
    EXPECT_EQ(readHere(), 0u);

    GLsync sync = drawInOther(true);
    ASSERT_NE(sync, nullptr);
    gl->glWaitSync(sync, 0, GL_TIMEOUT_IGNORED);
    gl->glDeleteSync(sync);
    EXPECT_EQ(readHere(), 0u);

    // A fence made before a write covers nothing after it.
    sync = drawInOther(true);
    ASSERT_NE(sync, nullptr);
    drawInOther(false);
    gl->glWaitSync(sync, 0, GL_TIMEOUT_IGNORED);
    gl->glDeleteSync(sync);
    EXPECT_EQ(readHere(), 1u);

    ASSERT_TRUE(GLContextMakeCurrent(other));
    GLContextDoneUse(other);
    ASSERT_TRUE(GLContextMakeCurrent(mine));
}

TEST_F(GLUsageCheckTest, CpuCopyOfAPictureWithQueuedDrawingIsReported) {
    OpenGLSuite* gl = Driver::GL();
    GLuint framebuffer = framebufferOn(*mTarget);
    EXPECT_EQ(drawReading(*mPicture), 0u);
    const GLTexture copy = CreateTexture(8, 8, true, nullptr);
    const auto copyTarget = [&]() -> uint64_t {
        const uint64_t before = GLUsageCheck::FaultCount();
        gl->glBindTexture(GL_TEXTURE_2D, copy.id);
        gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 8, 8);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return GLUsageCheck::FaultCount() - before;
    };
    EXPECT_EQ(copyTarget(), 1u);
    EXPECT_EQ(drawReading(*mPicture), 0u);
    gl->glFinish();
    EXPECT_EQ(copyTarget(), 0u);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    DeleteTexture(copy);
}
