#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/DrawBudget.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"
#include "Render/Tree/Masks/MaskPainter.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSize = 64;

// A source layer inside the test tree.
class TestLayer : public RenderAVLayer {
public:
    TestLayer(std::shared_ptr<GLGlobalSettings> settings)
        : RenderAVLayer(static_cast<RenderComp*>(nullptr)), mSettings(std::move(settings)) {
        setSize(kSize, kSize);
    }
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override { return mSettings; }

private:
    std::shared_ptr<GLGlobalSettings> mSettings;
};

PLPathData squareData(double x0, double y0, double x1, double y1) {
    PLPathData d;
    d.moveTo({x0, y0});
    d.lineTo({x1, y0});
    d.lineTo({x1, y1});
    d.lineTo({x0, y1});
    d.closePath();
    return d;
}

struct Box {
    double x0, y0, x1, y1;
    // Signed distance: negative inside, positive outside (rounded-corner exact).
    double distance(double px, double py) const {
        const double dx = std::max(x0 - px, px - x1);
        const double dy = std::max(y0 - py, py - y1);
        if (dx <= 0 && dy <= 0) return std::max(dx, dy);
        return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    }
};

// Mask A: the square (8, 8)-(40, 40). Mask B: keyframed from (24, 24)-(56, 56) at 0 ms to
// (16, 16)-(48, 48) at 1000 ms, so (20, 20)-(52, 52) at frame 15 of 30 fps.
const Box kA{8, 8, 40, 40};
const Box kB{20, 20, 52, 52};

Rgba8 sourcePixel(int x, int y) {  // top-down coordinates
    return {static_cast<uint8_t>(4 * x), static_cast<uint8_t>(4 * y), 128, 255};
}

class MaskGroupRenderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<GLTestTree>(kSize, kSize);
        layer = std::make_unique<TestLayer>(tree->mSettings);
        std::vector<Rgba8> rows(kSize * kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) rows[(kSize - 1 - y) * kSize + x] = sourcePixel(x, y);
        }
        source = MakeSharedTexture(kSize, kSize, rows);
    }
    void TearDown() override {
        source.reset();
        layer.reset();
        tree.reset();
        GLTest::TearDown();
    }

    // The group's picture at a time, top-down.
    std::vector<Rgba8> render(MaskGroup& group, const TimeUnit& time, bool* drawn = nullptr) {
        auto target = MakeSolidTexture(kSize, kSize, {9, 9, 9, 9});
        auto destination = std::make_shared<GLRenderDestination>(target);
        tree->mSettings->mFrameBufferManager->pushDestination(destination);
        const bool result = group.draw(source, time);
        tree->mSettings->mFrameBufferManager->popDestination();
        if (drawn) *drawn = result;
        std::vector<Rgba8> gl = ReadTexture(*target);
        std::vector<Rgba8> topDown(gl.size());
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                topDown[y * kSize + x] = gl[(kSize - 1 - y) * kSize + x];
        }
        return topDown;
    }

    std::unique_ptr<GLTestTree> tree;
    std::unique_ptr<TestLayer> layer;
    std::shared_ptr<GLTexture> source;
};

std::shared_ptr<MaskPath> maskA() {
    auto mask = std::make_shared<MaskPath>();
    mask->pathStream()->setDefaultValue(PropertyValue(squareData(kA.x0, kA.y0, kA.x1, kA.y1)));
    return mask;
}

std::shared_ptr<MaskPath> maskB(int mode, bool inverted, bool expanding, double toExpansion = 6) {
    auto mask = std::make_shared<MaskPath>();
    mask->pathStream()->addKeyframe(0, PropertyValue(squareData(24, 24, 56, 56)), 1);
    mask->pathStream()->addKeyframe(1000, PropertyValue(squareData(16, 16, 48, 48)), 1);
    mask->setMaskMode(mode);
    mask->setInverse(inverted);
    if (expanding) {
        // 0 to 6 pixels over a second (or to toExpansion): 3 at frame 15.
        mask->expansionStream()->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), 1);
        mask->expansionStream()->addKeyframe(1000,
                                             PropertyValue(toExpansion, PropertyValue::kNumber), 1);
    }
    return mask;
}

