/*
 * Checks how a RenderPass works out its size and what its plain draw does. A side given as zero is
 * asked of the owner, a side of its own is converted by the owner's ratio, and without an owner it
 * is returned as it stands. A fixed owner gives figures that tell these routes apart, and a real
 * tree shows the same with a ratio that changes.
 */
#include <gtest/gtest.h>

#include "Render/GPU/RenderPass.h"
#include "Render/GPU/RenderPassOwner.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class RenderPassTest : public GLTest {};

// Counts the calls draw makes to its per-frame hook; everything else is inherited, constructors
// included.
class CountingPass : public RenderPass {
public:
    using RenderPass::RenderPass;
    void prepareForFrame(const TimeUnit&) override { ++prepared; }
    int prepared = 0;
};

// An owner that is not a layer: a pass needs nothing more of its owner than this interface.
class FixedOwner : public RenderPassOwner {
public:
    // The scaled size is half the full one while the ratio is a quarter, so a pass that converted
    // 640 itself would give 160 and not 320.
    int width(bool scaled) const override { return scaled ? 320 : 640; }
    int height(bool scaled) const override { return scaled ? 240 : 480; }
    int containerWidth(bool) const override { return 0; }
    int containerHeight(bool) const override { return 0; }
    float resolutionRatio() const override { return 0.25f; }
    int convertByResolutionRatio(int value) const override { return value / 4; }
    bool mipmapEnabled() const override { return false; }
    // The managers are all null: asking a pass for its size or parent must not need them.
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override { return nullptr; }
    std::shared_ptr<GLShaderManager> shaderManager() const override { return nullptr; }
    std::shared_ptr<GLFrameBufferManager> frameBufferManager() const override { return nullptr; }
    bool is3D() const override { return false; }
    bool isAdjustmentLayer() const override { return false; }
    bool isCollapse() const override { return false; }
};

}  // namespace

// A plain TEST with no GL context, as sizes and parents need none.
TEST(RenderPassOwner, APassAsksItsOwnerForSizeAndRatio) {
    FixedOwner owner;
    RenderPass follows(&owner, "follows", 0, 0);
    EXPECT_EQ(follows.parent(), &owner);
    EXPECT_EQ(follows.width(false), 640);
    EXPECT_EQ(follows.width(true), 320);  // the owner's scaled size, not a conversion of 640
    EXPECT_EQ(follows.height(true), 240);

    // An own size is converted by the owner's rule; only the zero side follows the owner.
    RenderPass own(&owner, "own", 100, 0);
    EXPECT_EQ(own.width(false), 100);
    // 100 / 4 by the owner's convertByResolutionRatio.
    EXPECT_EQ(own.width(true), 25);
    EXPECT_EQ(own.height(false), 480);

    FixedOwner other;
    own.setParent(&other);
    EXPECT_EQ(own.parent(), &other);
    // With the owner gone there is no ratio to apply, so the scaled width is the full 100.
    own.setParent(nullptr);
    EXPECT_EQ(own.width(true), 100);
}

TEST_F(RenderPassTest, SizeFollowsTheLayerAndTheResolutionRatio) {
    GLTestTree tree(1920, 1080);
    RenderPass follows(&tree, "follows", 0, 0);
    EXPECT_EQ(follows.width(false), 1920);
    EXPECT_EQ(follows.height(true), 1080);

    RenderPass own(&tree, "own", 500, 301);
    // Set after the pass was made: the ratio is looked up at each query, not stored in the pass,
    // so 500 becomes 250.
    tree.renderSettings()->setResolutionRatio(0.5f);
    EXPECT_EQ(own.width(false), 500);
    EXPECT_EQ(own.width(true), 250);
    EXPECT_EQ(own.height(true), 150);  // 150.5 floored

    RenderPass alone(nullptr, "alone", 500, 300);
    EXPECT_EQ(alone.width(true), 500);
    EXPECT_EQ(alone.height(true), 300);
}

// The base draw calls prepareForFrame once and returns false, even with a null owner and no size
// of its own.
TEST_F(RenderPassTest, DrawPreparesThenDrawsNothing) {
    CountingPass pass(nullptr, "counting", 0, 0);
    EXPECT_FALSE(pass.draw(MakeTargetTexture(1, 1), TimeUnit()));
    EXPECT_EQ(pass.prepared, 1);
    EXPECT_EQ(pass.passName(), "counting");
    EXPECT_FALSE(pass.hasAnimation());
}
