// Coverage drawn from outlines without meshing them (CoverageCanvas): windings under the non-zero
// and even-odd rules, the ramp of bands, bands that overlap counting once, a fill's fringe
// counting only beside what the fill covers, and the caller's GL state kept. Combining: each
// operation of coverages folded one after another, a mask's fringe on both sides of its edge,
// grow and shrink bands, and the combined picture outliving the canvas's next coverage.
#include <gtest/gtest.h>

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

// The pixels of a 16 x 16 picture to clip space, as the shape paints take them (y is negated
// after the matrix): pixel (x, y) of GL's bottom-up rows at x, y.
Mat4T<float> pixelMatrix() {
    Mat4T<float> m;
    m.at(0, 0) = 2.0f / kSize;
    m.at(0, 3) = -1.0f;
    m.at(1, 1) = -2.0f / kSize;
    m.at(1, 3) = 1.0f;
    return m;
}

struct Point {
    float x, y;
};

struct BandVertex {
    float x, y, u, v;
};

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
        gl->glGenBuffers(3, mBuffers);
        GLShaderProperty reader;
        reader.vertexSource =
            "attribute vec2 avertex;\n"
            "void main() { gl_Position = vec4(avertex, 0.0, 1.0); }\n";
        reader.fragmentSource = std::string(CoverageCanvas::SampleSource()) +
                                "void main() { gl_FragColor = vec4(canvasCoverage()); }\n";
        reader.attributeBindings = {{"avertex", 0}};
        mShaders.addShader("reader", reader);
    }
    void TearDown() override {
        mCanvas.release();
        OpenGLSuite* gl = Driver::GL();
        gl->glDeleteBuffers(3, mBuffers);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &mFramebuffer);
        mTarget.reset();
        GLTest::TearDown();
    }

    // Outlines as fans from their first points, into the vertex and index buffers.
    GLsizei uploadFans(const std::vector<std::vector<Point>>& outlines) {
        std::vector<Point> points;
        std::vector<uint32_t> indices;
        for (const auto& outline : outlines) {
            const auto first = static_cast<uint32_t>(points.size());
            points.insert(points.end(), outline.begin(), outline.end());
            for (uint32_t i = 1; i + 1 < outline.size(); ++i) {
                indices.insert(indices.end(), {first, first + i, first + i + 1});
            }
        }
        OpenGLSuite* gl = Driver::GL();
        gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffers[0]);
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Point)),
                         points.data(), GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mBuffers[1]);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                         GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return static_cast<GLsizei>(indices.size());
    }

    GLsizei uploadBands(const std::vector<BandVertex>& strip) {
        OpenGLSuite* gl = Driver::GL();
        gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffers[2]);
        gl->glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(strip.size() * sizeof(BandVertex)), strip.data(),
                         GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return static_cast<GLsizei>(strip.size());
    }

    // The coverage at every pixel, as the reading program gives it (0..255), row 0 at the
    // bottom; of the combined picture with combined.
    std::vector<int> readCoverage(bool combined = false) {
        OpenGLSuite* gl = Driver::GL();
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        std::shared_ptr<GLShader> reader = mShaders.getShader("reader");
        reader->useProgram();
        if (combined) {
            mCanvas.bindCombined(*reader, 0);
        } else {
            mCanvas.bind(*reader, 0);
        }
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
    GLuint mBuffers[3] = {0, 0, 0};
    GLShaderManager mShaders;
    CoverageCanvas mCanvas;
};

std::vector<Point> square(float x0, float y0, float x1, float y1, bool reversed = false) {
    if (reversed) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A horizontal band from y0 (u 0) to y1 (u 1) across the picture.
std::vector<BandVertex> band(float y0, float y1) {
    return {{0, y0, 0, 1}, {0, y1, 1, 1}, {kSize, y0, 0, 1}, {kSize, y1, 1, 1}};
}

// A vertical band from x0 (u 0) to x1 (u 1) up the picture.
std::vector<BandVertex> columnBand(float x0, float x1) {
    return {{x0, 0, 0, 1}, {x1, 0, 1, 1}, {x0, kSize, 0, 1}, {x1, kSize, 1, 1}};
}

// Strips joined into one by degenerate triangles.
std::vector<BandVertex> joined(const std::vector<std::vector<BandVertex>>& strips) {
    std::vector<BandVertex> all;
    for (const auto& strip : strips) {
        if (!all.empty()) {
            all.push_back(all.back());
            all.push_back(strip.front());
        }
        all.insert(all.end(), strip.begin(), strip.end());
    }
    return all;
}

}  // namespace

