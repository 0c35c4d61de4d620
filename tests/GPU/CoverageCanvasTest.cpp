// Coverage handed to the canvas (CoverageCanvas) and read back by a program at each fragment's
// pixel: bytes land at their box's pixels, bottom row first, whatever the box and viewport; the
// picture grows with the viewport; the caller's texture binding and unpack alignment are kept; a
// box beyond the viewport, an empty one or a viewport past the picture bound is refused; the
// upload count tells a paint whether its coverage is still held. resolve lays the rasterizer's
// box in strip by strip, as wide as the picture bound allows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSize = 16;

class CoverageCanvasTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenGLSuite* gl = Driver::GL();
        mTarget = MakeTargetTexture(kSize, kSize);
        gl->glGenFramebuffers(1, &mFramebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTarget->id,
                                   0);
        gl->glViewport(0, 0, kSize, kSize);
        GLShaderProperty reader;
        reader.vertexSource =
            "attribute vec2 avertex;\n"
            "void main() { gl_Position = vec4(avertex, 0.0, 1.0); }\n";
        reader.fragmentSource = std::string(CoverageCanvas::SampleSource()) +
                                "void main() { gl_FragColor = vec4(canvasCoverage()); }\n";
        reader.attributeBindings = {{"avertex", 0}};
        mShaders.addShader("reader", reader);
        // The same, from the texel (uoffset) on.
        GLShaderProperty shifted = reader;
        shifted.fragmentSource =
            "precision highp float;\n"
            "uniform sampler2D ucoverage;\n"
            "uniform vec2 ucoverageTexel;\n"
            "uniform vec2 uoffset;\n"
            "void main() {\n"
            "    gl_FragColor = vec4(texture2D(ucoverage, (gl_FragCoord.xy + uoffset) *\n"
            "                                             ucoverageTexel).r);\n"
            "}\n";
        mShaders.addShader("shifted", shifted);
    }
    void TearDown() override {
        mCanvas.release();
        OpenGLSuite* gl = Driver::GL();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &mFramebuffer);
        mTarget.reset();
        GLTest::TearDown();
    }

    // The coverage at every pixel, as the reading program gives it (0..255), row 0 at the bottom;
    // kSize x kSize texels from (x, y) on.
    std::vector<int> readCoverage(int x = 0, int y = 0) {
        OpenGLSuite* gl = Driver::GL();
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        std::shared_ptr<GLShader> reader =
            mShaders.getShader(x == 0 && y == 0 ? "reader" : "shifted");
        reader->useProgram();
        mCanvas.bind(*reader, 0);
        if (x != 0 || y != 0)
            reader->setUniform2f("uoffset", static_cast<float>(x), static_cast<float>(y));
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl->glDisableVertexAttribArray(0);
        const std::vector<Rgba8> pixels = ReadFramebuffer(kSize, kSize);
        std::vector<int> coverage;
        for (const Rgba8& p : pixels) coverage.push_back(p[0]);
        return coverage;
    }

    static int at(const std::vector<int>& coverage, int x, int y) {
        return coverage[y * kSize + x];
    }

    std::shared_ptr<GLTexture> mTarget;
    GLuint mFramebuffer = 0;
    GLShaderManager mShaders;
    CoverageCanvas mCanvas;
};

// Bytes of a box: pixel (x, y) of the box holds 10 x + y + 1, odd widths included (no row is
// padded).
std::vector<uint8_t> numbered(const PixelBox& box) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) bytes.push_back(static_cast<uint8_t>(10 * x + y + 1));
    return bytes;
}

}  // namespace

// Boxes of odd sizes at several places: every pixel of the box reads its byte, the box's bottom
// row first, pixels beyond it what the earlier upload left there.
TEST_F(CoverageCanvasTest, BytesLandAtTheirBoxesPixels) {
    const std::vector<uint8_t> zeros(kSize * kSize, 0);
    ASSERT_TRUE(mCanvas.upload(kSize, kSize, PixelBox::Whole(kSize, kSize), zeros.data()));
    for (const PixelBox& box :
         {PixelBox{3, 5, 7, 3}, PixelBox{0, 0, 1, 1}, PixelBox{9, 2, 7, 14}}) {
        SCOPED_TRACE(testing::Message()
                     << box.x << "," << box.y << " " << box.width << "x" << box.height);
        const std::vector<uint8_t> bytes = numbered(box);
        ASSERT_TRUE(mCanvas.upload(kSize, kSize, box, bytes.data()));
        EXPECT_EQ(mCanvas.box(), box);
        const std::vector<int> coverage = readCoverage();
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                EXPECT_EQ(at(coverage, box.x + x, box.y + y), 10 * x + y + 1) << x << "," << y;
        mCanvas.upload(kSize, kSize, box, zeros.data());
    }
    EXPECT_EQ(at(readCoverage(), 15, 15), 0);
}

