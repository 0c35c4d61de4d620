/*
 * Checks how a GLRenderDestination applies its texture, depth and stencil attachments to a
 * framebuffer, and how GLFrameBufferManager's stack picks the destination that is bound. Setters
 * on a destination are followed by bind (or beginOverPaint) before anything is checked, and the
 * checks read GL's own state: binding and attachment names, viewport, enabled tests and pixels.
 * The fixture can replace one entry of the driver's function table with a counting one, and
 * TearDown puts the real one back. Tests that make GL objects by hand delete them by hand. The
 * last test follows a pending GL error into the log.
 */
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
    // Runs after a failed assertion too, so a counting entry does not stay in the driver table.
    // Where countAttachments was not called this writes back the pointer already there.
    void TearDown() override {
        Driver::GL()->glFramebufferTexture2D = mRealAttach;
        GLTest::TearDown();
    }

    // Counts the colour attachment calls the destinations make through the driver table.
    void countAttachments() {
        sAttachCalls = 0;
        // Has to be set before the entry is replaced, since the replacement forwards through it;
        // forwarding keeps the attachments real, so the tests can still read them back from GL.
        sRealAttach = mRealAttach;
        // Captures nothing, so that it converts to the table's plain function pointer; that is why
        // the count and the real function are static members.
        Driver::GL()->glFramebufferTexture2D = [](GLenum target, GLenum point, GLenum kind,
                                                  GLuint texture, GLint level) {
            ++sAttachCalls;
            sRealAttach(target, point, kind, texture, level);
        };
    }

    static GLint boundFramebuffer() {
        // -1 is no framebuffer's name, so a query that wrote nothing could not pass for the
        // default framebuffer, 0.
        GLint name = -1;
        Driver::GL()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
        return name;
    }

    // Asks about the framebuffer bound at the moment, so the destination has to be bound first. 0
    // means nothing is attached at that point.
    static GLint attachedName(GLenum point) {
        GLint name = -1;
        Driver::GL()->glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        return name;
    }

    // A 4 x 4 depth-and-stencil renderbuffer, or without storage one no framebuffer can be
    // complete with; the caller deletes it.
    static GLuint depthRenderbuffer(bool withStorage) {
        OpenGLSuite* gl = Driver::GL();
        GLuint depth = 0;
        gl->glGenRenderbuffers(1, &depth);
        // glGenRenderbuffers only reserves a name; the first bind makes the object, which the
        // variant without storage needs as well.
        gl->glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (withStorage) gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 4, 4);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return depth;
    }

    // A program drawing attribute 0 (clip-space x, y) in opaque white.
    static GLuint whiteProgram() {
        OpenGLSuite* gl = Driver::GL();
        auto stage = [gl](GLenum kind, const char* text) {
            GLuint shader = gl->glCreateShader(kind);
            gl->glShaderSource(shader, 1, &text, nullptr);
            gl->glCompileShader(shader);
            return shader;
        };
        const GLuint vertex = stage(GL_VERTEX_SHADER,
                                    "attribute vec2 p;\n"
                                    "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n");
        const GLuint fragment = stage(GL_FRAGMENT_SHADER,
                                      "precision mediump float;\n"
                                      "void main() { gl_FragColor = vec4(1.0); }\n");
        const GLuint program = gl->glCreateProgram();
        gl->glAttachShader(program, vertex);
        gl->glAttachShader(program, fragment);
        // A bound location counts from the next link on, so this comes before glLinkProgram.
        gl->glBindAttribLocation(program, 0, "p");
        gl->glLinkProgram(program);
        // Shaders still attached are only marked for deletion here; they go when the program is
        // deleted.
        gl->glDeleteShader(vertex);
        gl->glDeleteShader(fragment);
        return program;
    }

    static std::vector<GLint> viewport() {
        // GL writes four values for the viewport (x, y, width, height), so the vector has its full
        // size before the query.
        std::vector<GLint> box(4);
        Driver::GL()->glGetIntegerv(GL_VIEWPORT, box.data());
        return box;
    }

    // Read as the fixture is constructed, before a test can replace the entry: a second
    // countAttachments would still forward to the real function and not to itself.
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
    // Bound outside the manager, so that the 0 found later comes from useCurrentDestination and
    // was not there from the start.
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
    // One call for a, one for b and one for a again, 3 in all; binding with a unchanged added
    // none.
    EXPECT_EQ(sAttachCalls, 3);
    EXPECT_EQ(attachedName(GL_COLOR_ATTACHMENT0), static_cast<GLint>(a->id));
    EXPECT_EQ(ReadTexture(*b)[0], (Rgba8{0, 0, 0, 0}));
    // a keeps its red: the clear reached only b, and binding with false after the restore cleared
    // nothing.
    EXPECT_EQ(ReadTexture(*a)[0], (Rgba8{255, 0, 0, 255}));
    destination->restore();  // nothing saved: nothing happens
    EXPECT_EQ(destination->texture(), a);
}

