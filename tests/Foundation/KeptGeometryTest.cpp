#include <gtest/gtest.h>

#include <cstdint>

#include "Render/Common/KeptGeometry.h"
#include "Render/Common/WorkLimits.h"

using namespace Tolvane::Core;

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Sets the bound for one test and puts the table's back after it.
class KeptGeometryAccount : public testing::Test {
protected:
    void SetUp() override { KeptGeometry::setBound(1000); }
    void TearDown() override {
        KeptGeometry::endFrame();
        KeptGeometry::setBound(-1);
    }
};

}  // namespace

// Holders keep in drawing order until the next would pass the bound; a refusal counts nothing;
// one that lets go leaves room for the next; a holder drawn again in the frame replaces its
// count; a new frame counts no holder from the last.
TEST_F(KeptGeometryAccount, HoldersKeepInOrderWithinTheBoundEachFrameAfresh) {
    KeptGeometry::Holding a, b, c;
    KeptGeometry::startFrame();
    EXPECT_TRUE(KeptGeometry::keep(a, 600));
    EXPECT_FALSE(KeptGeometry::keep(b, 401));
    EXPECT_EQ(KeptGeometry::total(), 600);
    KeptGeometry::letGo(b);
    EXPECT_TRUE(KeptGeometry::keep(c, 400));
    EXPECT_EQ(KeptGeometry::total(), 1000);
    EXPECT_EQ(KeptGeometry::room(), 0);
    // a drawn again: its 600 are replaced, not added to.
    EXPECT_TRUE(KeptGeometry::keep(a, 500));
    EXPECT_EQ(KeptGeometry::total(), 900);
    EXPECT_FALSE(KeptGeometry::keep(a, 601));
    KeptGeometry::letGo(a);
    EXPECT_EQ(KeptGeometry::total(), 400);
    EXPECT_FALSE(KeptGeometry::keep(b, -1));

    KeptGeometry::endFrame();
    KeptGeometry::startFrame();
    EXPECT_EQ(KeptGeometry::total(), 0);
    EXPECT_TRUE(KeptGeometry::keep(b, 900));
    // c's count was the last frame's: letting go takes nothing from this one.
    KeptGeometry::letGo(c);
    EXPECT_EQ(KeptGeometry::total(), 900);
    // A tree drawn within the frame counts in it, and the frame goes on counting after it.
    KeptGeometry::startFrame();
    EXPECT_FALSE(KeptGeometry::keep(c, 101));
    KeptGeometry::endFrame();
    EXPECT_FALSE(KeptGeometry::keep(c, 101));
    EXPECT_EQ(KeptGeometry::total(), 900);
    KeptGeometry::endFrame();
    // Outside a frame nothing is counted or refused.
    EXPECT_TRUE(KeptGeometry::keep(a, 5000));
    EXPECT_EQ(KeptGeometry::total(), 900);
}

// A contributor's bytes count in every frame until it holds 0; what it holds replaces what it
// held; holders get only the room it leaves.
TEST_F(KeptGeometryAccount, ContributorsCountAcrossFrames) {
    int cache = 0, other = 0;
    KeptGeometry::Holding layer;
    KeptGeometry::hold(&cache, 700);
    KeptGeometry::startFrame();
    EXPECT_EQ(KeptGeometry::total(), 700);
    EXPECT_FALSE(KeptGeometry::keep(layer, 301));
    EXPECT_TRUE(KeptGeometry::keep(layer, 300));
    KeptGeometry::endFrame();
    KeptGeometry::startFrame();
    KeptGeometry::hold(&cache, 200);
    KeptGeometry::hold(&other, 1000);
    EXPECT_EQ(KeptGeometry::total(), 1200);
    EXPECT_EQ(KeptGeometry::room(), -200);
    EXPECT_FALSE(KeptGeometry::keep(layer, 0));
    KeptGeometry::hold(&other, 0);
    KeptGeometry::hold(&other, 0);
    EXPECT_TRUE(KeptGeometry::keep(layer, 800));
    KeptGeometry::hold(&cache, 0);
    EXPECT_EQ(KeptGeometry::total(), 800);
}

TEST_F(KeptGeometryAccount, BoundSetAndRestored) {
    EXPECT_EQ(KeptGeometry::bound(), 1000);
    KeptGeometry::setBound(0);
    KeptGeometry::Holding layer;
    KeptGeometry::startFrame();
    EXPECT_TRUE(KeptGeometry::keep(layer, 0));
    EXPECT_FALSE(KeptGeometry::keep(layer, 1));
    // The tests run without the environment variable: the table's bound.
    KeptGeometry::setBound(-1);
    EXPECT_EQ(KeptGeometry::bound(), WorkLimits::kMaxKeptGeometryBytes);
}

TEST(KeptGeometryBoundText, WholeMiBOnly) {
    const struct {
        const char* text;
        int64_t bytes;
    } cases[] = {
        {"0", 0},           {"512", 512 * kMiB},
        {"0007", 7 * kMiB}, {"1073741824", (int64_t{1} << 30) * kMiB},
        {"1073741825", -1}, {"99999999999999999999999", -1},
        {"", -1},           {"-1", -1},
        {"+5", -1},         {" 5", -1},
        {"5 ", -1},         {"1.5", -1},
        {"12MiB", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(KeptGeometry::ParseMiB(c.text), c.bytes) << c.text;
    EXPECT_EQ(KeptGeometry::ParseMiB(nullptr), -1);
}