std::shared_ptr<MaskPath> squareMask(const Box& box, int mode) {
    auto mask = std::make_shared<MaskPath>();
    mask->pathStream()->setDefaultValue(PropertyValue(squareData(box.x0, box.y0, box.x1, box.y1)));
    mask->setMaskMode(mode);
    return mask;
}

// The share of the pixel [p, p + 1] that lies within [from, to].
double overlap(int p, double from, double to) {
    return std::clamp(std::min(to, p + 1.0) - std::max(from, double(p)), 0.0, 1.0);
}

// The exact coverage of a box in pixel (x, y), and whether the pixel lies within a pixel of two
// of its edges at once (a corner, where the mesh route's fringe is not exact).
double boxCoverage(const Box& b, int x, int y) {
    return overlap(x, b.x0, b.x1) * overlap(y, b.y0, b.y1);
}
bool nearCorner(const Box& b, int x, int y, double reach) {
    const double cx = x + 0.5, cy = y + 0.5;
    const bool nearX = std::fabs(cx - b.x0) < reach || std::fabs(cx - b.x1) < reach;
    const bool nearY = std::fabs(cy - b.y0) < reach || std::fabs(cy - b.y1) < reach;
    return nearX && nearY;
}

}  // namespace

TEST_F(MaskGroupRenderTest, ModesGiveExactCoverageWithAOnePixelFringe) {
    using Rule = std::function<bool(bool, bool)>;
    const Rule add = [](bool a, bool b) { return a || b; };
    const Rule subtract = [](bool a, bool b) { return a && !b; };
    const Rule intersect = [](bool a, bool b) { return a && b; };
    const Rule difference = [](bool a, bool b) { return a != b; };
    const struct {
        const char* name;
        int mode;
        bool inverted;
        double expansion;  // of mask B at frame 15
        bool groupInverse;
        Rule rule;
    } cases[] = {
        {"add", kMaskModeAdd, false, 0, false, add},
        {"subtract", kMaskModeSubtract, false, 0, false, subtract},
        {"intersect", kMaskModeIntersect, false, 0, false, intersect},
        {"lighten", kMaskModeLighten, false, 0, false, add},
        {"darken", kMaskModeDarken, false, 0, false, intersect},
        {"difference", kMaskModeDifference, false, 0, false, difference},
        {"add inverted", kMaskModeAdd, true, 0, false, [](bool a, bool b) { return a || !b; }},
        {"subtract inverted", kMaskModeSubtract, true, 0, false,
         [](bool a, bool b) { return a && b; }},
        {"intersect inverted", kMaskModeIntersect, true, 0, false,
         [](bool a, bool b) { return a && !b; }},
        {"lighten inverted", kMaskModeLighten, true, 0, false,
         [](bool a, bool b) { return a || !b; }},
        {"darken inverted", kMaskModeDarken, true, 0, false,
         [](bool a, bool b) { return a && !b; }},
        {"difference inverted", kMaskModeDifference, true, 0, false,
         [](bool a, bool b) { return a == b; }},
        {"add expanding", kMaskModeAdd, false, 3, false, add},
        {"subtract expanding", kMaskModeSubtract, false, 3, false, subtract},
        {"group inverse", kMaskModeAdd, false, 0, true, [](bool a, bool b) { return !(a || b); }},
    };
    const TimeUnit frame15(static_cast<int64_t>(15), 30.0);
    for (const auto& c : cases) {
        MaskGroup group(layer.get());
        group.addMask(maskA());
        group.addMask(maskB(c.mode, c.inverted, c.expansion > 0));
        group.setInverse(c.groupInverse);
        ASSERT_TRUE(group.hasMask());
        bool drawn = false;
        const auto px = render(group, frame15, &drawn);
        EXPECT_TRUE(drawn) << c.name;
        int fractional = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const double da = kA.distance(cx, cy);
                const double db = kB.distance(cx, cy) - c.expansion;
                const double edge = std::min(std::fabs(da), std::fabs(db));
                // The expanded corners are polygons within 0.25 pixel of the circle.
                if (edge < (c.expansion > 0 ? 0.3 : 0.01)) continue;
                const bool covered = c.rule(da < 0, db < 0);
                const Rgba8 got = px[y * kSize + x];
                if (covered) {
                    ASSERT_TRUE(PixelNear(got, sourcePixel(x, y), 1))
                        << c.name << " at " << x << "," << y;
                } else if (edge >= 1.0) {
                    ASSERT_EQ(got[3], 0) << c.name << " at " << x << "," << y;
                } else {
                    // Within a pixel outside an outline: the fringe's share, at most 0.75.
                    ASSERT_LE(got[3], 192) << c.name << " at " << x << "," << y;
                    fractional += got[3] > 0 && got[3] < 192;
                }
            }
        }
        EXPECT_GT(fractional, 0) << c.name;  // the edges are anti-aliased
    }
}

