/*
 * Provides a pooled OpenGL ES context for a test, small textures with exact texels, and pixel
 * comparisons that explain a mismatch. The texture functions act on whichever context is current,
 * so textures must be made, read and released while GLTest or a GLTestContext holds one. Pixels go
 * in and come out bottom row first.
 */
#include "support/GLTestContext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLTextureUtil.h"

using namespace Tolvane::Core;

namespace {

// llvmpipe's rasterizer threads keep a few Mesa blocks to the end of the process, and each has
// dynamic TLS blocks of its own, each one more chance of the misread bounds that made
// LeakSanitizer's tracer crash at exit (see cmake/SanitizerDefaults.cpp.in). The tests' pictures
// are tiny, so llvmpipe draws them on the calling thread; a value set by the caller is kept.
[[maybe_unused]] const bool kRasterizeOnCallingThread = [] {
    // Runs as a static initializer, so the variable is in place before main starts a test.
    setenv("LP_NUM_THREADS", "0", 0);
    return true;
}();

}  // namespace

namespace TolvaneTest {

bool LimitMesaToOpenGLES2() {
    // Overwrites a value set by the caller, unlike the call above. It has to run before the
    // context is created, and its constant result allows it to initialise a static variable.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    return true;
}

GLTestContext::GLTestContext() {
    mContext = GLContextGet(0, 0, nullptr);
    if (mContext == nullptr) {
        mError = "no OpenGL ES context from EGL (surfaceless Mesa platform)";
        return;
    }
    if (!GLContextMakeCurrent(mContext)) {
        mError = "eglMakeCurrent refused the pooled context";
        // The refused context goes back to the pool at once, and the null pointer keeps the
        // destructor from returning it a second time.
        GLContextDoneUse(mContext);
        mContext = nullptr;
    }
}

GLTestContext::~GLTestContext() {
    if (mContext != nullptr) {
        // Waits for the test's queued GL work to end before the context goes back to the pool.
        Driver::GL()->glFinish();
        GLContextDoneUse(mContext);
    }
}

GLTexture MakeTexture(int width, int height, const std::vector<Rgba8>& pixels) {
    // An empty list means no initial pixels; otherwise the list must hold width * height entries.
    const void* data = pixels.empty() ? nullptr : pixels.data();
    GLTexture texture = CreateTexture(width, height, true, data);
    // Exact texels: a linear filter at interpolated coordinates a hair off the texel centre
    // mixes in a little of the neighbours, which steep formulas (dodge, burn) amplify.
    OpenGLSuite* gl = Driver::GL();
    gl->glBindTexture(GL_TEXTURE_2D, texture.id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

std::array<int, 2> TextureFilters(const GLTexture& texture) {
    OpenGLSuite* gl = Driver::GL();
    gl->glBindTexture(GL_TEXTURE_2D, texture.id);
    GLint minFilter = 0, magFilter = 0;
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return {minFilter, magFilter};
}

void SetTextureFilters(const GLTexture& texture, int minFilter, int magFilter) {
    OpenGLSuite* gl = Driver::GL();
    gl->glBindTexture(GL_TEXTURE_2D, texture.id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

std::shared_ptr<GLTexture> MakeSharedTexture(int width, int height,
                                             const std::vector<Rgba8>& pixels) {
    // The deleter frees the GL texture and then the struct. It makes GL calls, so the last owner
    // must let go while the context is still current.
    return std::shared_ptr<GLTexture>(new GLTexture(MakeTexture(width, height, pixels)),
                                      [](GLTexture* texture) {
                                          DeleteTexture(*texture);
                                          delete texture;
                                      });
}

std::shared_ptr<GLTexture> MakeSolidTexture(int width, int height, Rgba8 colour) {
    return MakeSharedTexture(width, height,
                             std::vector<Rgba8>(static_cast<size_t>(width) * height, colour));
}

// The content is not set, so a user has to clear the target before relying on untouched pixels.
std::shared_ptr<GLTexture> MakeTargetTexture(int width, int height) {
    return MakeSharedTexture(width, height, {});
}

std::vector<Rgba8> ReadTexture(const GLTexture& texture) {
    OpenGLSuite* gl = Driver::GL();
    // The caller's framebuffer binding is saved and put back at the end, so a read in the middle
    // of drawing does not redirect later draws.
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    std::vector<Rgba8> pixels = ReadFramebuffer(texture.width, texture.height);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl->glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

std::vector<Rgba8> ReadFramebuffer(int width, int height) {
    std::vector<Rgba8> pixels(static_cast<size_t>(width) * height);
    OpenGLSuite* gl = Driver::GL();
    // Keeps GL from padding rows: with an alignment of 8, a row of 3 pixels would take 16 bytes
    // instead of 12 and overrun the vector.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint8_t ToByte(double value) {
    // Written as a negation so that NaN also gives 0. Between the limits the value is rounded: 0.5
    // is 127.5 steps and becomes 128.
    if (!(value > 0.0)) return 0;
    if (value >= 1.0) return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0));
}

Rgba8 ToRgba8(double r, double g, double b, double a) {
    return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

std::string ToString(const Rgba8& pixel) {
    // The longest text, "(255, 255, 255, 255)", takes 21 bytes with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", pixel[0], pixel[1], pixel[2], pixel[3]);
    return text;
}

::testing::AssertionResult PixelNear(const Rgba8& actual, const Rgba8& expected, int tolerance) {
    // The tolerance is inclusive and applies to each channel by itself: 10 against 13 passes with
    // a tolerance of 3.
    for (int c = 0; c < 4; ++c) {
        if (std::abs(int(actual[c]) - int(expected[c])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got " << ToString(actual) << ", expected " << ToString(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PixelsNear(const std::vector<Rgba8>& actual,
                                      const std::vector<Rgba8>& expected, int tolerance) {
    // Checked first because the loop below indexes both lists by the size of actual.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " pixels, expected " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        ::testing::AssertionResult one = PixelNear(actual[i], expected[i], tolerance);
        if (!one) return ::testing::AssertionFailure() << "pixel " << i << ": " << one.message();
    }
    return ::testing::AssertionSuccess();
}

void GLTest::SetUp() {
    mGL = std::make_unique<GLTestContext>();
    // A fatal failure here makes GoogleTest skip the test body, so tests can count on a current
    // context.
    ASSERT_TRUE(mGL->valid()) << "GPU tests need OpenGL ES through EGL: " << mGL->error();
}

// The context goes before the fixture's members are destroyed, so a derived fixture holding
// textures must release them before calling this.
void GLTest::TearDown() { mGL.reset(); }

}  // namespace TolvaneTest
