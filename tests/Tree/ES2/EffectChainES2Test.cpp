// The effect chain on an OpenGL ES 2 context: Mesa is told, before anything opens EGL, to offer
// no more than OpenGL ES 2.0, as on a device without OpenGL ES 3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Render/GPU/GLBase.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"
#include "support/LayerTestTree.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const bool kOpenGLES2Only = LimitMesaToOpenGLES2();

class EffectChainES2Test : public GLTest {};

}  // namespace

TEST_F(EffectChainES2Test, OpenGLES3EffectIsSkippedWithOneLogLine) {
    ASSERT_TRUE(kOpenGLES2Only);
    ASSERT_EQ(GLBase::GetOpenGLVersion(), 2);
    LayerTestTree tree(64, 64);
    tree.beginFrame();
    auto* layer = tree.add(new RenderAVLayer(&tree.root()));
    layer->layerSizeExtendData().reset(Vec2i(8, 8));
    auto* es3 = new ES3TestEffect(layer);
    auto* invert = new InvertTestEffect(layer);
    layer->addEffect(es3);
    layer->addEffect(invert);
    auto input = MakeSolidTexture(8, 8, Rgba8{255, 0, 51, 255});

    testing::internal::CaptureStdout();
    const TimeUnit t(0.0, 30.0);
    for (int frame = 0; frame < 3; ++frame) {
        layer->prepareForFrame(t);
        ASSERT_TRUE(layer->RenderLayer::drawSelf(input, t));
    }
    fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(es3->prepared, 0);
    EXPECT_EQ(invert->prepared, 3);
    const std::string message = "TL_Test_ES3 effect requires Opengl ES3 or higher.";
    const size_t first = log.find(message);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(message, first + 1), std::string::npos) << "logged more than once";
    // The picture went through the plain effect only.
    auto result = tree->frameBufferManager()->currentDestination()->texture();
    EXPECT_TRUE(
        PixelsNear(ReadTexture(*result), std::vector<Rgba8>(64, Rgba8{0, 255, 204, 255}), 1));
}
