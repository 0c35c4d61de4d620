// Room for the GL driver's shader compiler, asked of the GL context platform before a program is
// built and before each drawing call, where the platform asks for that: work it refuses is not
// done and fails the frame drawn on the thread, with the platform's reason; a program refused is
// built at its next use; admitted work is followed by compilerDone; a read is never held back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Render/GPU/CompilerRoom.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPlatform.h"
#include "Render/GPU/GLShader.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

using Work = GLContextPlatform::CompilerWork;

// The installed platform's contexts, with the compiler's room answered as the test says.
class RoomAnsweringPlatform : public GLContextPlatform {
public:
    explicit RoomAnsweringPlatform(GLContextPlatform* real) : mReal(real) {}
    bool openDisplay() override { return mReal->openDisplay(); }
    void* createContext(void* shareContext) override { return mReal->createContext(shareContext); }
    bool makeCurrent(void* context) override { return mReal->makeCurrent(context); }
    void* currentContext() const override { return mReal->currentContext(); }
    void destroyContext(void* context) override { mReal->destroyContext(context); }
    void* procAddress(const char* name) const override { return mReal->procAddress(name); }
    bool checksCompilerRoom() const override { return true; }
    std::string admitCompiler(Work work, int, int) override {
        ++asked;
        if (refused.count(work) > 0) {
            return work == Work::Program ? "no room for a program" : "no room for a draw";
        }
        ++admitted;
        return std::string();
    }
    void compilerDone() override { ++done; }

    std::set<Work> refused;
    int asked = 0;
    int admitted = 0;
    int done = 0;

private:
    GLContextPlatform* mReal;
};

// The platform installed for the test, and the driver's table filled afresh for it; both as they
// were afterwards.
class PlatformScope {
public:
    explicit PlatformScope(GLContextPlatform* platform) : mBefore(GLContextPlatform::installed()) {
        GLContextPlatform::install(platform);
        Driver::SetDriverDevice(kGLDeviceLocal);
    }
    ~PlatformScope() {
        GLContextPlatform::install(mBefore);
        Driver::SetDriverDevice(kGLDeviceLocal);
    }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    GLContextPlatform* mBefore;
};

const char kVertex[] =
    "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char kFragment[] = "uniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";

void clearTo(float r, float g, float b) {
    Driver::GL()->glClearColor(r, g, b, 1.0f);
    Driver::GL()->glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

TEST(CompilerRoom, WorkWithoutRoomIsNotDoneAndFailsTheFrame) {
    GLContextPlatform* real = GLContextPlatform::installed();
    ASSERT_NE(real, nullptr);
    RoomAnsweringPlatform platform(real);
    const PlatformScope scope(&platform);
    ASSERT_TRUE(CompilerRoom::Checked());
    GLTestContext context;
    ASSERT_TRUE(context.valid()) << context.error();
    OpenGLSuite* gl = Driver::GL();
    const std::shared_ptr<GLTexture> target = MakeTargetTexture(2, 2);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->id, 0);
    gl->glViewport(0, 0, 2, 2);
    const Rgba8 blue{0, 0, 255, 255};
    const Rgba8 green{0, 255, 0, 255};
    clearTo(0, 0, 1);
    EXPECT_EQ(ReadFramebuffer(1, 1)[0], blue);

    // A draw refused in a frame is not made, and nothing more of the frame is drawn or built,
    // without asking again; the frame has failed with the platform's reason until it ends.
    platform.refused = {Work::Draw};
    CompilerRoom::startFrame();
    clearTo(1, 0, 0);
    EXPECT_TRUE(CompilerRoom::failed());
    EXPECT_EQ(CompilerRoom::failure(), "no room for a draw");
    platform.refused.clear();
    const int asked = platform.asked;
    clearTo(0, 1, 0);
    GLShader shader(kVertex, kFragment, false);
    shader.addAttributeBinding("position", 0);
    shader.buildShader();
    EXPECT_EQ(shader.program(), 0u);
    EXPECT_EQ(platform.asked, asked);
    CompilerRoom::endFrame();
    EXPECT_FALSE(CompilerRoom::failed());
    EXPECT_EQ(ReadFramebuffer(1, 1)[0], blue);

    // A program refused outside a frame is left unbuilt, and fails the next frame.
    platform.refused = {Work::Program};
    shader.buildShader();
    EXPECT_EQ(shader.program(), 0u);
    CompilerRoom::startFrame();
    EXPECT_TRUE(CompilerRoom::failed());
    EXPECT_EQ(CompilerRoom::failure(), "no room for a program");
    CompilerRoom::endFrame();

    // With room it is built at its next use, and draws.
    platform.refused.clear();
    CompilerRoom::startFrame();
    shader.useProgram();
    EXPECT_NE(shader.program(), 0u);
    shader.setUniform4f("color", 0.0f, 1.0f, 0.0f, 1.0f);
    const float triangle[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    shader.setAttribute2fv(0, triangle, 0);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    shader.disableVertexAttributeArray(0);
    EXPECT_FALSE(CompilerRoom::failed());
    CompilerRoom::endFrame();
    EXPECT_EQ(ReadFramebuffer(1, 1)[0], green);
    // Every piece of work admitted was told done.
    EXPECT_GT(platform.admitted, 0);
    EXPECT_EQ(platform.done, platform.admitted);

    // A read is made whatever the platform answers: its callers cannot do without it.
    platform.refused = {Work::Flush};
    EXPECT_EQ(ReadFramebuffer(1, 1)[0], green);
    EXPECT_FALSE(CompilerRoom::failed());
    platform.refused.clear();

    gl->glUseProgram(0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
}
