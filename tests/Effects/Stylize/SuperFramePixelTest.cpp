// The super frame on a 40 x 34 layer of a composition: a 12 x 12 frame picture whose every
// texel has its own colour, cut by margins of 4, and an 8 x 2 content picture. Expected pixels
// map each layer pixel back to the texel it shows (corners one to one, edges and middle
// stretched over the inner length or repeated every 4 pixels; the content covered, contained or
// stretched into its area); pixels whose sample falls on a texel border are not checked.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Color/ColorTestSupport.h"
#include "Render/Effects/Generate/SuperFrame.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kW = 40;
constexpr int kH = 34;
constexpr int kFrameSide = 12;
constexpr int kMargin = 4;
const Rgba8 kClear{0, 0, 0, 0};

Rgba8 framePixel(int x, int y) {
    return {static_cast<uint8_t>(20 * x + 10), static_cast<uint8_t>(20 * y + 10), 128, 255};
}
Rgba8 contentPixel(int x, int y) {
    return {static_cast<uint8_t>(30 * x + 15), static_cast<uint8_t>(100 * y + 50), 0, 255};
}

// A texel index from a continuous coordinate; none when the sample lies on a texel border.
std::optional<int> texel(double t) {
    const double f = t - std::floor(t);
    if (f < 0.02 || f > 0.98) return std::nullopt;
    return static_cast<int>(std::floor(t));
}

// The frame texel shown at pixel p of a side of length length starting at start: corners one
// to one, the middle stretched or repeated.
std::optional<int> frameTexel(int p, int start, int length, bool repeat) {
    const int q = p - start;
    if (q < kMargin) return q;
    if (q >= length - kMargin) return kFrameSide - kMargin + (q - (length - kMargin));
    const int middle = kFrameSide - 2 * kMargin;
    if (repeat) return kMargin + (q - kMargin) % middle;
    return texel(kMargin + (q + 0.5 - kMargin) * middle / (length - 2 * kMargin));
}

using Expect = std::function<std::optional<Rgba8>(int, int)>;

std::optional<Rgba8> frameAt(int x, int y, int top, int height, bool repeat) {
    if (y < top || y >= top + height) return kClear;
    const auto tx = frameTexel(x, 0, kW, repeat);
    const auto ty = frameTexel(y, top, height, repeat);
    if (!tx || !ty) return std::nullopt;
    return framePixel(*tx, *ty);
}

// The content stretched from u0..u1 (v whole) over [x0, x0 + w) x [y0, y0 + h).
std::optional<Rgba8> contentAt(int x, int y, double x0, double y0, double w, double h,
                               double u0 = 0.0, double u1 = 1.0) {
    const double u = u0 + (x + 0.5 - x0) / w * (u1 - u0);
    const auto cx = texel(u * 8.0);
    const auto cy = texel((y + 0.5 - y0) / h * 2.0);
    if (!cx || !cy) return std::nullopt;
    return contentPixel(*cx, *cy);
}

bool inside(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

class SuperFramePixelTest : public GLTest {
protected:
    void TearDown() override {
        effect.reset();
        tree.reset();
        GLTest::TearDown();
    }

    // Layers "frame" and "content" under the effect's own solid layer "own".
    void build(bool frameUpsideDown) {
        effect.reset();
        tree = std::make_unique<LayerTestTree>(kW, kH);
        addPicture("frame", MakePicture(kFrameSide, kFrameSide, framePixel, frameUpsideDown),
                   kFrameSide, kFrameSide);
        addPicture("content", MakePicture(8, 2, contentPixel), 8, 2);
        RenderAVLayer* own = tree->root().addSolid({0, 0, 0, 1}, "", kW, kH);
        own->setLayerId("own");
        effect = std::make_unique<SuperFrame>(own);
        SetStream(*effect, "ZE_Super_Frame-0002", PropertyValue(std::string("frame")));
        SetStream(*effect, "ZE_Super_Frame-0003", PropertyValue(std::string("content")));
        for (const char* key : {"ZE_Super_Frame-0005", "ZE_Super_Frame-0006", "ZE_Super_Frame-0007",
                                "ZE_Super_Frame-0008"}) {
            SetNumber(*effect, key, kMargin);
        }
    }
    void addPicture(const char* id, std::shared_ptr<GLTexture> picture, int w, int h) {
        RenderAVLayer* layer = tree->add(new RenderAVLayer(&tree->root()));
        layer->setLayerId(id);
        layer->setAVSource(
            new AVSource(id, &tree->root(), std::move(picture), ColorFormatRGBA, w, h));
    }
    DrawnPicture run() {
        return RunEffect(*tree, *effect, MakePatch(kW, kH, {9, 9, 9, 255}), kW, kH);
    }

    std::unique_ptr<LayerTestTree> tree;
    std::unique_ptr<SuperFrame> effect;
};

}  // namespace