TEST_F(DestinationTest, ViewportFollowsTheWantedTexture) {
    // No texture is set yet, so the first viewport comes from the size given here; later the
    // texture's 300 x 200 replaces it.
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
    // Pushing unmarks the covered destination at once, before upper is put to use. Popping does
    // the same to upper, and the next use binds lower's framebuffer again.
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
    // A picture one pixel larger than the buffer in either direction is already refused.
    EXPECT_TRUE(stencil.suitable(8, 8));
    EXPECT_FALSE(stencil.suitable(8, 9));
    EXPECT_FALSE(stencil.suitable(9, 8));
    GLRenderDestination destination(MakeTargetTexture(8, 8));
    // The last argument tells a renderbuffer (false) from a texture (true, as for the depth
    // texture in the next test).
    destination.setAttachment(GL_STENCIL_ATTACHMENT, stencil.renderbuffer(), false);
    destination.setStencilBufferEnable(true);
    destination.bind(false);
    EXPECT_EQ(attachedName(GL_STENCIL_ATTACHMENT), stencil.renderbuffer());
    EXPECT_TRUE(Driver::GL()->glIsEnabled(GL_STENCIL_TEST));
    // Takes effect at the next bind, which has to undo both the attachment and GL's stencil test.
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
    // Null data allocates storage with undefined contents, which is enough: only the attachment,
    // the depth test and completeness are checked, and nothing is drawn.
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

// Depth levels for paints over the picture run down from where the buffer was last cleared for
// them: the buffer is cleared (to 1) when they run out or when anyone else switched the buffer
// on since, and there are none without a depth buffer of the destination's size.
TEST_F(DestinationTest, OverPaintLevelsRunDownAndStartOverAfterAClear) {
    OpenGLSuite* gl = Driver::GL();
    const GLuint depth = depthRenderbuffer(true);
    GLRenderDestination destination(4, 4);
    destination.setTexture(MakeTargetTexture(4, 4));
    EXPECT_FALSE(destination.canOverPaint());
    // -1 means no levels; any other result is the number of levels handed out since the last
    // clear. The arguments are the levels wanted and the most there may be between clears.
    EXPECT_EQ(destination.beginOverPaint(4, 10), -1);
    destination.setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(depth), false);
    EXPECT_TRUE(destination.canOverPaint());

    // Writes a depth of 0 everywhere, as another user of the buffer would.
    auto scribble = [&] {
        // glClear leaves the depth buffer alone while the depth mask is off.
        gl->glDepthMask(GL_TRUE);
        gl->glClearDepthf(0.0f);
        gl->glClear(GL_DEPTH_BUFFER_BIT);
    };
    // Whether the buffer holds 1: a draw at depth 0.99 passes the less test only then.
    auto cleared = [&] {
        // After scribble the buffer holds 0 and 0.99 < 0 fails; after a clear to 1 the draw
        // passes. With depth writes on, a passing draw leaves 0.99 behind, so a second call
        // without a clear in between would answer false.
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LESS);
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(0, 0, 4, 4);
        // Both ends equal put every fragment at 0.99, whatever z the shader gives.
        gl->glDepthRangef(0.99f, 0.99f);
        // A quad over the whole picture in white: depth cannot be read back, only tested.
        GLuint program = whiteProgram();
        gl->glUseProgram(program);
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // With no buffer bound, the pointer below is read as memory of the program and not as an
        // offset into a buffer.
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl->glDisableVertexAttribArray(0);
        gl->glUseProgram(0);
        gl->glDeleteProgram(program);
        gl->glDepthRangef(0.0f, 1.0f);
        gl->glDisable(GL_SCISSOR_TEST);
        // Pixel 5 of the 4 x 4 picture is (1, 1). Its alpha was cleared to 0, so 255 can only come
        // from the quad.
        return ReadFramebuffer(4, 4)[5][3] == 255;
    };

    EXPECT_EQ(destination.beginOverPaint(4, 10), 0);
    EXPECT_EQ(attachedName(GL_DEPTH_ATTACHMENT), static_cast<GLint>(depth));
    EXPECT_TRUE(cleared());
    scribble();
    // The first call used 4 levels and 4 + 4 fit into 10, so these start at 4 without a clear and
    // scribble's 0 stays.
    EXPECT_EQ(destination.beginOverPaint(4, 10), 4);
    EXPECT_FALSE(cleared());
    // 8 + 4 levels are more than 10: cleared and counted from 0 again.
    EXPECT_EQ(destination.beginOverPaint(4, 10), 0);
    EXPECT_TRUE(cleared());
    // Anyone switching the buffer on takes it over.
    scribble();
    // Only 4 levels are in use here, so 4 more would fit; it is this switch that forces the clear
    // and the start from 0.
    destination.setDepthBufferEnable(true);
    EXPECT_EQ(destination.beginOverPaint(4, 10), 0);
    EXPECT_TRUE(cleared());
    // Even a freshly cleared buffer has only 10 levels, so a clear could not help.
    EXPECT_EQ(destination.beginOverPaint(11, 10), -1);
    // A picture of another size than the buffer's.
    destination.setTexture(MakeTargetTexture(8, 4));
    EXPECT_FALSE(destination.canOverPaint());
    EXPECT_EQ(destination.beginOverPaint(4, 10), -1);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    // Deleting a renderbuffer detaches it from the framebuffer bound at that moment, so the
    // destination's is unbound first.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteRenderbuffers(1, &depth);
}

