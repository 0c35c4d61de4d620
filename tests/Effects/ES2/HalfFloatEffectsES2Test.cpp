// On OpenGL ES 2 no half-float texture can be drawn into: the lens blur and the god rays draw
// nothing, so the layer keeps its picture, and say so once however many frames they are asked
// for.
#include <gtest/gtest.h>

#include <memory>

#include "Render/Effects/Blur/CameraBlur.h"
#include "Render/Effects/DistanceField/BevelEffect.h"
#include "Render/Effects/DistanceField/Neon3DEffect.h"
#include "Render/Effects/DistanceField/NeonEffect.h"
#include "Render/Effects/DistanceField/StyleEffect.h"
#include "Render/Effects/Light/GodRayEffect.h"
#include "support/EffectTestSupport.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

TEST_F(GLTest, LensBlurAndGodRaysPassTheLayerOnOpenGLES2) {
    GLTestTree tree(16, 16);
    CameraBlur lens(&tree);
    GodRayEffect rays(&tree);
    for (RenderEffect* effect :
         {static_cast<RenderEffect*>(&lens), static_cast<RenderEffect*>(&rays)}) {
        SCOPED_TRACE(effect->matchName());
        const std::string log = CapturedStdout([&] {
            for (int frame = 0; frame < 3; ++frame) {
                EXPECT_FALSE(
                    RunEffect(tree, *effect, MakePatch(16, 16, {200, 100, 50, 255}), 16, 16).drawn);
            }
        });
        EXPECT_EQ(CountOccurrences(log, effect->matchName() + " needs half-float"), 1u) << log;
        // The effect chain skips it as well.
        EXPECT_FALSE(effect->supported());
    }
}

// The effects drawn from a distance field run on OpenGL ES 2 as far as the field: without one
// they draw nothing and say so once, and the layer keeps its picture (the layer styler too).
TEST_F(GLTest, DistanceFieldEffectsPassTheLayerOnOpenGLES2) {
    GLTestTree tree(16, 16);
    NeonEffect neon(&tree);
    BevelEffect bevel(&tree);
    StyleEffect styler(&tree);
    for (RenderEffect* effect :
         {static_cast<RenderEffect*>(&neon), static_cast<RenderEffect*>(&bevel),
          static_cast<RenderEffect*>(&styler)}) {
        SCOPED_TRACE(effect->matchName());
        const std::string log = CapturedStdout([&] {
            for (int frame = 0; frame < 3; ++frame) {
                EXPECT_FALSE(
                    RunEffect(tree, *effect, MakePatch(16, 16, {200, 100, 50, 255}), 16, 16).drawn);
            }
        });
        EXPECT_EQ(CountOccurrences(log, effect->matchName() + " needs half-float"), 1u) << log;
    }
}

// The 3D neon effect needs OpenGL ES 3 for its program: the effect chain skips it on OpenGL ES 2
// and says so once.
TEST_F(GLTest, Neon3DIsSkippedOnOpenGLES2) {
    GLTestTree tree(16, 16);
    Neon3DEffect effect(&tree);
    const std::string log = CapturedStdout([&] {
        for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(effect.supported());
    });
    EXPECT_EQ(CountOccurrences(log, "ZE_3D_Neon effect requires Opengl ES3 or higher."), 1u) << log;
}
