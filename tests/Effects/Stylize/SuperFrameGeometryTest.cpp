// The super frame's strips worked out on the CPU: tile lines of a repeated middle (whole,
// partial and sliver counts, the tile cap), vertex counts of stretched and repeated frames,
// corners kept at the picture's scale, the contained frame's rectangle and the content quads.
#include <gtest/gtest.h>

#include <vector>

#include "Render/Effects/Generate/SuperFrameGeometry.h"

using namespace Tolvane::Core;

namespace {

using G = SuperFrameGeometry;
constexpr int kF = G::kFloatsPerVertex;

size_t vertexCount(const std::vector<float>& strip) { return strip.size() / kF; }

}  // namespace

TEST(SuperFrameGeometry, TileLines) {
    const struct {
        const char* name;
        float end;
        float pitch;
        std::vector<float> lines;
        float share;
    } cases[] = {
        // (600 - 80) / 120 = 4.333 tiles: the last a third of the middle.
        {"partial", 520, 120, {0, 120, 240, 360, 480, 520}, 1.0f / 3.0f},
        {"whole", 360, 120, {0, 120, 240, 360}, 1.0f},
        // 3.0005 tiles: three whole ones, no sliver.
        {"sliver", 360.06f, 120, {0, 120, 240, 360.06f}, 1.0f},
        // No middle: one tile stretched over the length.
        {"no pitch", 300, 0, {0, 300}, 1.0f},
        {"negative pitch", 300, -20, {0, 300}, 1.0f},
        // No length: no tiles.
        {"no length", 0, 120, {}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> lines;
        float share = 0.0f;
        EXPECT_TRUE(G::TileLines(0.0f, c.end, c.pitch, lines, share));
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i], c.lines[i], 1e-3) << i;
        EXPECT_NEAR(share, c.share, 1e-4);
    }
    std::vector<float> lines;
    float share = 0.0f;
    EXPECT_FALSE(G::TileLines(0.0f, 1e6f, 1.0f, lines, share));
    EXPECT_TRUE(lines.empty());
}

TEST(SuperFrameGeometry, FrameStripsKeepCornersAndRepeatTheMiddle) {
    // Margins 40 of a 200 x 200 picture on a 600 x 600 layer. Each piece is 4 vertices, joined
    // to the next by 2: 6 x pieces - 2. Stretched: middle, two edges, four corners and two side
    // edges, 9 pieces. Repeated: 5 x 5 middle tiles, 5 per edge, 4 corners: 49 pieces.
    const G::Insets margins{40, 40, 40, 40};
    const G::Rect rect{0, 0, 600, 600};
    std::vector<float> strip;
    EXPECT_TRUE(G::FrameVertices(rect, {200, 200}, margins, false, strip));
    EXPECT_EQ(vertexCount(strip), 52u);
    EXPECT_TRUE(G::FrameVertices(rect, {200, 200}, margins, true, strip));
    ASSERT_EQ(vertexCount(strip), 292u);
    // The first tile: (40, 40) to (160, 160) showing u 0.2..0.8, v 0.8..0.2.
    const float first[4][5] = {
        {40, 40, 0.2f, 0.8f}, {40, 160, 0.2f, 0.2f}, {160, 40, 0.8f, 0.8f}, {160, 160, 0.8f, 0.2f}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(strip[v * kF + 0], first[v][0]) << v;
        EXPECT_FLOAT_EQ(strip[v * kF + 1], first[v][1]) << v;
        EXPECT_NEAR(strip[v * kF + 3], first[v][2], 1e-6) << v;
        EXPECT_NEAR(strip[v * kF + 4], first[v][3], 1e-6) << v;
    }
    // The fifth tile of the first row ends at x 560 and shows a third of the middle.
    const size_t fifth = (4 * 6) * kF;
    EXPECT_FLOAT_EQ(strip[fifth + 2 * kF], 560.0f);
    EXPECT_NEAR(strip[fifth + 2 * kF + 3], 0.2f + 0.6f / 3.0f, 1e-5);
    // The last piece is the bottom-left corner, 40 x 40, u 0..0.2, v 0.2..0.
    const size_t last = strip.size() - 4 * kF;
    EXPECT_FLOAT_EQ(strip[last + 0], 0.0f);
    EXPECT_FLOAT_EQ(strip[last + 1], 560.0f);
    EXPECT_FLOAT_EQ(strip[last + 3 * kF + 0], 40.0f);
    EXPECT_FLOAT_EQ(strip[last + 3 * kF + 1], 600.0f);
    EXPECT_NEAR(strip[last + 3 * kF + 3], 0.2f, 1e-6);
    EXPECT_NEAR(strip[last + 4], 0.2f, 1e-6);
    // A middle of 1 pixel on a wide layer would need more tiles than the cap: stretched.
    EXPECT_FALSE(G::FrameVertices({0, 0, 100000, 600}, {81, 200}, margins, true, strip));
    EXPECT_EQ(vertexCount(strip), 52u);
}

TEST(SuperFrameGeometry, ContainedFrameAndContentQuads) {
    // 1000 x 500 content on a 1080 x 1920 layer, no insets: k = 1.08, the frame 1080 x 540 at
    // y 690.
    const G::Insets none;
    const G::Rect rect = G::FrameRect(G::kContain, {1080, 1920}, none, none, {1000, 500});
    EXPECT_NEAR(rect.x, 0.0f, 1e-3);
    EXPECT_NEAR(rect.y, 690.0f, 1e-3);
    EXPECT_NEAR(rect.w, 1080.0f, 1e-3);
    EXPECT_NEAR(rect.h, 540.0f, 1e-3);
    const G::Rect whole = G::FrameRect(G::kCover, {1080, 1920}, none, none, {1000, 500});
    EXPECT_EQ(whole.w, 1080.0f);
    EXPECT_EQ(whole.h, 1920.0f);

    // Quads as (x0, y0, x1, y1, u0, vTop, u1, vBottom) of their first and last vertex.
    const G::Insets margins{10, 10, 20, 20};
    const G::Insets insets{5, 5, 5, 5};
    const struct {
        const char* name;
        int scale;
        Vec2i content;
        std::vector<float> quad;
    } cases[] = {
        // Area (25, 15) 150 x 70. Cover of 300 x 70: k = 1, u 0.25..0.75.
        {"cover", G::kCover, {300, 70}, {25, 15, 175, 85, 0.25f, 1, 0.75f, 0}},
        // Contain of 300 x 70: k = 0.5, 150 x 35 at y 15 + 17.5.
        {"contain", G::kContain, {300, 70}, {25, 32.5f, 175, 67.5f, 0, 1, 1, 0}},
        {"stretch", G::kStretch, {300, 70}, {25, 15, 175, 85, 0, 1, 1, 0}},
        {"unknown", 4, {300, 70}, {}},
        {"no content", G::kStretch, {0, 70}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> quad;
        G::ContentVertices(c.scale, {200, 100}, margins, insets, c.content, quad);
        if (c.quad.empty()) {
            EXPECT_TRUE(quad.empty());
            continue;
        }
        ASSERT_EQ(vertexCount(quad), 4u);
        const float got[8] = {quad[0], quad[1], quad[3 * kF],     quad[3 * kF + 1],
                              quad[3], quad[4], quad[3 * kF + 3], quad[3 * kF + 4]};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], c.quad[i], 1e-4) << i;
    }
    // An area of no size draws no content.
    std::vector<float> quad;
    G::ContentVertices(G::kStretch, {40, 100}, margins, G::Insets{0, 0, 20, 20}, {10, 10}, quad);
    EXPECT_TRUE(quad.empty());
}