TEST_F(SuperFramePixelTest, NineSlicesAndContentFits) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, double>> values;
        bool frameUpsideDown;
        Expect expect;
    } cases[] = {
        // Frame over the content: the frame alone, its middle stretched over 32 x 26.
        {"stretched",
         {{"-0017", 2}, {"-0010", 3}},
         false,
         [](int x, int y) { return frameAt(x, y, 0, kH, false); }},
        // Repeated every 4 pixels from the inner top left; 6.5 rows, the last one the top half
        // of the middle. The frame picture stored upside down shows the same.
        {"repeated",
         {{"-0017", 2}, {"-0001", 2}},
         true,
         [](int x, int y) { return frameAt(x, y, 0, kH, true); }},
        // Content over the frame, stretched inside margins and insets of 2: [6, 34) x [6, 28).
        {"stretched content with insets",
         {{"-0010", 3}, {"-0012", 2}, {"-0013", 2}, {"-0014", 2}, {"-0015", 2}},
         false,
         [](int x, int y) {
             if (inside(x, y, 6, 6, 34, 28)) return contentAt(x, y, 6, 6, 28, 22);
             return frameAt(x, y, 0, kH, false);
         }},
        // Contained: k = min(32 / 8, 26 / 2) = 4, the content 32 x 8 at (4, 13); the frame
        // shrinks to 40 x 16 at y 9; the rest is clear.
        {"contained",
         {{"-0010", 2}},
         false,
         [](int x, int y) {
             if (inside(x, y, 4, 13, 36, 21)) return contentAt(x, y, 4, 13, 32, 8);
             return frameAt(x, y, 9, 16, false);
         }},
        // Covered: k = max(4, 13) = 13, so u runs over the middle 32 / 104 of the picture.
        {"covered",
         {{"-0010", 1}},
         false,
         [](int x, int y) {
             const double du = (1.0 - 32.0 / 104.0) / 2.0;
             if (inside(x, y, 4, 4, 36, 30)) return contentAt(x, y, 4, 4, 32, 26, du, 1 - du);
             return frameAt(x, y, 0, kH, false);
         }},
        // A frame id that names no layer: the content alone.
        {"no frame layer",
         {{"-0010", 3}},
         false,
         [](int x, int y) -> std::optional<Rgba8> {
             if (inside(x, y, 4, 4, 36, 30)) return contentAt(x, y, 4, 4, 32, 26);
             return kClear;
         }},
        // An order that names neither way draws nothing, yet the layer is drawn (clear).
        {"unknown order",
         {{"-0017", 3}},
         false,
         [](int, int) -> std::optional<Rgba8> { return kClear; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.frameUpsideDown);
        for (const auto& [suffix, value] : c.values) {
            SetNumber(*effect, std::string("ZE_Super_Frame") + suffix, value);
        }
        if (std::string(c.name) == "no frame layer") {
            SetStream(*effect, "ZE_Super_Frame-0002", PropertyValue(std::string("nowhere")));
        }
        DrawnPicture out = run();
        ASSERT_TRUE(out.drawn);
        int checked = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::optional<Rgba8> want = c.expect(x, y);
                if (!want) continue;
                ++checked;
                EXPECT_TRUE(PixelNear(out.at(x, y), *want, 1)) << x << "," << y;
            }
        }
        EXPECT_GT(checked, kW * kH / 2);
    }
}

TEST_F(SuperFramePixelTest, ContentLayerIdsAndMissingContent) {
    build(false);
    // The id at time 0, before any draw.
    EXPECT_EQ(effect->getContentLayerId(), "content");
    EXPECT_EQ(effect->getFrameLayerId(), "frame");
    // A content id that names no layer keeps the layer: nothing drawn, one log line.
    SetStream(*effect, "ZE_Super_Frame-0003", PropertyValue(std::string("nowhere")));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(run().drawn);
    EXPECT_FALSE(run().drawn);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ZE_Super_Frame"), std::string::npos) << log;
    EXPECT_EQ(log.find("ZE_Super_Frame"), log.rfind("ZE_Super_Frame")) << log;
    EXPECT_EQ(effect->getContentLayerId(), "nowhere");
    // A clone keeps the ids.
    std::unique_ptr<RenderEffect> copy(new SuperFrame(*effect));
    EXPECT_EQ(dynamic_cast<SuperFrame&>(*copy).getFrameLayerId(), "frame");
}
