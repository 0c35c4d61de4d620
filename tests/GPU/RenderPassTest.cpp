#include <gtest/gtest.h>

#include "Render/GPU/RenderPass.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class RenderPassTest : public GLTest {};

class CountingPass : public RenderPass {
public:
    using RenderPass::RenderPass;
    void prepareForFrame(const TimeUnit&) override { ++prepared; }
    int prepared = 0;
};

}  // namespace

TEST_F(RenderPassTest, SizeFollowsTheLayerAndTheResolutionRatio) {
    GLTestTree tree(1920, 1080);
    RenderPass follows(&tree, "follows", 0, 0);
    EXPECT_EQ(follows.width(false), 1920);
    EXPECT_EQ(follows.height(true), 1080);

    RenderPass own(&tree, "own", 500, 301);
    tree.renderSettings()->setResolutionRatio(0.5f);
    EXPECT_EQ(own.width(false), 500);
    EXPECT_EQ(own.width(true), 250);
    EXPECT_EQ(own.height(true), 150);  // 150.5 floored

    RenderPass alone(nullptr, "alone", 500, 300);
    EXPECT_EQ(alone.width(true), 500);
    EXPECT_EQ(alone.height(true), 300);
}

TEST_F(RenderPassTest, DrawPreparesThenDrawsNothing) {
    CountingPass pass(nullptr, "counting", 0, 0);
    EXPECT_FALSE(pass.draw(MakeTargetTexture(1, 1), TimeUnit()));
    EXPECT_EQ(pass.prepared, 1);
    EXPECT_EQ(pass.passName(), "counting");
    EXPECT_FALSE(pass.hasAnimation());
}
