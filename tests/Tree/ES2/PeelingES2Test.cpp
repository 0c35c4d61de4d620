// On OpenGL ES 2 contexts (Mesa told, before EGL opens, to offer no more than OpenGL ES 2.0)
// depth peeling is off whatever the template asks: its depth textures and occlusion queries are
// OpenGL ES 3 features. A batch with order-independent transparency switched on is drawn
// plainly, with the values of plain drawing (see the 3D tests for the scene): blue drawn first
// and nearer on the left hides the red quad there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Render/Foundation/Unique.h"
#include "Render/GPU/GLBase.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const bool kOpenGLES2Only = [] {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    return true;
}();

class PeelingES2Test : public GLTest {};

}  // namespace

TEST_F(PeelingES2Test, BatchesAreDrawnPlainlyWithTheSwitchOn) {
    ASSERT_TRUE(kOpenGLES2Only);
    ASSERT_EQ(GLBase::GetOpenGLVersion(), 2);
    Config config(100, 100, 30.0, 30, "main", TemplateTypeBlank);
    config.setBackgroundColor(ColorT<float>(0, 0, 0, 0));
    RenderManager manager(&config, mGL->context(), false, 0, -1);
    manager.setOITBlend(true);
    for (bool red : {false, true}) {
        const std::string id =
            manager.createSolidSource(red ? ColorT<float>(1, 0, 0, 1) : ColorT<float>(0, 0, 1, 1),
                                      100, 100, Unique::GenerateID(), "");
        RenderAVLayer* layer = manager.addAVLayer(manager.source(id));
        layer->addLayerFlags(RenderLayer::kFlag3D);
        layer->setRotation(Vec3T<float>(0.0f, red ? 30.0f : -30.0f, 0.0f));
        layer->setAlpha(0.5f);
    }
    manager.draw(nullptr, TimeUnit());
    std::shared_ptr<GLTexture> output = manager.getOutputTexture();
    ASSERT_TRUE(output);
    const std::vector<Rgba8> pixels = ReadTexture(*output);
    auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(99 - y) * 100 + x]; };
    EXPECT_TRUE(PixelNear(at(30, 50), {0, 0, 255, 128}, 1));
    EXPECT_TRUE(PixelNear(at(70, 50), {170, 0, 85, 191}, 2));
}