// The picture grows to the largest viewport it served (a 40 x 30 viewport, then 16 x 16 again,
// reads at the same texels); the texture bound and the unpack alignment are the caller's again.
TEST_F(CoverageCanvasTest, ThePictureGrowsAndTheCallersStateIsKept) {
    OpenGLSuite* gl = Driver::GL();
    GLuint own = 0;
    gl->glGenTextures(1, &own);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, own);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    const std::vector<uint8_t> big(40 * 30, 200);
    ASSERT_TRUE(mCanvas.upload(40, 30, PixelBox{0, 0, 40, 30}, big.data()));
    GLint bound = 0, alignment = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(static_cast<GLuint>(bound), own);
    EXPECT_EQ(alignment, 8);
    const PixelBox box{2, 2, 3, 3};
    const std::vector<uint8_t> bytes = numbered(box);
    ASSERT_TRUE(mCanvas.upload(kSize, kSize, box, bytes.data()));
    const std::vector<int> coverage = readCoverage();
    EXPECT_EQ(at(coverage, 2, 2), 1);
    EXPECT_EQ(at(coverage, 4, 4), 23);
    EXPECT_EQ(at(coverage, 10, 10), 200);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDeleteTextures(1, &own);
}

// Refusals leave the picture and the count as they were; each upload counts, and letting go of
// the picture counts too, so that no paint takes its coverage for held.
TEST_F(CoverageCanvasTest, RefusalsAndTheUploadCount) {
    const std::vector<uint8_t> bytes(kSize * kSize, 9);
    EXPECT_FALSE(mCanvas.upload(kSize, kSize, PixelBox{}, bytes.data()));
    EXPECT_FALSE(mCanvas.upload(kSize, kSize, PixelBox{10, 10, 8, 2}, bytes.data()));
    EXPECT_FALSE(mCanvas.upload(kSize, kSize, PixelBox{-1, 0, 2, 2}, bytes.data()));
    EXPECT_FALSE(mCanvas.upload(100000, 10, PixelBox{0, 0, 4, 4}, bytes.data()));
    EXPECT_EQ(mCanvas.uploads(), 0u);
    ASSERT_TRUE(mCanvas.upload(kSize, kSize, PixelBox{0, 0, 4, 4}, bytes.data()));
    EXPECT_EQ(mCanvas.uploads(), 1u);
    const uint64_t held = mCanvas.uploads();
    mCanvas.release();
    EXPECT_NE(mCanvas.uploads(), held);
    // Made again by the next upload.
    ASSERT_TRUE(mCanvas.upload(kSize, kSize, PixelBox{0, 0, 4, 4}, bytes.data()));
    EXPECT_EQ(at(readCoverage(), 3, 3), 9);
}

// A box as wide as the picture bound allows and taller than a strip (16370 x 130 at (5, 3) of a
// 16384 x 140 viewport: strips of 64 rows) is resolved into the picture: a rectangle half a
// pixel in from every side of the box reads half on its sides, a quarter at its corners, whole
// inside, on either side of each strip's last row and at both ends of the rows. A box the
// rasterizer was not begun for is refused, and the rasterizer's box dropped.
TEST_F(CoverageCanvasTest, ResolvesWideBoxesStripByStrip) {
    GLint maxSide = 0;
    Driver::GL()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GE(maxSide, 16384);
    const PixelBox box{5, 3, 16370, 130};
    CoverageRasterizer& raster = mCanvas.rasterizer();
    ASSERT_TRUE(raster.begin(box.width, box.height));
    const double x0 = 0.5, y0 = 0.5, x1 = box.width - 0.5, y1 = box.height - 0.5;
    raster.addEdge(x0, y0, x1, y0);
    raster.addEdge(x1, y0, x1, y1);
    raster.addEdge(x1, y1, x0, y1);
    raster.addEdge(x0, y1, x0, y0);
    ASSERT_TRUE(mCanvas.resolve(16384, 140, box, CoverageRasterizer::Rule::kNonZero, true));
    EXPECT_EQ(mCanvas.box(), box);
    // The box's pixel (x, y) as worked out by hand.
    const auto expected = [&](int x, int y) {
        const auto share = [](int p, int last) { return p == 0 || p == last ? 0.5 : 1.0; };
        if (x < 0 || y < 0 || x >= box.width || y >= box.height) return -1;
        return static_cast<int>(
            std::lround(255 * share(x, box.width - 1) * share(y, box.height - 1)));
    };
    for (const int column : {0, 8185, box.width - kSize + 5}) {
        for (const int row : {0, 56, 120}) {
            SCOPED_TRACE(testing::Message() << "texels from " << column << ", " << row);
            const std::vector<int> coverage = readCoverage(column, row);
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    const int want = expected(column + x - box.x, row + y - box.y);
                    if (want >= 0) EXPECT_NEAR(at(coverage, x, y), want, 1) << x << "," << y;
                }
            }
        }
    }
    // No box begun at that size.
    ASSERT_TRUE(raster.begin(8, 8));
    EXPECT_FALSE(mCanvas.resolve(16384, 140, box, CoverageRasterizer::Rule::kNonZero, true));
    std::vector<uint8_t> out(64, 7);
    raster.resolve(CoverageRasterizer::Rule::kNonZero, true, out.data(), 8);
    EXPECT_EQ(out[0], 7);
}
