#include <gtest/gtest.h>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLError.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/StencilBuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class DestinationTest : public GLTest {
protected:
    void TearDown() override {
        Driver::GL()->glFramebufferTexture2D = mRealAttach;
        GLTest::TearDown();
    }

    // Counts the colour attachment calls the destinations make through the driver table.
    void countAttachments() {
        sAttachCalls = 0;
        sRealAttach = mRealAttach;
        Driver::GL()->glFramebufferTexture2D = [](GLenum target, GLenum point, GLenum kind,
                                                  GLuint texture, GLint level) {
            ++sAttachCalls;
            sRealAttach(target, point, kind, texture, level);
        };
    }

    static GLint boundFramebuffer() {
        GLint name = -1;
        Driver::GL()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
        return name;
    }

    static GLint attachedName(GLenum point) {
        GLint name = -1;
        Driver::GL()->glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        return name;
    }

    static std::vector<GLint> viewport() {
        std::vector<GLint> box(4);
        Driver::GL()->glGetIntegerv(GL_VIEWPORT, box.data());
        return box;
    }

    decltype(OpenGLSuite::glFramebufferTexture2D) mRealAttach =
        Driver::GL()->glFramebufferTexture2D;
    static int sAttachCalls;
    static decltype(OpenGLSuite::glFramebufferTexture2D) sRealAttach;
};

int DestinationTest::sAttachCalls = 0;
decltype(OpenGLSuite::glFramebufferTexture2D) DestinationTest::sRealAttach = nullptr;

}  // namespace

TEST_F(DestinationTest, EmptyStackBindsTheDefaultFramebufferOnly) {
    auto texture = MakeTargetTexture(4, 4);
    GLRenderDestination own(texture);
    own.bind(false);
    EXPECT_NE(boundFramebuffer(), 0);
    GLFrameBufferManager manager;
    manager.useCurrentDestination(true);
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(manager.popDestination(), nullptr);
    EXPECT_EQ(manager.currentDestination(), nullptr);
}

TEST_F(DestinationTest, AttachesOnlyWhatChanged) {
    auto a = MakeSolidTexture(4, 4, {255, 0, 0, 255});
    auto b = MakeSolidTexture(4, 4, {0, 255, 0, 255});
    auto destination = std::make_shared<GLRenderDestination>(4, 4);
    countAttachments();
    destination->setTexture(a);
    destination->bind(false);
    EXPECT_EQ(sAttachCalls, 1);
    EXPECT_EQ(destination->texture(), a);
    destination->setTexture(a);
    destination->bind(false);
    EXPECT_EQ(sAttachCalls, 1);

    // save, another texture, bind, restore: the next bind attaches the first texture again.
    destination->save();
    destination->setTexture(b);
    destination->bind(true);  // clears b to transparent black
    EXPECT_EQ(attachedName(GL_COLOR_ATTACHMENT0), static_cast<GLint>(b->id));
    destination->restore();
    destination->bind(false);
    EXPECT_EQ(sAttachCalls, 3);
    EXPECT_EQ(attachedName(GL_COLOR_ATTACHMENT0), static_cast<GLint>(a->id));
    EXPECT_EQ(ReadTexture(*b)[0], (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(ReadTexture(*a)[0], (Rgba8{255, 0, 0, 255}));
    destination->restore();  // nothing saved: nothing happens
    EXPECT_EQ(destination->texture(), a);
}

TEST_F(DestinationTest, ViewportFollowsTheWantedTexture) {
    GLRenderDestination destination(100, 100);
    destination.bind(false);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 100, 100}));
    destination.setTexture(MakeTargetTexture(300, 200));
    destination.bind(false);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 300, 200}));
}