// A depth buffer the framebuffer cannot be complete with (a renderbuffer without storage) gives
// no levels, is switched off again and is not offered any more.
TEST_F(DestinationTest, AnUnusableDepthBufferGivesNoOverPaintLevels) {
    OpenGLSuite* gl = Driver::GL();
    const GLuint depth = depthRenderbuffer(false);
    GLRenderDestination destination(4, 4);
    destination.setTexture(MakeTargetTexture(4, 4));
    destination.setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(depth), false);
    // Still offered: the missing storage shows only once beginOverPaint tries the buffer.
    EXPECT_TRUE(destination.canOverPaint());
    EXPECT_EQ(destination.beginOverPaint(4, 10), -1);
    EXPECT_FALSE(destination.canOverPaint());
    EXPECT_EQ(attachedName(GL_DEPTH_ATTACHMENT), 0);
    // With the depth buffer detached, the colour texture alone makes the framebuffer complete, so
    // it can be drawn to again.
    EXPECT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteRenderbuffers(1, &depth);
}

TEST_F(DestinationTest, ExternalFramebufferIsNeverAttachedOrDeleted) {
    OpenGLSuite* gl = Driver::GL();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    auto texture = MakeTargetTexture(6, 4);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Switched on so that the check below shows bind switching it off for a destination without
    // depth.
    gl->glEnable(GL_DEPTH_TEST);
    // Counting starts after the test's own attachment above, which goes through the same table and
    // would make the count 1.
    countAttachments();
    {
        // The inner block ends this destination's life before glIsFramebuffer asks whether the
        // framebuffer is still there.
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
    // Not a texture target, so GL records GL_INVALID_ENUM and holds it until it is asked for. The
    // first report takes it, which leaves GL_NO_ERROR for the second.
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
