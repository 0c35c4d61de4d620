// The ray-marched 3D scene needs OpenGL ES 3: on ES 2 the effect chain skips it with one line,
// and drawn anyway its scene program does not build: it says so once and draws nothing, so the
// layer keeps its picture.
#include <gtest/gtest.h>

#include <string>

#include "Render/Effects/ThreeD/Quick3DEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

TEST_F(GLTest, Quick3DIsSkippedOnOpenGLES2) {
    GLTestTree tree(16, 16);
    Quick3DEffect effect(&tree);
    // A sphere, so that a program is asked for.
    effect.streamGroup()
        ->getKeyframeStreamByMatchName("ZE_Quick3D-0005")
        ->setDefaultValue(PropertyValue(4.0, PropertyValue::kNumber));
    const std::string skipped = CapturedStdout([&] {
        EXPECT_FALSE(effect.supported());
        EXPECT_FALSE(effect.supported());
    });
    EXPECT_EQ(CountOccurrences(skipped, "ZE_Quick3D effect requires Opengl ES3"), 1u) << skipped;
    const std::string failed = CapturedStdout([&] {
        for (int frame = 0; frame < 3; ++frame) {
            const DrawnPicture out =
                RunEffect(tree, effect, MakePatch(16, 16, {200, 100, 50, 255}), 16, 16);
            EXPECT_FALSE(out.drawn);
            EXPECT_EQ(out.at(8, 8)[3], 0);
        }
    });
    EXPECT_EQ(CountOccurrences(failed, "scene program does not build"), 1u) << failed;
}
