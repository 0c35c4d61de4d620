// Hand-made ZE2 templates (tests/fixtures/ze2) built by the render context and drawn on the GPU,
// each checked at a few times against pixels worked out by hand. Pixels are addressed in
// composition coordinates (x right, y down); a channel of -1 is not checked (the colour of a
// fully transparent pixel). Backgrounds are transparent ("bg" #00000000); layers are drawn with
// straight alpha.
//
// - asymmetric: red 4x2 at the top-left corner, green 2x2 at the bottom-right one.
// - solids: red at opacity 50 over blue on the left half: (0.5, 0, 0.5) opaque.
// - image: the 4x2 picture's own pixels with its top-left pixel at (4, 2).
// - precomp: "pre" is red for 0.5 s, then green for 0.5 s; the main layer starts at 0.5 s with
//   stretch 2 and lasts 2 s, so at t pre shows (t - 0.5) / 2: nothing before 0.5 s, red at 1 s
//   (0.25), green at 2 s (0.75), nothing from 2.5 s on.
// - masks: mask 1 the left half inverted, mask 2 x 5..15 intersecting: white only at x 10..15.
// - matte-alpha / matte-luma: the red layer takes alpha 0.5 where the matte (white at opacity 50,
//   or opaque grey 128/255 read as luma) covers the left half, and 0 beside it.
// - camera: zoom 40 from (20, 20, -40): red 10x10 at z 0 (the zoom distance) is drawn 1:1 at
//   x 15..25, blue 40x40 at z 40 (twice the distance) at half size, x 10..30.
// - oit-*: the crossing quads of the depth-peeling test (100x100, +/-30 degrees about y, opacity
//   50) with attribute bit 1: near N over far F gives (1/3 F + 2/3 N, alpha 3/4) in either order.
// - keys: opacity columns at 0.5 s: linear 50 %, hold 20 %, Bezier with handles (1/3, 0) and
//   (2/3, 0), whose x(s) = s and y(s) = s^3, so 12.5 %; the white square's spatial path from
//   (10, 10) to (30, 10) with handles (0, -8) is symmetric, so halfway it is at the apex
//   (20, 10 - 6) = (20, 4); at 1 s everything is at its last key.
// - overlay: animation.json's hold keys move the square to y 300 before 0.5 s, y 200 after.
// - effect: the test invert turns the right-hand red square cyan.
// - style: a test style that swaps red and blue turns the right-hand red square blue.
// - stretch-marker: "pre" is red for 1 s then green for 1 s; the main layer has a
//   "$$ze_stretch$$" marker. Lengthened from 2 s to 4 s the whole layer is stretched by 2:
//   red until 2 s, green after.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleRegistrar.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A layer style that draws the running picture with red and blue swapped.
class SwapTestStyle : public RenderLayerStyle {
public:
    static constexpr const char* kName = "zeTestSwap/enabled";
    explicit SwapTestStyle(RenderAVLayer* layer) : RenderLayerStyle(layer, kName, 8) {}
    SwapTestStyle(const SwapTestStyle& other) : RenderLayerStyle(other) {}

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) override {
        if (!input || mParent == nullptr) return false;
        std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
        if (!settings) return false;
        if (!mShader) {
            mShader = std::make_unique<GLShader>(R"(attribute vec2 position;
attribute vec2 inCoords;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoords = inCoords;
})",
                                                 R"(varying vec2 textureCoords;
uniform sampler2D inputTexture;
void main() {
    gl_FragColor = texture2D(inputTexture, textureCoords).bgra;
})",
                                                 false);
            mShader->addAttributeBinding("position", 0);
            mShader->addAttributeBinding("inCoords", 1);
        }
        settings->mFrameBufferManager->useCurrentDestination(true);
        mShader->useProgram();
        mShader->setUniformTexture("inputTexture", GL_TEXTURE_2D, input->id, 0);
        DrawGLQuad(*mShader, settings->mQuadBuffer);
        mShader->unuseProgram();
        return true;
    }
    void unprepare() override {
        mShader.reset();
        RenderLayerStyle::unprepare();
    }