TEST_F(MaskGroupRenderTest, EmptyCoverageClearsAndRebuildsOnlyOnChange) {
    MaskGroup group(layer.get());
    auto a = maskA();
    group.addMask(a);
    auto far = std::make_shared<MaskPath>();
    far->pathStream()->setDefaultValue(PropertyValue(squareData(50, 50, 60, 60)));
    far->setMaskMode(kMaskModeIntersect);
    group.addMask(far);
    bool drawn = false;
    auto px = render(group, TimeUnit(), &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](const Rgba8& p) { return p[3] == 0; }));

    group.removeMask(far);
    group.removeMask(far);  // not in the list any more: nothing happens
    ASSERT_EQ(group.masks().size(), 1u);
    px = render(group, TimeUnit());
    EXPECT_TRUE(PixelNear(px[20 * kSize + 20], sourcePixel(20, 20), 1));

    // Nothing changed since the draw: the mesh is kept (a rebuild would mark it changed).
    group.prepareForTime(TimeUnit());
    EXPECT_FALSE(group.meshConstructor().stateChanged());
    group.setContentSize(kSize, kSize);  // the same size: no change
    group.prepareForTime(TimeUnit());
    EXPECT_FALSE(group.meshConstructor().stateChanged());
    group.setInverse(true);
    group.prepareForTime(TimeUnit());
    EXPECT_TRUE(group.meshConstructor().stateChanged());
    group.setInverse(false);

    // After unprepare the next draw makes the buffers again.
    group.unprepare();
    EXPECT_EQ(group.painter().fillVertexBuffer(), 0u);
    px = render(group, TimeUnit());
    EXPECT_NE(group.painter().fillVertexBuffer(), 0u);
    EXPECT_TRUE(PixelNear(px[20 * kSize + 20], sourcePixel(20, 20), 1));

    // A mask of mode None before all others does not count as the first mask.
    MaskGroup second(layer.get());
    auto none = maskA();
    none->setMaskMode(kMaskModeNone);
    second.addMask(none);
    EXPECT_FALSE(second.hasMask());
    auto subtract = maskA();
    subtract->setMaskMode(kMaskModeSubtract);
    second.addMask(subtract);
    px = render(second, TimeUnit());
    EXPECT_EQ(px[20 * kSize + 20][3], 0);
    EXPECT_EQ(px[60 * kSize + 60][3], 255);
}