// Two squares overlapping in 6..8 x 6..8: the rules decide the overlap (inside for non-zero
// with one winding, outside for even-odd or for opposite windings under non-zero).
TEST_F(CoverageCanvasTest, WindingsFollowTheFillRule) {
    struct Case {
        bool nonZero;
        bool reversed;
        int overlap;
    } cases[] = {{true, false, 255}, {false, false, 0}, {true, true, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nonZero " << c.nonZero << " reversed " << c.reversed);
        const GLsizei count = uploadFans({square(2, 2, 8, 8), square(6, 6, 12, 12, c.reversed)});
        ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), true));
        mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], count, c.nonZero);
        mCanvas.cover();
        mCanvas.end();
        const std::vector<int> coverage = readCoverage();
        EXPECT_EQ(at(coverage, 2, 2), 255);
        EXPECT_EQ(at(coverage, 5, 7), 255);
        EXPECT_EQ(at(coverage, 11, 11), 255);
        EXPECT_EQ(at(coverage, 6, 6), c.overlap);
        EXPECT_EQ(at(coverage, 7, 7), c.overlap);
        EXPECT_EQ(at(coverage, 1, 1), 0);
        EXPECT_EQ(at(coverage, 12, 12), 0);
        EXPECT_EQ(at(coverage, 10, 3), 0);
    }
}

// A band from y 4 to 8 with strokeMult 1 ramps up to the middle: pixel centres at u 1/8 and
// 3/8 cover 1/4 and 3/4. Two copies of it, drawn by max blending or each pixel once by the
// stencil, cover no more than one: a translucent stroke's overlap is painted once.
TEST_F(CoverageCanvasTest, BandsRampAcrossAndCountOnceWhereTheyOverlap) {
    for (bool maxBlend : {true, false}) {
        SCOPED_TRACE(testing::Message() << "maxBlend " << maxBlend);
        std::vector<BandVertex> strip = band(4, 8);
        const std::vector<BandVertex> again = band(4, 8);
        strip.push_back(strip.back());
        strip.push_back(again.front());
        strip.insert(strip.end(), again.begin(), again.end());
        const GLsizei count = uploadBands(strip);
        ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), maxBlend));
        mCanvas.bands(pixelMatrix(), mBuffers[2], 0, count, 1.0f);
        mCanvas.end();
        const std::vector<int> coverage = readCoverage();
        const int expected[kSize] = {0, 0, 0, 0, 64, 191, 191, 64, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int y = 0; y < kSize; ++y) {
            EXPECT_NEAR(at(coverage, 3, y), expected[y], 1) << "row " << y;
            EXPECT_NEAR(at(coverage, 12, y), expected[y], 1) << "row " << y;
        }
    }
}

// A fill's fringe counts beside the pixels it fills, and nowhere else: a square 2..8 with a
// band above its top edge (y 8 to 9, strokeMult 0.5, so half coverage at the middle) puts half
// coverage on row 8 above the square and nothing where the same band runs on beyond the square,
// nor on a band far off.
TEST_F(CoverageCanvasTest, AFillsFringeCountsOnlyBesideWhatItFills) {
    const GLsizei fans = uploadFans({square(2, 2, 8, 8)});
    std::vector<BandVertex> strip = band(8, 9);
    const std::vector<BandVertex> far = band(12, 13);
    strip.push_back(strip.back());
    strip.push_back(far.front());
    strip.insert(strip.end(), far.begin(), far.end());
    const GLsizei bands = uploadBands(strip);
    ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), true));
    mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], fans, true);
    mCanvas.cover();
    mCanvas.bands(pixelMatrix(), mBuffers[2], 0, bands, 0.5f);
    mCanvas.end();
    const std::vector<int> coverage = readCoverage();
    EXPECT_EQ(at(coverage, 4, 7), 255);
    EXPECT_NEAR(at(coverage, 4, 8), 128, 1);
    EXPECT_NEAR(at(coverage, 7, 8), 128, 1);
    EXPECT_EQ(at(coverage, 9, 8), 0);
    EXPECT_EQ(at(coverage, 14, 8), 0);
    EXPECT_EQ(at(coverage, 4, 12), 0);
}

