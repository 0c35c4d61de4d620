// The copy of a box of one picture to the same place in another, drawn (GLGlobalSettings::copyBox
// and copyOfBox): bit for bit in 8-bit and half-float pictures, nothing beside the box, and the
// GL state the caller had (framebuffer, viewport, scissor, blending, texture units, the source's
// filters) kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PixelBox.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Odd and unequal sizes, so that a swap of width and height or a wrong row stride moves texels
// visibly out of place.
constexpr int kWidth = 13;
constexpr int kHeight = 9;

// The settings object does the copies. It is made anew for each test, so no pooled texture carries
// over from one test to the next.
class TextureBoxCopyTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mSettings = std::make_unique<GLGlobalSettings>();
        mSettings->initDefaultGLSource();
    }
    void TearDown() override {
        mSettings.reset();
        GLTest::TearDown();
    }

    std::unique_ptr<GLGlobalSettings> mSettings;
};

// Texel values that change from texel to texel and channel to channel: every byte value shows
// up, alpha 0 under a colour included (pictures are not always premultiplied).
std::vector<uint8_t> bytePattern(int seed) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 4);
    // 37 is odd, so i * 37 runs through all 256 byte values in every 256 steps, and a picture has
    // 13 x 9 x 4 = 468 bytes. The seeds 3 and 101 shift the sequence by 98, so source and target
    // differ in every byte and a missed or stray texel shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + seed);
    return bytes;
}

// Half floats: whole numbers, fractions, the largest, the smallest normal step, negatives.
std::vector<float> halfPattern(float scale) {
    const float values[] = {1.5f, -0.25f, 1000.0f, 0.0009765625f, 65504.0f, 0.0f, -3.75f, 0.5f};
    std::vector<float> floats(static_cast<size_t>(kWidth) * kHeight * 4);
    // Steps of 5 over 8 values visit each value once in every two texels: i = 0, 1, 2 give -0.25,
    // -3.75, 0.0009765625. A scale of -0.5 keeps them exact in half precision (65504 becomes
    // -32752), which a comparison without tolerance needs.
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = values[(i * 5 + 1) % 8] * scale;
    return floats;
}

// The texture is outside the pool, so the caller deletes it. Unit 0 is left active with no 2D
// texture bound: call this before setting up bindings that a test checks. Null pixels allocate
// storage with undefined contents.
GLTexture makeTexture(bool halfFloat, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    // Rows lie tight: 13 x 4 = 52 bytes for 8-bit texels, which an alignment of 8 would read as
    // 56.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, halfFloat ? GL_RGBA16F : GL_RGBA, kWidth, kHeight, 0,
                     GL_RGBA, halfFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels);
    // Linear, as the pool's pictures are: the copy must read texels as they are all the same.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return GLTexture(id, kWidth, kHeight, false, halfFloat ? ColorFormatRGBA16F : ColorFormatRGBA);
}

// The texture's texels, bottom row first: bytes or floats.
template <typename T>
std::vector<T> readBack(const GLTexture& texture) {
    OpenGLSuite* gl = Driver::GL();
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<T> values(static_cast<size_t>(texture.width) * texture.height * 4);
    // The element size picks the type read. Half floats widen to float without loss, so comparing
    // the floats is still an exact test.
    gl->glReadPixels(0, 0, texture.width, texture.height, GL_RGBA,
                     sizeof(T) == 1 ? GL_UNSIGNED_BYTE : GL_FLOAT, values.data());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl->glDeleteFramebuffers(1, &framebuffer);
    return values;
}

// What target holds after the box of source is copied over it.
template <typename T>
std::vector<T> expectedAfterCopy(const std::vector<T>& source, const std::vector<T>& target,
                                 const PixelBox& box) {
    std::vector<T> expected = target;
    for (int y = box.y; y < box.top(); ++y) {
        for (int x = box.x; x < box.right(); ++x) {
            for (int c = 0; c < 4; ++c) {
                // Texel (3, 2) starts at (2 * 13 + 3) * 4 = 116. Nothing is clipped here, so the
                // box must already lie within the picture.
                const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4 + c;
                expected[i] = source[i];
            }
        }
    }
    return expected;
}

