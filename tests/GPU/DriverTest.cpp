/*
 * Checks how GL version texts become numeric codes, that the driver's function table is full and
 * stays on the local device, and how pending GL errors become a result and a log text. The plain
 * tests do without a context of their own, while those on GLTest ask a live one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLError.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using TolvaneTest::GLTest;

TEST(Driver, VersionTextsClassify) {
    struct Case {
        const char* text;
        int code;
    };
    // Desktop versions are numbered upwards from 20: 1.0 gives 20, 1.5 gives 25, 3.0 gives 28 and
    // 3.3 gives 31. ES versions stay at 5 or below, and null gives 0.
    const Case cases[] = {
        {nullptr, 0},
        {"OpenGL ES 3.2 Mesa 22.3.6", 5},
        {"OpenGL ES 3.1 Mesa 22.3.6", 4},
        {"OpenGL ES 3.0 Apple A7 GPU - 53.13", 3},
        {"OpenGL ES 2.0 Mesa 22.3.6", 2},
        {"OpenGL ES-CM 1.1", 5},  // no "OpenGL ES 1." substring: any other ES text
        {"OpenGL ES 1.1 Vendor", 1},
        {"OpenGL ES 4.0", 5},
        {"3.3.0 NVIDIA 535", 31},
        {"4.6.0 NVIDIA 535", 36},
        {"1.5 Legacy", 25},
        {"1.0", 20},
        {"4.3", 35},
        {"3.0 Mesa", 28},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLBase::VersionCodeFromString(c.text), c.code) << (c.text ? c.text : "null");
    }
}

TEST(Driver, OnlyTheLocalDeviceAndAFullTable) {
    EXPECT_TRUE(Driver::IsDeviceSupported(kGLDeviceLocal));
    EXPECT_FALSE(Driver::IsDeviceSupported(static_cast<GLDevice>(1)));
    OpenGLSuite* table = Driver::GL();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isComplete());
    EXPECT_EQ(table->mLibraryHandle, nullptr);
    EXPECT_NE(table->glActiveTexture, nullptr);
    EXPECT_NE(table->glViewport, nullptr);
    // This and the next are OpenGL ES 3.0 functions, so the table reaches beyond ES 2.
    EXPECT_NE(table->glBindVertexArray, nullptr);
    EXPECT_NE(table->glGetInternalformativ, nullptr);

    // An unsupported device is ignored: the local device and its full table stay in use.
    Driver::SetDriverDevice(static_cast<GLDevice>(1));
    EXPECT_EQ(Driver::Device(), kGLDeviceLocal);
    EXPECT_TRUE(Driver::GL()->isComplete());
    EXPECT_EQ(Driver::DefaultOpenGLLibraryPath(kGLDeviceLocal), "");
}

TEST(Driver, NoCurrentContextGivesVersionZero) {
    // Starts at -1 so that the 0 has to come from the thread; join makes its write visible here.
    int code = -1;
    // A fresh thread has no current context.
    std::thread([&code] { code = GLBase::GetOpenGLVersion(); }).join();
    EXPECT_EQ(code, 0);
}

TEST_F(GLTest, CurrentContextIsOpenGLES3OnLlvmpipe) {
    const int code = GLBase::GetOpenGLVersion();
    // The code varies with the minor version (3, 4 or 5 for ES 3.0 to 3.2), so no single number is
    // expected.
    EXPECT_TRUE(GLBase::IsOpenGLES3(code)) << code;
}

TEST_F(GLTest, GLErrorsBecomeResults) {
    EXPECT_TRUE(GLCheckError("clean state"));
    Driver::GL()->glEnable(0x1234);  // not a capability
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GLCheckError("enabling a bad capability"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("GL_INVALID_ENUM"), std::string::npos) << log;
    EXPECT_NE(log.find("enabling a bad capability"), std::string::npos) << log;
    // The failed check took the error out of GL, so it is not reported a second time.
    EXPECT_TRUE(GLCheckError("after draining"));
    EXPECT_STREQ(GLErrorName(1286), "GL_INVALID_FRAMEBUFFER_OPERATION");
    EXPECT_STREQ(GLErrorName(7), "Unknown GL Error");
}
