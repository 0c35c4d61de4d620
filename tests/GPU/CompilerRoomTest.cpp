// Room for the GL driver's shader compiler, asked of the GL context platform before a program is
// built and before each drawing call, where the platform asks for that: work it refuses is not
// done and fails the frame drawn on the thread, with the platform's reason; a program refused is
// built at its next use; admitted work is followed by compilerDone; a read is never held back.
// Each drawing call and read is asked for with what it draws over in the bound picture, from its
// corner to the far corner of the viewport, the blit's or the copy's rectangle, or a mipmap
// chain's largest level.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Render/GPU/CompilerRoom.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPlatform.h"
#include "Render/GPU/GLShader.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

using Work = GLContextPlatform::CompilerWork;

// Work asked for, with what it draws over.
struct Asked {
    Work work;
    int width, height;
    bool operator==(const Asked& other) const {
        return work == other.work && width == other.width && height == other.height;
    }
};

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
    std::string admitCompiler(Work work, int width, int height) override {
        ++asked;
        areas.push_back({work, width, height});
        if (refused.count(work) > 0) {
            return work == Work::Program ? "no room for a program" : "no room for a draw";
        }
        ++admitted;
        return std::string();
    }
    void compilerDone() override { ++done; }

    std::set<Work> refused;
    std::vector<Asked> areas;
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

// A context drawn through with the installed platform answering for the compiler's room as the
// test says; the platform as it was once the context is gone.
struct AnsweredDrawing {
    RoomAnsweringPlatform platform{GLContextPlatform::installed()};
    const PlatformScope scope{&platform};
    GLTestContext context;

    ::testing::AssertionResult ready() const {
        if (!CompilerRoom::Checked()) {
            return ::testing::AssertionFailure() << "the compiler's room is not checked";
        }
        if (!context.valid()) return ::testing::AssertionFailure() << context.error();
        return ::testing::AssertionSuccess();
    }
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
    ASSERT_NE(GLContextPlatform::installed(), nullptr);
    AnsweredDrawing drawing;
    ASSERT_TRUE(drawing.ready());
    RoomAnsweringPlatform& platform = drawing.platform;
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

TEST(CompilerRoom, EachCallIsAskedForWithWhatItDrawsOver) {
    ASSERT_NE(GLContextPlatform::installed(), nullptr);
    AnsweredDrawing drawing;
    ASSERT_TRUE(drawing.ready());
    RoomAnsweringPlatform& platform = drawing.platform;
    OpenGLSuite* gl = Driver::GL();
    const std::shared_ptr<GLTexture> source = MakeTargetTexture(320, 240);
    const std::shared_ptr<GLTexture> target = MakeTargetTexture(320, 240);
    const std::shared_ptr<GLTexture> chain = MakeTargetTexture(256, 128);
    GLuint framebuffers[2] = {0, 0};
    gl->glGenFramebuffers(2, framebuffers);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->id, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->id, 0);
    // Blits from the source's picture into the target's, once the drawing into the source is
    // finished (a blit reads it on the CPU); what the finish was asked for is not the blit's.
    const auto blit = [&](int x0, int y0, int x1, int y1) {
        gl->glFinish();
        platform.areas.clear();
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
        gl->glBlitFramebuffer(0, 0, 100, 50, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    };
    const struct {
        const char* call;
        std::function<void()> run;
        Asked asked;
    } cases[] = {
        // A clear, red over the whole source, asked for through the viewport set.
        {"a clear through 300 x 200 at (10, 20)",
         [&] {
             gl->glViewport(10, 20, 300, 200);
             clearTo(1, 0, 0);
         },
         {Work::Draw, 310, 220}},
        {"a read through 64 x 32",
         [&] {
             gl->glViewport(0, 0, 64, 32);
             EXPECT_EQ(ReadFramebuffer(1, 1)[0], (Rgba8{255, 0, 0, 255}));
         },
         {Work::Flush, 64, 32}},
        {"a blit into (5, 6) to (105, 56)", [&] { blit(5, 6, 105, 56); }, {Work::Draw, 105, 56}},
        {"a blit mirrored", [&] { blit(105, 56, 5, 6); }, {Work::Draw, 105, 56}},
        {"a copy of 40 x 30 to (150, 9)",
         [&] {
             gl->glBindTexture(GL_TEXTURE_2D, target->id);
             gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 150, 9, 0, 0, 40, 30);
         },
         {Work::Draw, 190, 39}},
        {"a mipmap chain of 256 x 128",
         [&] {
             gl->glBindTexture(GL_TEXTURE_2D, chain->id);
             gl->glGenerateMipmap(GL_TEXTURE_2D);
         },
         {Work::Draw, 128, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        platform.areas.clear();
        c.run();
        ASSERT_EQ(platform.areas.size(), 1u);
        EXPECT_TRUE(platform.areas[0] == c.asked)
            << platform.areas[0].width << " x " << platform.areas[0].height;
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // The blits and the copy were made: red where they wrote, nothing elsewhere.
    const std::vector<Rgba8> written = ReadTexture(*target);
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 none{0, 0, 0, 0};
    EXPECT_EQ(written[30 * 320 + 50], red);
    EXPECT_EQ(written[20 * 320 + 170], red);
    EXPECT_EQ(written[30 * 320 + 120], none);
    EXPECT_EQ(written[100 * 320 + 50], none);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(2, framebuffers);
}
