// The effect tests of tests/Effects/ES2 and every *PixelTest.cpp of tests/Effects run here on an
// OpenGL ES 2 context, as on a device without OpenGL ES 3.
#include <gtest/gtest.h>

#include "Render/GPU/GLBase.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const bool kOpenGLES2Only = LimitMesaToOpenGLES2();

}  // namespace

TEST_F(GLTest, EffectProgramRunsOnOpenGLES2) {
    ASSERT_TRUE(kOpenGLES2Only);
    EXPECT_EQ(GLBase::GetOpenGLVersion(), 2);
}
