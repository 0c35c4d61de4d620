// The frame target's read-back on OpenGL ES 2, which has no pack row length: padded rows are read
// one by one. Mesa is told, before anything opens EGL, to offer no more than OpenGL ES 2.0.
#include <gtest/gtest.h>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBase.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const bool kOpenGLES2Only = LimitMesaToOpenGLES2();

class OffscreenFrameTargetES2Test : public GLTest {};

}  // namespace

TEST_F(OffscreenFrameTargetES2Test, PaddedRowsAreReadOneByOne) {
    ASSERT_TRUE(kOpenGLES2Only);
    ASSERT_EQ(GLBase::GetOpenGLVersion(), 2);
    OffscreenFrameTarget target;
    ASSERT_TRUE(target.create(20, 6));
    OpenGLSuite* gl = Driver::GL();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    gl->glViewport(0, 0, 20, 6);
    gl->glClearColor(0, 0, 1, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // GL rows 0 and 1 (the first two the read-back stores) red.
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(0, 0, 20, 2);
    gl->glClearColor(1, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);

    PixelBuffer picture;
    ASSERT_TRUE(target.readPixels(picture));
    ASSERT_GT(picture.stride(), 80);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 20; ++x) {
            const uint8_t* p = picture.row(y) + x * 4;
            const Rgba8 expected = y < 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255};
            EXPECT_TRUE(PixelNear({p[0], p[1], p[2], p[3]}, expected, 0)) << x << "," << y;
        }
    }
}