// Only the box (and a pixel round it) is drawn: what an earlier coverage left beyond it is not
// read as this one's, and the caller's framebuffer, scissor, blending and stencil come back.
TEST_F(CoverageCanvasTest, TheBoxIsClearedAndTheCallersStateKept) {
    const GLsizei fans = uploadFans({square(0, 0, 16, 16)});
    ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), true));
    mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], fans, true);
    mCanvas.cover();
    mCanvas.end();

    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_BLEND);
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(1, 2, 3, 4);
    // (The picture has no stencil buffer, so GL reports the reference clamped to 0.)
    gl->glStencilFunc(GL_EQUAL, 3, 0x0F);
    const GLsizei small = uploadFans({square(4, 4, 6, 6)});
    ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox{4, 4, 2, 2}, true));
    mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], small, true);
    mCanvas.cover();
    mCanvas.end();
    GLint framebuffer = 0, scissor[4] = {}, source = 0, func = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gl->glGetIntegerv(GL_SCISSOR_BOX, scissor);
    gl->glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    gl->glGetIntegerv(GL_STENCIL_FUNC, &func);
    EXPECT_EQ(framebuffer, static_cast<GLint>(mFramebuffer));
    EXPECT_EQ(scissor[0], 1);
    EXPECT_EQ(scissor[3], 4);
    EXPECT_EQ(gl->glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(gl->glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(func, GL_EQUAL);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_SCISSOR_TEST);

    const std::vector<int> coverage = readCoverage();
    EXPECT_EQ(at(coverage, 4, 4), 255);
    EXPECT_EQ(at(coverage, 5, 5), 255);
    // Cleared round the box; beyond it the canvas holds what the first coverage left, which a
    // paint kept to the box never reads.
    EXPECT_EQ(at(coverage, 3, 4), 0);
    EXPECT_EQ(at(coverage, 6, 6), 0);
}

// Square A (2..10) and square B (6..14), both wound even-odd, folded one after the other: A
// replaces, B combines by each operation, plain or inverted. Read where only A lies (3, 3), where
// both lie (8, 8), where only B lies (12, 12) and where neither lies (0, 15).
TEST_F(CoverageCanvasTest, CombiningFoldsEachOperation) {
    struct Case {
        CoverageCombine op;
        bool inverted;
        int onlyA, both, onlyB, neither;
    } cases[] = {
        {CoverageCombine::kReplace, false, 0, 255, 255, 0},
        {CoverageCombine::kReplace, true, 255, 0, 0, 255},
        {CoverageCombine::kUnion, false, 255, 255, 255, 0},
        {CoverageCombine::kUnion, true, 255, 255, 0, 255},
        {CoverageCombine::kDifference, false, 255, 0, 0, 0},
        {CoverageCombine::kDifference, true, 0, 255, 0, 0},
        {CoverageCombine::kIntersection, false, 0, 255, 0, 0},
        {CoverageCombine::kIntersection, true, 255, 0, 0, 0},
        {CoverageCombine::kXor, false, 255, 0, 255, 0},
        {CoverageCombine::kXor, true, 0, 255, 0, 255},
    };
    // One buffer: A's fan is indices 0..5, B's 6..11.
    uploadFans({square(2, 2, 10, 10), square(6, 6, 14, 14)});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "op " << static_cast<int>(c.op) << " inverted " << c.inverted);
        const PixelBox whole = PixelBox::Whole(kSize, kSize);
        ASSERT_TRUE(mCanvas.begin(mShaders, whole, true));
        mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], 6, false);
        mCanvas.cover();
        mCanvas.combine(CoverageCombine::kReplace, false);
        mCanvas.next(whole);
        mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], 6, false, 6);
        mCanvas.cover();
        mCanvas.combine(c.op, c.inverted);
        mCanvas.end();
        const std::vector<int> combined = readCoverage(true);
        EXPECT_EQ(at(combined, 3, 3), c.onlyA);
        EXPECT_EQ(at(combined, 8, 8), c.both);
        EXPECT_EQ(at(combined, 12, 12), c.onlyB);
        EXPECT_EQ(at(combined, 0, 15), c.neither);
    }
}

// A mask's fringe counts on both sides of its edge: the square x 2.25..8.25 (rows 2..14) with a
// band of half-width 0.5 and strokeMult 0.5 along each side edge. Pixel 2 (centre 2.5) lies 0.25
// inside: 0.75; pixel 8 (centre 8.5) lies 0.25 outside: 0.25; pixels 1 and 9 lie 0.75 away:
// inside 1, outside 0. Rows without fill beside the bands get nothing of them. Folded by union
// into the same coverage as a replace, the edge pixels combine as shares: 0.75 + 0.75 x 0.25.
TEST_F(CoverageCanvasTest, AMasksFringeGivesAStraightEdgesCoverageOnBothSides) {
    const GLsizei fans = uploadFans({square(2.25f, 2, 8.25f, 14)});
    const GLsizei bands = uploadBands(joined({columnBand(1.75f, 2.75f), columnBand(7.75f, 8.75f)}));
    auto drawSquare = [&]() {
        mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], fans, true);
        mCanvas.cover();
        mCanvas.bands(pixelMatrix(), mBuffers[2], 0, bands, 0.5f);
    };
    const PixelBox whole = PixelBox::Whole(kSize, kSize);
    ASSERT_TRUE(mCanvas.begin(mShaders, whole, true));
    drawSquare();
    mCanvas.combine(CoverageCombine::kReplace, false);
    mCanvas.end();
    const std::vector<int> once = readCoverage(true);
    const int expected[10] = {0, 0, 191, 255, 255, 255, 255, 255, 64, 0};
    for (int x = 0; x < 10; ++x) EXPECT_NEAR(at(once, x, 8), expected[x], 1) << x;
    EXPECT_EQ(at(once, 2, 15), 0);
    EXPECT_EQ(at(once, 8, 0), 0);

    ASSERT_TRUE(mCanvas.begin(mShaders, whole, true));
    drawSquare();
    mCanvas.combine(CoverageCombine::kReplace, false);
    mCanvas.next(whole);
    drawSquare();
    mCanvas.combine(CoverageCombine::kUnion, false);
    mCanvas.end();
    const std::vector<int> twice = readCoverage(true);
    EXPECT_NEAR(at(twice, 2, 8), 239, 2);  // 0.75 + 0.25 x 0.75 = 0.9375
    EXPECT_NEAR(at(twice, 8, 8), 112, 2);  // 0.25 + 0.75 x 0.25 = 0.4375
    EXPECT_EQ(at(twice, 5, 8), 255);
}