private:
    std::unique_ptr<GLShader> mShader;
};

RenderLayerStyleRegistrar<SwapTestStyle> SwapStyleHelper(SwapTestStyle::kName);

struct Expected {
    int x;
    int y;
    int rgba[4];
};

struct Frame {
    double seconds;
    std::vector<Expected> pixels;
};

struct FixtureCase {
    const char* folder;
    double lengthenTo;  // seconds; 0 keeps the template's length
    int tolerance;
    std::vector<Frame> frames;
};

constexpr int kAny = -1;
#define CLEAR \
    { 0, 0, 0, 0 }
#define RED \
    { 255, 0, 0, 255 }
#define GREEN \
    { 0, 255, 0, 255 }
#define BLUE \
    { 0, 0, 255, 255 }
#define WHITE \
    { 255, 255, 255, 255 }

const std::vector<FixtureCase>& Cases() {
    static const std::vector<FixtureCase> cases = {
        {"asymmetric",
         0,
         0,
         {{0.0,
           {{0, 0, RED},
            {3, 1, RED},
            {4, 0, CLEAR},
            {0, 2, CLEAR},
            {19, 9, GREEN},
            {18, 8, GREEN},
            {17, 9, CLEAR},
            {19, 7, CLEAR},
            {0, 9, CLEAR},
            {19, 0, CLEAR}}}}},
        {"solids",
         0,
         1,
         {{0.0, {{2, 5, {128, 0, 128, 255}}, {8, 0, {128, 0, 128, 255}}, {12, 5, BLUE}}}}},
        {"image",
         0,
         1,
         {{0.0,
           {{4, 2, RED},
            {5, 2, GREEN},
            {6, 2, BLUE},
            {7, 2, WHITE},
            {4, 3, {0, 0, 0, 255}},
            {5, 3, {255, 255, 0, 255}},
            {6, 3, {0, 255, 255, 255}},
            {7, 3, {255, 0, 255, 255}},
            {3, 2, CLEAR},
            {8, 3, CLEAR},
            {5, 1, CLEAR},
            {5, 4, CLEAR}}}}},
        {"precomp",
         0,
         0,
         {{0.25, {{2, 5, CLEAR}}},
          {1.0, {{2, 5, RED}, {15, 5, CLEAR}}},
          {2.0, {{2, 5, GREEN}}},
          {2.6, {{2, 5, CLEAR}}}}},
        {"masks",
         0,
         0,
         {{0.0, {{11, 5, WHITE}, {14, 2, WHITE}, {7, 5, CLEAR}, {2, 5, CLEAR}, {17, 5, CLEAR}}}}},
        {"matte-alpha", 0, 1, {{0.0, {{2, 5, {255, 0, 0, 128}}, {15, 5, {kAny, kAny, kAny, 0}}}}}},
        {"matte-luma", 0, 1, {{0.0, {{2, 5, {255, 0, 0, 128}}, {15, 5, {kAny, kAny, kAny, 0}}}}}},
        {"camera",
         0,
         0,
         {{0.0,
           {{20, 20, RED},
            {16, 20, RED},
            {23, 23, RED},
            {13, 20, BLUE},
            {26, 20, BLUE},
            {11, 28, BLUE},
            {20, 12, BLUE},
            {8, 20, CLEAR},
            {31, 20, CLEAR},
            {20, 5, CLEAR},
            {35, 35, CLEAR}}}}},
        {"oit-red-first",
         0,
         2,
         {{0.0,
           {{30, 50, {85, 0, 170, 191}},
            {70, 50, {170, 0, 85, 191}},
            {5, 50, {0, 0, 255, 128}},
            {95, 50, {255, 0, 0, 128}}}}}},
        {"oit-blue-first",
         0,
         2,
         {{0.0,
           {{30, 50, {85, 0, 170, 191}},
            {70, 50, {170, 0, 85, 191}},
            {5, 50, {0, 0, 255, 128}},
            {95, 50, {255, 0, 0, 128}}}}}},
        {"keys",
         0,
         2,
         {{0.0,
           {{5, 2, {kAny, kAny, kAny, 0}},
            {15, 2, {255, 0, 0, 51}},
            {25, 2, {kAny, kAny, kAny, 0}},
            {9, 9, WHITE},
            {10, 10, WHITE},
            {20, 4, {kAny, kAny, kAny, 0}}}},
          {0.5,
           {{5, 2, {255, 0, 0, 128}},
            {15, 8, {255, 0, 0, 51}},
            {25, 8, {255, 0, 0, 32}},
            {19, 3, WHITE},
            {20, 4, WHITE},
            {20, 10, CLEAR},
            {20, 1, {255, 0, 0, 32}}}},
          {1.0,
           {{5, 2, RED},
            {15, 2, RED},
            {25, 2, RED},
            {30, 10, WHITE},
            {29, 9, WHITE},
            {20, 10, CLEAR}}}}},
        {"overlay",
         0,
         0,
         {{0.25, {{10, 300, WHITE}, {9, 299, WHITE}, {10, 200, CLEAR}, {10, 100, CLEAR}}},
          {0.75, {{10, 200, WHITE}, {10, 300, CLEAR}, {10, 100, CLEAR}}}}},
        {"effect", 0, 1, {{0.0, {{2, 5, RED}, {15, 5, {0, 255, 255, 255}}}}}},
        {"style", 0, 1, {{0.0, {{2, 5, RED}, {15, 5, BLUE}}}}},
        {"stretch-marker", 0, 0, {{0.5, {{5, 5, RED}}}, {1.5, {{5, 5, GREEN}}}}},
        {"stretch-marker",
         4.0,
         0,
         {{0.5, {{5, 5, RED}}},
          {1.5, {{5, 5, RED}}},
          {2.5, {{5, 5, GREEN}}},
          {3.5, {{5, 5, GREEN}}}}},
    };
    return cases;
}