TEST_F(MaskGroupRenderTest, NoSourceDrawsBlackCoverage) {
    MaskGroup group(layer.get());
    group.addMask(maskA());
    auto target = MakeSolidTexture(kSize, kSize, {9, 9, 9, 9});
    auto destination = std::make_shared<GLRenderDestination>(target);
    tree->mSettings->mFrameBufferManager->pushDestination(destination);
    group.draw(nullptr, TimeUnit());
    tree->mSettings->mFrameBufferManager->popDestination();
    const auto gl = ReadTexture(*target);
    EXPECT_TRUE(PixelNear(gl[(kSize - 1 - 20) * kSize + 20], {0, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(gl[(kSize - 1 - 50) * kSize + 50], {0, 0, 0, 0}, 0));
}

// The source has the masked picture's size, so it is read at texel centres: unfiltered for the
// draw (the covered pixels are the source's exactly) and given its own filters back afterwards.
TEST_F(MaskGroupRenderTest, AViewSizedSourceIsReadExactlyAndKeepsItsFilters) {
    SetTextureFilters(*source, GL_LINEAR, GL_NEAREST);
    MaskGroup group(layer.get());
    group.addMask(maskA());
    const auto px = render(group, TimeUnit());
    const int x0 = static_cast<int>(kA.x0), y0 = static_cast<int>(kA.y0);
    const int x1 = static_cast<int>(kA.x1), y1 = static_cast<int>(kA.y1);
    for (int y = y0 + 1; y < y1 - 1; ++y) {
        for (int x = x0 + 1; x < x1 - 1; ++x)
            ASSERT_TRUE(PixelNear(px[y * kSize + x], sourcePixel(x, y), 0)) << x << "," << y;
    }
    EXPECT_EQ(TextureFilters(*source), (std::array<int, 2>{GL_LINEAR, GL_NEAREST}));
}

// The coverage route (forced) with mask A at quarter pixels, (8.25, 8.25)-(40.25, 40.25), and
// mask B at whole pixels: away from corners every pixel's coverage is worked out by hand, a
// straight edge's share (0.5 and the distance either side: 0.75 and 0.25 on A's edges) combined
// by the mode's rule on shares (union b + a (1 - b), difference a (1 - b), intersection a b,
// exclusive or b (1 - a) + a (1 - b); inverted, 1 - b; the group's inversion, 1 - the rest).
TEST_F(MaskGroupRenderTest, CoverageRouteModesWorkedOutByHand) {
    using Rule = std::function<double(double, double)>;
    const Rule add = [](double a, double b) { return b + a * (1 - b); };
    const Rule subtract = [](double a, double b) { return a * (1 - b); };
    const Rule intersect = [](double a, double b) { return a * b; };
    const Rule difference = [](double a, double b) { return b * (1 - a) + a * (1 - b); };
    const Box a{8.25, 8.25, 40.25, 40.25};
    const struct {
        const char* name;
        int mode;
        bool inverted;
        double expansion;  // of mask B at frame 15
        bool groupInverse;
        Rule rule;
    } cases[] = {
        {"add", kMaskModeAdd, false, 0, false, add},
        {"subtract", kMaskModeSubtract, false, 0, false, subtract},
        {"intersect", kMaskModeIntersect, false, 0, false, intersect},
        {"lighten", kMaskModeLighten, false, 0, false, add},
        {"darken", kMaskModeDarken, false, 0, false, intersect},
        {"difference", kMaskModeDifference, false, 0, false, difference},
        {"add inverted", kMaskModeAdd, true, 0, false, add},
        {"intersect inverted", kMaskModeIntersect, true, 0, false, intersect},
        {"difference inverted", kMaskModeDifference, true, 0, false, difference},
        {"add grown", kMaskModeAdd, false, 3, false, add},
        {"add shrunk", kMaskModeAdd, false, -3, false, add},
        {"subtract grown", kMaskModeSubtract, false, 3, false, subtract},
        {"intersect shrunk, inverted", kMaskModeIntersect, true, -3, false, intersect},
        {"group inverse", kMaskModeAdd, false, 0, true, add},
    };
    const TimeUnit frame15(static_cast<int64_t>(15), 30.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaskGroup group(layer.get());
        group.meshConstructor().setCoverageRouteForced(true);
        group.addMask(squareMask(a, kMaskModeAdd));
        group.addMask(maskB(c.mode, c.inverted, c.expansion != 0, c.expansion * 2));
        group.setInverse(c.groupInverse);
        bool drawn = false;
        const auto px = render(group, frame15, &drawn);
        EXPECT_TRUE(drawn);
        EXPECT_EQ(group.meshConstructor().route(), PLMeshRoute::kCoverage);
        const Box b{kB.x0 - c.expansion, kB.y0 - c.expansion, kB.x1 + c.expansion,
                    kB.y1 + c.expansion};
        int checked = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Round corners of B grown: within the corner squares of the expansion.
                if (nearCorner(a, x, y, 1.0) || nearCorner(b, x, y, std::fabs(c.expansion) + 1.0))
                    continue;
                const double covA = boxCoverage(a, x, y);
                double covB = boxCoverage(b, x, y);
                if (c.inverted) covB = 1 - covB;
                double expected = c.rule(covA, covB);
                if (c.groupInverse) expected = 1 - expected;
                const Rgba8 got = px[y * kSize + x];
                ASSERT_NEAR(got[3], expected * 255, 2) << x << "," << y;
                if (got[3] > 0) {
                    const Rgba8 colour = sourcePixel(x, y);
                    ASSERT_TRUE(PixelNear({got[0], got[1], got[2], 255}, colour, 1))
                        << x << "," << y;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, kSize * kSize * 3 / 4);
    }
}

// Five masks, whole pixels, on the coverage route: (((A + C) - B) & D) ^ E, each pixel in or out.
// The same group on the mesh route covers the same pixels. Without a source the coverage is
// black's alpha; within a pixel box only the box is drawn.
TEST_F(MaskGroupRenderTest, CoverageRouteCombinesSeveralMasksInOrder) {
    const Box boxes[] = {
        {4, 4, 30, 30}, {10, 10, 20, 20}, {24, 24, 60, 50}, {2, 2, 50, 40}, {40, 0, 64, 12}};
    const int modes[] = {kMaskModeAdd, kMaskModeSubtract, kMaskModeAdd, kMaskModeIntersect,
                         kMaskModeDifference};
    auto inside = [](const Box& b, int x, int y) {
        return x + 0.5 > b.x0 && x + 0.5 < b.x1 && y + 0.5 > b.y0 && y + 0.5 < b.y1;
    };
    auto covered = [&](int x, int y) {
        bool in = inside(boxes[0], x, y);
        in = in && !inside(boxes[1], x, y);
        in = in || inside(boxes[2], x, y);
        in = in && inside(boxes[3], x, y);
        return in != inside(boxes[4], x, y);
    };
    for (bool coverage : {true, false}) {
        SCOPED_TRACE(coverage ? "coverage" : "mesh");
        MaskGroup group(layer.get());
        group.meshConstructor().setCoverageRouteForced(coverage);
        for (int i = 0; i < 5; ++i) group.addMask(squareMask(boxes[i], modes[i]));
        const auto px = render(group, TimeUnit());
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const Rgba8 got = px[y * kSize + x];
                if (covered(x, y)) {
                    ASSERT_TRUE(PixelNear(got, sourcePixel(x, y), 1)) << x << "," << y;
                } else if (coverage) {
                    ASSERT_EQ(got[3], 0) << x << "," << y;
                } else {
                    // The mesh's fringe reaches 0.375 on the pixels beside its edges.
                    ASSERT_LE(got[3], 97) << x << "," << y;
                }
            }
        }
    }

    MaskGroup group(layer.get());
    group.meshConstructor().setCoverageRouteForced(true);
    for (int i = 0; i < 5; ++i) group.addMask(squareMask(boxes[i], modes[i]));
    auto target = MakeSolidTexture(kSize, kSize, {9, 9, 9, 9});
    auto destination = std::make_shared<GLRenderDestination>(target);
    tree->mSettings->mFrameBufferManager->pushDestination(destination);
    group.draw(nullptr, TimeUnit());
    // GL's rows run upwards: the box is pixels x 0..31, top-down rows 32..63.
    group.setPixelBox(PixelBox{0, 0, 32, 32});
    group.setInverse(true);
    group.draw(nullptr, TimeUnit());
    tree->mSettings->mFrameBufferManager->popDestination();
    const auto gl = ReadTexture(*target);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba8 got = gl[(kSize - 1 - y) * kSize + x];
            const bool boxed = x < 32 && y >= 32;
            const bool in = boxed ? !covered(x, y) : covered(x, y);
            ASSERT_TRUE(PixelNear(got, {0, 0, 0, static_cast<uint8_t>(in ? 255 : 0)}, 0))
                << x << "," << y;
        }
    }
}

