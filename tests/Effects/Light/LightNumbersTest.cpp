// The numbers of the light and frame effects worked out on the CPU: the glow's level weights and
// the dynamic frame's border mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Render/Effects/Light/DynamicFrame.h"
#include "Render/Effects/Light/GlowEffect.h"

using namespace Tolvane::Core;

TEST(GlowEffect, LevelWeightsFromIntensityAndSize) {
    const struct {
        int levels;
        float size;
        std::vector<float> weights;
    } cases[] = {
        {5, 0.5f, {0.25f, 0.24f, 0.27f, 0.34f, 0.45f}},
        {5, 1.0f, {0.5f, 0.44f, 0.42f, 0.44f, 0.5f}},
        {5, 0.0f, {0.0f, 0.04f, 0.12f, 0.24f, 0.4f}},
        {3, 0.5f, {0.25f, 0.2778f, 0.4167f}},
        {1, 0.5f, {0.25f}},
        {0, 0.5f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, size " << c.size);
        std::vector<float> weights;
        GlowEffect::ComputeWeights(weights, c.levels, 0.5f, c.size);
        ASSERT_EQ(weights.size(), c.weights.size() * 2);
        for (size_t i = 0; i < c.weights.size(); ++i) {
            EXPECT_NEAR(weights[2 * i], c.weights[i], 1e-4) << i;
            EXPECT_EQ(weights[2 * i + 1], 0.0f);
        }
    }
}

namespace {

// The quads of a strip joined by repeated vertices: each as x0, y0, x1, y1, u0, v0, u1, v1 (the
// first and last of its four vertices).
struct Quad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
};

std::vector<Quad> quads(const std::vector<float>& v) {
    std::vector<Quad> out;
    const size_t count = v.size() / 6;
    size_t i = 0;
    while (i + 4 <= count) {
        const float* a = &v[i * 6];
        const float* d = &v[(i + 3) * 6];
        out.push_back({a[0], a[1], d[0], d[1], a[3], a[4], d[3], d[4]});
        i += 6;  // four corners, then the two repeated vertices of the join
    }
    return out;
}

bool has(const std::vector<Quad>& all, const Quad& q) {
    for (const Quad& a : all) {
        if (std::fabs(a.x0 - q.x0) < 1e-3f && std::fabs(a.y0 - q.y0) < 1e-3f &&
            std::fabs(a.x1 - q.x1) < 1e-3f && std::fabs(a.y1 - q.y1) < 1e-3f &&
            std::fabs(a.u0 - q.u0) < 1e-4f && std::fabs(a.v0 - q.v0) < 1e-4f &&
            std::fabs(a.u1 - q.u1) < 1e-4f && std::fabs(a.v1 - q.v1) < 1e-4f) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A 200 x 100 frame image with margins 10 (top), 20 (bottom), 30 (left), 40 (right) stretched
// over 500 x 300: corners drawn 1:1, the middle (30, 10)-(460, 280) showing u 0.15-0.8 and v
// 0.9-0.2. A 300 x 300 image with margins 100 tiled both ways over 580 x 430: columns at 100,
// 200, 300, 400, 480 and rows at 100, 200, 300, 330; the last tiles cropped (u 1/3-0.6, v
// 2/3-0.5667).
TEST(DynamicFrame, BorderMeshStretchesOrTilesTheMiddle) {
    std::vector<float> v;
    const float stretched[4] = {10, 20, 30, 40};
    DynamicFrame::CalculateVertexAndTextureCoords(RectT<float>(0, 0, 500, 300),
                                                  Vec2T<float>(200, 100), stretched, 0, v);
    std::vector<Quad> all = quads(v);
    EXPECT_EQ(all.size(), 9u);
    EXPECT_TRUE(has(all, {30, 10, 460, 280, 0.15f, 0.9f, 0.8f, 0.2f}));
    EXPECT_TRUE(has(all, {0, 0, 30, 10, 0, 1, 0.15f, 0.9f}));
    EXPECT_TRUE(has(all, {460, 0, 500, 10, 0.8f, 1, 1, 0.9f}));
    EXPECT_TRUE(has(all, {0, 280, 30, 300, 0, 0.2f, 0.15f, 0}));
    EXPECT_TRUE(has(all, {460, 280, 500, 300, 0.8f, 0.2f, 1, 0}));

    const float tiled[4] = {100, 100, 100, 100};
    DynamicFrame::CalculateVertexAndTextureCoords(RectT<float>(0, 0, 580, 430),
                                                  Vec2T<float>(300, 300), tiled, 5, v);
    all = quads(v);
    // Four columns by three rows of tiles, four edges of as many pieces, four corners.
    EXPECT_EQ(all.size(), 12u + 2 * 4 + 2 * 3 + 4);
    const float third = 1.0f / 3.0f;
    EXPECT_TRUE(has(all, {100, 100, 200, 200, third, 2 * third, 2 * third, third}));
    EXPECT_TRUE(has(all, {400, 300, 480, 330, third, 2 * third, 0.6f, 0.5666667f}));
    EXPECT_TRUE(has(all, {480, 300, 580, 330, 2 * third, 2 * third, 1, 0.5666667f}));
    EXPECT_TRUE(has(all, {480, 330, 580, 430, 2 * third, third, 1, 0}));

    // Tiles along x only: one row of tiles from y 100 to 330 over the whole middle height.
    DynamicFrame::CalculateVertexAndTextureCoords(RectT<float>(0, 0, 580, 430),
                                                  Vec2T<float>(300, 300), tiled, 3, v);
    EXPECT_TRUE(has(quads(v), {200, 100, 300, 330, third, 2 * third, 2 * third, third}));
    // No frame image: no mesh.
    DynamicFrame::CalculateVertexAndTextureCoords(RectT<float>(0, 0, 580, 430), Vec2T<float>(0, 0),
                                                  tiled, 5, v);
    EXPECT_TRUE(v.empty());
}