// Grow and shrink bands (y 10 to 14, strokeMult 2: 0.5, 1, 1, 0.5 on rows 10 to 13) on the
// square 4..12: growing adds rows 12 and 13 (1 and 0.5) to the fill, shrinking takes rows 10 and
// 11 (0.5 and 1) from it. With max blending or each band kind drawn each pixel once.
TEST_F(CoverageCanvasTest, GrowAndShrinkBandsAddToAndTakeFromTheFill) {
    const GLsizei fans = uploadFans({square(4, 4, 12, 12)});
    const GLsizei bands = uploadBands(band(10, 14));
    for (bool maxBlend : {true, false}) {
        for (CoverageBand kind : {CoverageBand::kGrow, CoverageBand::kShrink}) {
            SCOPED_TRACE(testing::Message()
                         << "maxBlend " << maxBlend << " grow " << (kind == CoverageBand::kGrow));
            ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), maxBlend));
            mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], fans, true);
            mCanvas.cover();
            // A fringe drawn first must not keep the band from pixels without max blending.
            mCanvas.bands(pixelMatrix(), mBuffers[2], 0, bands, 0.001f);
            mCanvas.bands(pixelMatrix(), mBuffers[2], 0, bands, 2.0f, kind);
            mCanvas.combine(CoverageCombine::kReplace, false);
            mCanvas.end();
            const std::vector<int> coverage = readCoverage(true);
            const bool grow = kind == CoverageBand::kGrow;
            const int expected[16] = {0,
                                      0,
                                      0,
                                      0,
                                      255,
                                      255,
                                      255,
                                      255,
                                      255,
                                      255,
                                      grow ? 255 : 128,
                                      grow ? 255 : 0,
                                      grow ? 255 : 0,
                                      grow ? 128 : 0,
                                      0,
                                      0};
            for (int y = 0; y < kSize; ++y) EXPECT_NEAR(at(coverage, 6, y), expected[y], 1) << y;
            // Beside the square the grow band counts by itself; nothing is there to shrink.
            EXPECT_NEAR(at(coverage, 14, 12), grow ? 255 : 0, 1);
        }
    }
}

// The combined picture outlives the canvas's next coverage, drawn without combining; a later
// coverage combined within a box of its own leaves the combined picture beyond that box as it
// was.
TEST_F(CoverageCanvasTest, TheCombinedPictureOutlivesTheNextCoverage) {
    const GLsizei fans = uploadFans({square(2, 2, 6, 6), square(10, 10, 14, 14)});
    ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), true));
    mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], 6, false);
    mCanvas.cover();
    mCanvas.combine(CoverageCombine::kReplace, false);
    // Both squares, combined by exclusive or within the second one's box only.
    mCanvas.next(PixelBox{10, 10, 4, 4});
    mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], fans, false);
    mCanvas.cover();
    mCanvas.combine(CoverageCombine::kXor, false);
    mCanvas.end();
    // Another shape's coverage, drawn over everything.
    ASSERT_TRUE(mCanvas.begin(mShaders, PixelBox::Whole(kSize, kSize), true));
    const GLsizei everything = uploadFans({square(0, 0, 16, 16)});
    mCanvas.wind(pixelMatrix(), mBuffers[0], sizeof(Point), mBuffers[1], everything, true);
    mCanvas.cover();
    mCanvas.end();
    const std::vector<int> combined = readCoverage(true);
    EXPECT_EQ(at(combined, 3, 3), 255);
    EXPECT_EQ(at(combined, 12, 12), 255);
    EXPECT_EQ(at(combined, 8, 8), 0);
    EXPECT_EQ(at(combined, 1, 1), 0);
    EXPECT_EQ(readCoverage()[8 * kSize + 8], 255);
}
