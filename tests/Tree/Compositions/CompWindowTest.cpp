// A precomposition declared larger than what shows of it draws pictures of the part seen.
//   - CompWindow::Needed, worked out by hand: the part of a precomposition a layer's 2D transform
//     lays on the parent's picture, in whole pixels of its picture grown by two and rounded up
//     to 16, clipped to the picture; the whole when it would be as large or the layer does not
//     lie flat; a corner pixel when nothing can show.
//   - Drawn for real (support/WindowedPrecompTemplate): the same files drawn with their
//     precompositions in windows and whole (a 3D null layer in each keeps it whole) give the same
//     pixels within one level, with the layer showing them turned, scaled, masked, moving over
//     frames drawn one after another, nested three deep, at half the resolution, with masked
//     shapes and solids, a track matte and text inside; and the pictures are the window's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/RenderContext.h"
#include "Render/Sources/AVSource.h"
#include "Render/Text/FontDiscovery.h"
#include "Render/Tree/Compositions/CompWindow.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/TemplateTreeTest.h"
#include "support/WindowedPrecompTemplate.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A placement of scale s, turned a quarter `quarters` times, then moved by (tx, ty).
Mat4T<float> placement(float s, int quarters, float tx, float ty) {
    Mat4T<float> m;
    const float cosines[4] = {1, 0, -1, 0};
    const float c = cosines[quarters % 4], n = cosines[(quarters + 3) % 4];
    m.at(0, 0) = s * c;
    m.at(0, 1) = -s * n;
    m.at(1, 0) = s * n;
    m.at(1, 1) = s * c;
    m.at(0, 3) = tx;
    m.at(1, 3) = ty;
    return m;
}

