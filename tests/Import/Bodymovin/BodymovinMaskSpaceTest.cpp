// Masks of shape layers are outlines in the layer's own coordinates and move with the layer, as
// its content does. A 40 x 40 composition (black) holds a shape layer whose content is a red
// 20 x 20 square over layer x, y 0..20; each mask is a rectangle over layer y -5..25 and the given
// x range. Pixels worked out by hand: layer point l lands at R S (l - anchor) + position in the
// composition, S the scale and R the rotation (clockwise with y down: (x, y) -> (-y, x) at 90).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSide = 40;

std::string mask(const char* mode, bool inverted, int x0, int x1, const std::string& extra = "") {
    const std::string a = std::to_string(x0), b = std::to_string(x1);
    return std::string(R"({"mode": ")") + mode + R"(", "inv": )" + (inverted ? "true" : "false") +
           R"(, "o": {"k": 100}, )" + extra + R"("pt": {"k": {"c": true, "v": [[)" + a +
           ", -5], [" + b + ", -5], [" + b + ", 25], [" + a +
           R"(, 25]], "i": [[0, 0], [0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0], [0, 0]]}}})";
}

// The masked square as a layer row of index `ind`, its fill at `fillOpacity` percent.
std::string maskedSquare(int ind, const std::string& transform, const std::string& masks,
                         int fillOpacity = 100, const std::string& more = "") {
    return R"({"ind": )" + std::to_string(ind) + R"(, "ty": 4, "ip": 0, "op": 20, "ks": {)" +
           transform + R"(}, "masksProperties": [)" + masks + "]" + more + R"(, "shapes": [
        {"ty": "rc", "s": {"k": [20, 20]}, "p": {"k": [10, 10]}, "r": {"k": 0}},
        {"ty": "fl", "c": {"k": [1, 0, 0, 1]}, "o": {"k": )" +
           std::to_string(fillOpacity) + "}}]}";
}

std::string file(const std::string& assets, const std::string& layers) {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 40, "h": 40, "assets": [)" + assets +
           R"(], "layers": [)" + layers + "]}";
}

const char kAtTen[] = R"("a": {"k": [0, 0, 0]}, "p": {"k": [10, 10, 0]})";
const char kTurned[] =
    R"("a": {"k": [10, 10, 0]}, "p": {"k": [20, 20, 0]}, "s": {"k": [50, 50, 100]}, "r": {"k": 90})";

class BodymovinMaskSpace : public GLTest {
protected:
    // The frame at 0 s, rows from the top.
    std::vector<Rgba8> frame(const std::string& json) {
        mFolder.write("data.json", json);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        EXPECT_TRUE(opened.reader);
        if (!opened.reader) return {};
        Config config(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        EXPECT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit(0.0, 10.0));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        if (!output) return {};
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        std::vector<Rgba8> rows(pixels.size());
        for (size_t y = 0; y < kSide && pixels.size() == kSide * kSide; ++y) {
            for (size_t x = 0; x < kSide; ++x)
                rows[y * kSide + x] = pixels[(kSide - 1 - y) * kSide + x];
        }
        return rows;
    }

    TemplateFolder mFolder;
};

struct Probe {
    int x, y;
    bool red;
};

TEST_F(BodymovinMaskSpace, ShapeLayerMasksFollowTheLayersTransform) {
    const struct {
        const char* name;
        std::string json;
        std::vector<Probe> probes;
    } cases[] = {
        // Layer x 0..10 kept: composition x 10..20 (the half a composition-space mask would
        // show is x 0..10, outside the square).
        {"add",
         file("", maskedSquare(1, kAtTen, mask("a", false, -5, 10))),
         {{15, 20, true}, {25, 20, false}, {5, 20, false}, {15, 12, true}}},
        {"subtract",
         file("", maskedSquare(1, kAtTen, mask("s", false, -5, 10))),
         {{15, 20, false}, {25, 20, true}}},
        // Layer x 0..15 added, then 5..25 intersected: layer 5..15, composition 15..25.
        {"intersect",
         file("",
              maskedSquare(1, kAtTen, mask("a", false, -5, 15) + ", " + mask("i", false, 5, 25))),
         {{12, 20, false}, {20, 20, true}, {27, 20, false}}},
        {"inverted add",
         file("", maskedSquare(1, kAtTen, mask("a", true, -5, 10))),
         {{15, 20, false}, {25, 20, true}}},
        // Expanded by 3: layer x -8..13, composition up to 23.
        {"expanded",
         file("", maskedSquare(1, kAtTen, mask("a", false, -5, 10, R"("x": {"k": 3}, )"))),
         {{12, 20, true}, {22, 20, true}, {24, 20, false}}},
        // Anchor (10, 10) at (20, 20), half size, turned 90: the square covers 15..25 and the
        // kept left half (layer x -5..10 -> -7.5..0 about the anchor) turns to the top half,
        // y 15..20.
        {"anchor, scale, rotation",
         file("", maskedSquare(1, kTurned, mask("a", false, -5, 10))),
         {{17, 17, true}, {23, 17, true}, {20, 23, false}, {13, 17, false}}},
        // The same square and mask inside a precomposition shown 5 pixels to the right.
        {"precomposition",
         file(R"({"id": "pre", "w": 40, "h": 40, "layers": [)" +
                  maskedSquare(1, kAtTen, mask("a", false, -5, 10)) + "]}",
              R"({"ind": 1, "ty": 0, "refId": "pre", "w": 40, "h": 40, "ip": 0, "op": 20,
                  "ks": {"a": {"k": [20, 20, 0]}, "p": {"k": [25, 20, 0]}}})"),
         {{17, 20, true}, {23, 20, true}, {12, 20, false}, {27, 20, false}}},
    };
    const Rgba8 red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rgba8> rows = frame(c.json);
        ASSERT_EQ(rows.size(), static_cast<size_t>(kSide * kSide));
        for (const Probe& p : c.probes) {
            const Rgba8& pixel = rows[static_cast<size_t>(p.y) * kSide + p.x];
            EXPECT_TRUE(PixelNear(pixel, p.red ? red : black, 2))
                << "(" << p.x << ", " << p.y << ") " << int(pixel[0]) << " " << int(pixel[1]);
        }
    }
}