// T and halfFloat must agree (uint8_t with false, float with true), because the pixels reach GL as
// an untyped pointer.
template <typename T>
void checkCopy(GLGlobalSettings& settings, bool halfFloat, const std::vector<T>& sourcePixels,
               const std::vector<T>& targetPixels) {
    const GLTexture source = makeTexture(halfFloat, sourcePixels.data());
    const GLTexture target = makeTexture(halfFloat, targetPixels.data());
    const PixelBox boxes[] = {PixelBox{2, 1, 7, 5}, PixelBox::Whole(kWidth, kHeight),
                              PixelBox{10, 6, 20, 20}, PixelBox{0, 0, 1, 1}};
    // The target is not reset between boxes, so held carries the result of the earlier copies
    // along.
    std::vector<T> held = targetPixels;
    for (const PixelBox& box : boxes) {
        SCOPED_TRACE(::testing::Message()
                     << "box " << box.x << "," << box.y << " " << box.width << "x" << box.height);
        ASSERT_TRUE(settings.copyBox(source, target, box));
        // copyBox gets the third box uncut although it hangs over the edge; only the 3 x 3 texels
        // from (10, 6) that lie within the picture may be written.
        held = expectedAfterCopy(sourcePixels, held,
                                 box.intersected(PixelBox::Whole(kWidth, kHeight)));
        EXPECT_EQ(readBack<T>(target), held);
    }
    std::shared_ptr<GLTexture> copy = settings.copyOfBox(source, PixelBox{3, 2, 4, 4});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->format, source.format);
    const std::vector<T> copied = readBack<T>(*copy);
    // Starting from the copy's own texels leaves everything outside the box open, so only the box
    // is compared. It must sit at the same place as in the source, not at the copy's origin.
    const std::vector<T> expected = expectedAfterCopy(sourcePixels, copied, PixelBox{3, 2, 4, 4});
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(copied[(2 * kWidth + 3) * 4 + 1], sourcePixels[(2 * kWidth + 3) * 4 + 1]);
    // The copy comes from the settings' pool and goes back there; the two textures made here are
    // deleted.
    settings.mTextureManager->restoreTexture(copy);
    DeleteTexture(source);
    DeleteTexture(target);
}

}  // namespace

TEST_F(TextureBoxCopyTest, EightBitPicturesCopyBitForBitWithinTheBox) {
    checkCopy<uint8_t>(*mSettings, false, bytePattern(3), bytePattern(101));
}

TEST_F(TextureBoxCopyTest, HalfFloatPicturesCopyBitForBitWithinTheBox) {
    // Fails early where half-float textures cannot be drawn to, since both the copy and readBack
    // attach them to a framebuffer.
    ASSERT_TRUE(mSettings->halfFloatRenderable());
    checkCopy<float>(*mSettings, true, halfPattern(1.0f), halfPattern(-0.5f));
}

TEST_F(TextureBoxCopyTest, CallersStateIsKept) {
    OpenGLSuite* gl = Driver::GL();
    const std::vector<uint8_t> pixels = bytePattern(7);
    const GLTexture source = makeTexture(false, pixels.data());
    const GLTexture target = makeTexture(false, nullptr);
    const GLTexture bound = makeTexture(false, nullptr);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bound.id, 0);
    gl->glViewport(1, 2, 3, 4);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(5, 6, 7, 8);
    gl->glEnable(GL_BLEND);
    // Units 0 and 3 both hold a texture that takes no part in the copy, and unit 3 is active at
    // the call, so a copy that works on unit 0 must restore both the binding and the active unit.
    gl->glActiveTexture(GL_TEXTURE3);
    gl->glBindTexture(GL_TEXTURE_2D, bound.id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, bound.id);
    gl->glActiveTexture(GL_TEXTURE3);

    ASSERT_TRUE(mSettings->copyBox(source, target, PixelBox{0, 0, 4, 4}));

    GLint value = 0;
    GLint box[4] = {};
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(framebuffer));
    gl->glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{1, 2, 3, 4}));
    gl->glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{5, 6, 7, 8}));
    EXPECT_EQ(gl->glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(gl->glIsEnabled(GL_BLEND), GL_TRUE);
    gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE3);
    // Switching units changes the state under test, so this comes after the active unit has been
    // read.
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, static_cast<GLint>(bound.id));
    // The source reads linearly again.
    EXPECT_EQ(TextureFilters(source)[0], GL_LINEAR);
    EXPECT_EQ(TextureFilters(source)[1], GL_LINEAR);
    EXPECT_EQ(gl->glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    DeleteTexture(source);
    DeleteTexture(target);
    DeleteTexture(bound);
}
