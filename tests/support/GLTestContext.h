// Shared EGL set-up of the GPU tests: a pooled OpenGL ES context made current on the calling
// thread for the lifetime of the object, and helpers that upload small pictures and read pixels
// back through glReadPixels. Tests never skip when EGL works; when it does not, GLTest fails with
// the reason.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"

namespace TolvaneTest {

using Rgba8 = std::array<uint8_t, 4>;

class GLTestContext {
public:
    // Takes a context from the pool and makes it current on this thread.
    GLTestContext();
    // Detaches the context and gives it back to the pool.
    ~GLTestContext();

    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool valid() const { return mContext != nullptr; }
    void* context() const { return mContext; }
    const std::string& error() const { return mError; }

private:
    void* mContext = nullptr;
    std::string mError;
};

// An unpooled RGBA8 texture of w x h from rows given bottom row first (GL order), sampled with
// the nearest filter; the caller deletes it with Tolvane::Core::DeleteTexture.
Tolvane::Core::GLTexture MakeTexture(int width, int height, const std::vector<Rgba8>& pixels);
// The same, handed out as a shared pointer whose deleter deletes the GL texture.
std::shared_ptr<Tolvane::Core::GLTexture> MakeSharedTexture(int width, int height,
                                                            const std::vector<Rgba8>& pixels);
// One colour everywhere.
std::shared_ptr<Tolvane::Core::GLTexture> MakeSolidTexture(int width, int height, Rgba8 colour);
// An empty RGBA8 texture for drawing into, deleted with the pointer.
std::shared_ptr<Tolvane::Core::GLTexture> MakeTargetTexture(int width, int height);

// The texture's minifying and magnifying filters; setting them. Both leave GL_TEXTURE_2D of the
// active unit unbound.
std::array<int, 2> TextureFilters(const Tolvane::Core::GLTexture& texture);
void SetTextureFilters(const Tolvane::Core::GLTexture& texture, int minFilter, int magFilter);

// Reads the texture's level 0 (bottom row first) through a temporary framebuffer; the previous
// framebuffer binding is restored.
std::vector<Rgba8> ReadTexture(const Tolvane::Core::GLTexture& texture);
// Reads w x h pixels of the framebuffer bound now.
std::vector<Rgba8> ReadFramebuffer(int width, int height);

// 0..1 to the nearest 8-bit value.
uint8_t ToByte(double value);
Rgba8 ToRgba8(double r, double g, double b, double a);
std::string ToString(const Rgba8& pixel);
// Every channel within tolerance (in 8-bit steps).
::testing::AssertionResult PixelNear(const Rgba8& actual, const Rgba8& expected, int tolerance);
::testing::AssertionResult PixelsNear(const std::vector<Rgba8>& actual,
                                      const std::vector<Rgba8>& expected, int tolerance);

// Tells Mesa to offer no more than OpenGL ES 2.0, so the pool's OpenGL ES 3 request fails and
// it falls back to OpenGL ES 2 as on a device without OpenGL ES 3. Works only before anything
// opens EGL: call it from a static initializer of the test program. Returns true.
bool LimitMesaToOpenGLES2();

// Fixture of GPU tests: a current context for the test body, or a failure naming the reason.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<GLTestContext> mGL;
};

}  // namespace TolvaneTest