::testing::AssertionResult Matches(const Rgba8& actual, const int (&expected)[4], int tolerance) {
    for (int c = 0; c < 4; ++c) {
        if (expected[c] == kAny) continue;
        if (std::abs(static_cast<int>(actual[c]) - expected[c]) > tolerance) {
            return ::testing::AssertionFailure()
                   << ToString(actual) << " differs from (" << expected[0] << ", " << expected[1]
                   << ", " << expected[2] << ", " << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class ZE2FixtureRenderTest : public GLTest {};

}  // namespace

TEST_F(ZE2FixtureRenderTest, FixturesDrawTheirHandWorkedPixels) {
    for (const FixtureCase& c : Cases()) {
        SCOPED_TRACE(c.folder);
        const std::string folder = std::string(TOLVANE_FIXTURES_DIR) + "/ze2/" + c.folder + "/";
        OpenedTemplate opened = TemplateOpener::Open(folder, ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder, opened.type, std::move(opened.reader));
        ASSERT_TRUE(config.isValid());
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        if (c.lengthenTo > 0.0) {
            context.setCompDuration(TimeUnit(c.lengthenTo, context.frameRate()), true);
        }
        const int width = context.compWidth(false);
        const int height = context.compHeight(false);
        for (const Frame& frame : c.frames) {
            SCOPED_TRACE(frame.seconds);
            context.draw(nullptr, TimeUnit(frame.seconds, context.frameRate()));
            std::shared_ptr<GLTexture> output = context.getOutputTexture();
            ASSERT_TRUE(output);
            // A frame with nothing to draw is the tree's transparent placeholder.
            const bool placeholder =
                output->id == context.glGlobalSettings()->mTransparentTexture.id;
            const std::vector<Rgba8> pixels =
                placeholder ? std::vector<Rgba8>(static_cast<size_t>(width) * height, Rgba8{})
                            : ReadTexture(*output);  // bottom row first
            ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
            for (const Expected& e : frame.pixels) {
                const Rgba8& actual = pixels[static_cast<size_t>(height - 1 - e.y) * width + e.x];
                EXPECT_TRUE(Matches(actual, e.rgba, c.tolerance)) << "at " << e.x << "," << e.y;
            }
        }
    }
}