TEST(CompWindow, TheWindowHoldsWhatTheParentShowsInWholePixels) {
    struct Case {
        const char* what;
        float size;       // the square precomposition's size in units
        int drawn;        // its whole picture's size
        Mat4T<float> m;   // its units to the parent's
        float parent;     // the parent's square view, from 0, one pixel a unit
        PixelBox window;  // top-left origin
    };
    Mat4T<float> perspective = placement(1, 0, 0, 0);
    perspective.at(3, 0) = 0.001f;
    const Case cases[] = {
        // The centre 10000 on the parent's 180: the parent's [-2, 362] is [9818, 10182], grown by
        // two: 9816 to 10184, 368 wide, a multiple of 16.
        {"centred", 20000, 20000, placement(1, 0, -9820, -9820), 360, {9816, 9816, 368, 368}},
        // At half the resolution the units' 9818..10182 are pixels 4909..5091, grown: 4907..5093,
        // 186 wide, rounded up to 192 from 4907.
        {"drawn at half", 20000, 10000, placement(1, 0, -9820, -9820), 360, {4907, 4907, 192, 192}},
        // Shown at twice its size the parent's [-2, 362] is its [4909, 5091]: 4907..5093 again.
        {"scaled up", 10000, 10000, placement(2, 0, -9820, -9820), 360, {4907, 4907, 192, 192}},
        // Turned a quarter (parent X = 600 - y, Y = x - 1000): the parent's [-2, 102] is its
        // x 998..1102 and y 498..602, grown: 996..1104 and 496..604, 108 rounded up to 112.
        {"turned", 4000, 4000, placement(1, 1, 600, -1000), 100, {996, 496, 112, 112}},
        // The parent's part lies beyond the right edge from x 3990: 3988..4000, grown to 16 and
        // moved left to stay within: 3984..4000.
        {"at the edge", 4000, 4000, placement(1, 0, -3990, -1000), 100, {3984, 996, 16, 112}},
        {"beyond", 4000, 4000, placement(1, 0, 5000, 0), 100, {0, 0, 1, 1}},
        {"flattened", 4000, 4000, placement(0, 0, 0, 0), 100, {0, 0, 1, 1}},
        {"seen whole", 100, 100, placement(1, 0, 10, 10), 360, {0, 0, 100, 100}},
        {"perspective", 4000, 4000, perspective, 100, {0, 0, 4000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompWindow::Figures figures;
        figures.size = Vec2T<float>(c.size, c.size);
        figures.drawn = Vec2i(c.drawn, c.drawn);
        figures.placement = c.m;
        figures.parentView = RectT<float>(0, 0, c.parent, c.parent);
        figures.parentPixelsPerUnit = Vec2T<float>(1, 1);
        const PixelBox window = CompWindow::Needed(figures);
        EXPECT_EQ(window.x, c.window.x);
        EXPECT_EQ(window.y, c.window.y);
        EXPECT_EQ(window.width, c.window.width);
        EXPECT_EQ(window.height, c.window.height);
    }
}

TEST(CompWindow, TheProjectionOfAWindowTakesItsCornersToClipSpace) {
    const Mat4T<float> m = CompWindow::Projection(RectT<float>(100, 40, 50, 20));
    const Vec4T<float> topLeft = m * Vec4T<float>(100, 40, 0, 1);
    const Vec4T<float> bottomRight = m * Vec4T<float>(150, 60, 0, 1);
    EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(topLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, 1.0f);
}

class WindowedPrecompDrawing : public TemplateTreeTest {
protected:
    // The precomposition `level` deep (1: the one the main composition shows).
    static RenderComp* shown(RenderContext& context, int level) {
        RenderComp* comp = &context;
        for (int i = 0; i < level && comp != nullptr; ++i) {
            const std::vector<RenderLayer*> layers = comp->layers();
            RenderComp* next = nullptr;
            for (RenderLayer* layer : layers) {
                auto* av = dynamic_cast<RenderAVLayer*>(layer);
                AVSource* source = av != nullptr ? av->boundSource() : nullptr;
                if (source != nullptr && source->sourceComp() != nullptr)
                    next = source->sourceComp();
            }
            comp = next;
        }
        return comp;
    }

    // The file's frames 0 to frames - 1 drawn one after another in one tree; with the size of
    // the innermost precomposition's picture after each.
    std::vector<std::vector<Rgba8>> draw(const WindowedPrecomp& file, int frames, float ratio,
                                         std::vector<int>& innermostWidths) {
        mFolder.write("data.json", WindowedPrecompJson(file));
        std::vector<std::vector<Rgba8>> pictures;
        testing::internal::CaptureStdout();
        std::unique_ptr<RenderContext> context = open(ratio);
        if (context) {
            for (int k = 0; k < frames; ++k) {
                context->draw(nullptr, TimeUnit(k / 10.0, 10.0));
                std::shared_ptr<GLTexture> output = context->getOutputTexture();
                EXPECT_TRUE(output);
                pictures.push_back(output ? ReadTexture(*output) : std::vector<Rgba8>());
                RenderComp* innermost = shown(*context, file.levels);
                innermostWidths.push_back(innermost != nullptr ? innermost->compWidth(true) : 0);
            }
        }
        testing::internal::GetCapturedStdout();
        return pictures;
    }
};

TEST_F(WindowedPrecompDrawing, WindowsDrawWhatTheWholePicturesDraw) {
    FontDiscovery* discovery = FontDiscovery::Installed();
    const std::string mono = discovery ? discovery->findFontFile("DejaVu Sans Mono") : "";
    const bool text = !mono.empty();
    if (text) {
        std::filesystem::create_directories(mFolder.path("fonts"));
        std::filesystem::copy_file(mono, mFolder.path("fonts/mono.ttf"));
    }
    // Unturned, the window's texels land where the whole picture's would, within a level of
    // rounding. Turned, the texture coordinates that reach the same texel positions through other
    // float operations now and then fall on the other side of the sampler's 1/256-texel steps:
    // within 3 levels at the edges.
    struct Case {
        const char* what;
        WindowedPrecomp file;
        int frames;
        float ratio;
        int tolerance;
    };
    auto with = [](auto change) {
        WindowedPrecomp file;
        change(file);
        return file;
    };
    const Case cases[] = {
        {"centred", with([](WindowedPrecomp&) {}), 1, 1.0f, 1},
        {"turned, scaled and off-centre", with([](WindowedPrecomp& f) {
             f.rotation = 33;
             f.scale = 70;
             f.x = 40;
             f.y = 90;
         }),
         1, 1.0f, 3},
        {"masked, moving", with([](WindowedPrecomp& f) {
             f.layerMask = true;
             f.drift = 45;
             f.rotation = 12;
         }),
         4, 1.0f, 3},
        {"nested three deep", with([](WindowedPrecomp& f) {
             f.levels = 3;
             f.size = 3000;
         }),
         1, 1.0f, 3},
        {"at half the resolution", with([](WindowedPrecomp& f) {
             f.rotation = 20;
             f.layerMask = true;
         }),
         1, 0.5f, 3},
        {"masks, a matte and text inside", with([text](WindowedPrecomp& f) {
             f.maskedShape = true;
             f.maskedSolid = true;
             f.matte = true;
             f.text = text;
             f.mainWidth = 400;
             f.mainHeight = 380;
             f.x = 200;
             f.y = 190;
             f.rotation = 5;
         }),
         2, 1.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> windowWidths, wholeWidths;
        const auto windowed = draw(c.file, c.frames, c.ratio, windowWidths);
        WindowedPrecomp whole = c.file;
        whole.whole = true;
        const auto reference = draw(whole, c.frames, c.ratio, wholeWidths);
        ASSERT_EQ(windowed.size(), static_cast<size_t>(c.frames));
        ASSERT_EQ(reference.size(), windowed.size());
        // The resolution ratio, and a layer shown smaller than 3/4, draw the picture smaller.
        const int drawnSize =
            static_cast<int>(c.file.size * c.ratio * (c.file.scale <= 75.0 ? 0.75 : 1.0));
        for (int k = 0; k < c.frames; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            // The whole picture, and a window of a small part of it.
            EXPECT_EQ(wholeWidths[k], drawnSize);
            EXPECT_GT(windowWidths[k], 0);
            EXPECT_LT(windowWidths[k], drawnSize / 4);
            ASSERT_EQ(windowed[k].size(), reference[k].size());
            ASSERT_FALSE(windowed[k].empty());
            int largest = 0;
            size_t inked = 0;
            for (size_t i = 0; i < windowed[k].size(); ++i) {
                for (int ch = 0; ch < 4; ++ch)
                    largest = std::max(largest, std::abs(windowed[k][i][ch] - reference[k][i][ch]));
                inked += reference[k][i][0] > 128 || reference[k][i][1] > 128;
            }
            EXPECT_LE(largest, c.tolerance);
            // The red square and the green ring are there to compare.
            EXPECT_GT(inked, 500u);
        }
    }
}

}  // namespace