// The two routes draw the same picture but for their fringes: the mesh's reaches 0.75 on the
// outline and falls to nothing a layer pixel outside it, with every pixel inside full; the
// coverage route's is the pixel's share of the covered area. Within a pixel and a half of an
// outline they differ by at most 0.5 (the mesh's full pixel inside, the coverage's half, right on
// the outline); by at most 0.75 where two outlines meet (the mesh's mitred fringe reaches out
// along a corner's diagonal); farther off not at all.
TEST_F(MaskGroupRenderTest, CoverageAndMeshRoutesDrawTheSamePictureButForTheFringe) {
    const Box a{8.25, 8.6, 40.25, 40.75};
    const TimeUnit frame15(static_cast<int64_t>(15), 30.0);
    const struct {
        int mode;
        bool inverted;
        double expansion;
        bool groupInverse;
    } cases[] = {{kMaskModeAdd, false, 0, false},      {kMaskModeSubtract, false, 0, false},
                 {kMaskModeIntersect, true, 0, false}, {kMaskModeDifference, false, 0, true},
                 {kMaskModeAdd, false, 2.5, false},    {kMaskModeSubtract, false, -1.5, false},
                 {kMaskModeLighten, true, 1.5, false}, {kMaskModeDarken, false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " inverted " << c.inverted
                                        << " expansion " << c.expansion);
        std::vector<Rgba8> pictures[2];
        for (bool coverage : {false, true}) {
            MaskGroup group(layer.get());
            group.meshConstructor().setCoverageRouteForced(coverage);
            group.addMask(squareMask(a, kMaskModeAdd));
            group.addMask(maskB(c.mode, c.inverted, c.expansion != 0, c.expansion * 2));
            group.setInverse(c.groupInverse);
            pictures[coverage ? 1 : 0] = render(group, frame15);
        }
        const Box b{kB.x0 - c.expansion, kB.y0 - c.expansion, kB.x1 + c.expansion,
                    kB.y1 + c.expansion};
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const double da = std::fabs(a.distance(cx, cy)), db = std::fabs(b.distance(cx, cy));
                const double edge = std::min(da, db);
                const bool corner = nearCorner(a, x, y, 1.5) ||
                                    nearCorner(b, x, y, std::fabs(c.expansion) + 1.5) ||
                                    (da < 1.5 && db < 1.5);
                const int mesh = pictures[0][y * kSize + x][3];
                const int coverage = pictures[1][y * kSize + x][3];
                ASSERT_NEAR(mesh, coverage, edge >= 1.5 ? 1 : corner ? 194 : 130) << x << "," << y;
            }
        }
    }
}