// A translucent layer keeps its opacity under a mask that covers it: half red over black is
// level 128 inside the mask, as without one, and black outside (the mask is not taken twice).
TEST_F(BodymovinMaskSpace, TranslucentContentKeepsItsOpacityUnderAMask) {
    const struct {
        const char* name;
        std::string json;
    } cases[] = {
        {"fill at half opacity", file("", maskedSquare(1, kAtTen, mask("a", false, -5, 10), 50))},
        {"layer at half opacity",
         file("", maskedSquare(1, std::string(kAtTen) + R"(, "o": {"k": 50})",
                               mask("a", false, -5, 10)))},
        // A tint of amount 0 leaves the picture as it is; the masks still cut what it gives.
        {"fill at half opacity through an effect",
         file("", maskedSquare(1, kAtTen, mask("a", false, -5, 10), 50,
                               R"(, "ef": [{"mn": "ADBE Tint", "ef": [
                                   {"mn": "ADBE Tint-0003", "v": {"k": 0}}]}])"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rgba8> rows = frame(c.json);
        ASSERT_EQ(rows.size(), static_cast<size_t>(kSide * kSide));
        const Rgba8& inside = rows[20 * kSide + 15];
        const Rgba8& outside = rows[20 * kSide + 25];
        EXPECT_TRUE(PixelNear(inside, Rgba8{128, 0, 0, 255}, 2)) << int(inside[0]);
        EXPECT_TRUE(PixelNear(outside, Rgba8{0, 0, 0, 255}, 2)) << int(outside[0]);
    }
}

}  // namespace