TEST_F(DestinationTest, StackRebindsADestinationThatWasCovered) {
    GLFrameBufferManager manager;
    auto lower = std::make_shared<GLRenderDestination>(MakeTargetTexture(2, 2));
    auto upper = std::make_shared<GLRenderDestination>(MakeTargetTexture(2, 2));
    manager.pushDestination(lower);
    manager.useCurrentDestination(false);
    EXPECT_TRUE(lower->isBound());
    const GLint lowerName = boundFramebuffer();
    manager.pushDestination(upper);
    EXPECT_FALSE(lower->isBound());
    manager.useCurrentDestination(false);
    EXPECT_NE(boundFramebuffer(), lowerName);
    EXPECT_EQ(manager.popDestination(), upper);
    EXPECT_FALSE(upper->isBound());
    manager.useCurrentDestination(false);
    EXPECT_EQ(boundFramebuffer(), lowerName);
}

TEST_F(DestinationTest, StencilAttachmentFollowsItsSwitch) {
    StencilBuffer stencil(8, 8);
    EXPECT_TRUE(stencil.suitable(8, 8));
    EXPECT_FALSE(stencil.suitable(8, 9));
    EXPECT_FALSE(stencil.suitable(9, 8));
    GLRenderDestination destination(MakeTargetTexture(8, 8));
    destination.setAttachment(GL_STENCIL_ATTACHMENT, stencil.renderbuffer(), false);
    destination.setStencilBufferEnable(true);
    destination.bind(false);
    EXPECT_EQ(attachedName(GL_STENCIL_ATTACHMENT), stencil.renderbuffer());
    EXPECT_TRUE(Driver::GL()->glIsEnabled(GL_STENCIL_TEST));
    destination.setStencilBufferEnable(false);
    destination.bind(false);
    EXPECT_EQ(attachedName(GL_STENCIL_ATTACHMENT), 0);
    EXPECT_FALSE(Driver::GL()->glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(DestinationTest, DepthTextureAttachmentEnablesTheDepthTest) {
    OpenGLSuite* gl = Driver::GL();
    GLuint depth = 0;
    gl->glGenTextures(1, &depth);
    gl->glBindTexture(GL_TEXTURE_2D, depth);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 4, 4, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    GLRenderDestination destination(MakeTargetTexture(4, 4));
    destination.setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(depth), true);
    destination.setAttachmentEnable(true, false);
    destination.bind(false);
    EXPECT_EQ(attachedName(GL_DEPTH_ATTACHMENT), static_cast<GLint>(depth));
    EXPECT_TRUE(gl->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    destination.setDepthBufferEnable(false);
    destination.bind(false);
    EXPECT_EQ(attachedName(GL_DEPTH_ATTACHMENT), 0);
    EXPECT_FALSE(gl->glIsEnabled(GL_DEPTH_TEST));
    gl->glDeleteTextures(1, &depth);
}

TEST_F(DestinationTest, ExternalFramebufferIsNeverAttachedOrDeleted) {
    OpenGLSuite* gl = Driver::GL();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    auto texture = MakeTargetTexture(6, 4);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glEnable(GL_DEPTH_TEST);
    countAttachments();
    {
        GLRenderDestination external(6, 4, framebuffer);
        external.setTexture(MakeTargetTexture(2, 2));
        external.bind(true);
        EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(framebuffer));
        EXPECT_FALSE(gl->glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(sAttachCalls, 0);
        EXPECT_EQ(ReadFramebuffer(1, 1)[0], (Rgba8{0, 0, 0, 0}));
    }
    EXPECT_TRUE(gl->glIsFramebuffer(framebuffer));
    gl->glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(DestinationTest, PendingErrorsAreLoggedByName) {
    Driver::GL()->glBindTexture(0x4242, 0);
    // The helper reports at information level, below the library's default.
    const int level = getLoggerLevel();
    setLoggerLevel(3);
    testing::internal::CaptureStdout();
    TLGetGlError("after a bad bind");
    TLGetGlError("clean");
    const std::string log = testing::internal::GetCapturedStdout();
    setLoggerLevel(level);
    EXPECT_NE(log.find("after a bad bind-->GL_INVALID_ENUM"), std::string::npos) << log;
    EXPECT_NE(log.find("clean-->GL_NO_ERROR"), std::string::npos) << log;
}