// The frame's GPU budget leaves no mask out: with the budget spent, a group on the coverage route
// hands GL no mesh and is drawn, and a meshed group whose mesh no longer fits takes the coverage
// route for the frame (with a log line) and is drawn the same; the next frame, with the budget
// whole, meshes it again.
TEST_F(MaskGroupRenderTest, TheDrawBudgetLeavesNoMaskOut) {
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "coverage route" : "mesh route");
        MaskGroup group(layer.get());
        group.meshConstructor().setCoverageRouteForced(forced);
        group.addMask(maskA());
        DrawBudget::startFrame();
        while (DrawBudget::take(WorkLimits::kMaxDrawBufferBytes)) {
        }
        auto px = render(group, TimeUnit());
        EXPECT_TRUE(PixelNear(px[20 * kSize + 20], sourcePixel(20, 20), 1));
        EXPECT_EQ(px[2 * kSize + 2][3], 0);
        EXPECT_EQ(group.meshConstructor().route(), PLMeshRoute::kCoverage);
        DrawBudget::startFrame();
        px = render(group, TimeUnit(1.0, 30.0));
        EXPECT_TRUE(PixelNear(px[20 * kSize + 20], sourcePixel(20, 20), 1));
        EXPECT_EQ(group.meshConstructor().route(),
                  forced ? PLMeshRoute::kCoverage : PLMeshRoute::kMesh);
    }
}
