#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLVersion.h"
#include "tolvane/ZEError.h"

namespace {

// What printLog writes to standard error for one message.
std::string printed(const std::string& message, int level) {
    testing::internal::CaptureStderr();
    TLCommon::printLog(message, level);
    return testing::internal::GetCapturedStderr();
}

// Puts both levels back whatever a test set.
class TLCommonTest : public testing::Test {
protected:
    void TearDown() override { TLCommon::setLogLevel(4); }
};

}  // namespace

TEST_F(TLCommonTest, ThresholdAndTags) {
    // Before any setLogLevel both the interface and the engine logger pass warnings and
    // errors only.
    EXPECT_EQ(TLCommon::logLevel(), 4);
    EXPECT_EQ(getLoggerLevel(), 4);
    EXPECT_EQ(printed("quiet", 3), "");
    EXPECT_EQ(printed("careful", 4), "[WARN] [TLZESdk] careful\n");

    TLCommon::setLogLevel(3);
    EXPECT_EQ(printed("hello", 3), "[INFO] [TLZESdk] hello\n");

    // 0 silences the engine logger but the interface still prints from info up.
    TLCommon::setLogLevel(0);
    EXPECT_EQ(getLoggerLevel(), 0);
    EXPECT_EQ(printed("still", 3), "[INFO] [TLZESdk] still\n");
    EXPECT_EQ(printed("dropped", 2), "");

    TLCommon::setLogLevel(5);
    EXPECT_EQ(printed("w", 4), "");
    EXPECT_EQ(printed("e", 5), "[ERROR] [TLZESdk] e\n");

    // Above 6: the engine logger is clamped, the interface keeps 9; level 10 gets the plain tag.
    TLCommon::setLogLevel(9);
    EXPECT_EQ(getLoggerLevel(), 6);
    EXPECT_EQ(TLCommon::logLevel(), 9);
    EXPECT_EQ(printed("fatal", 6), "");
    EXPECT_EQ(printed("beyond", 10), "[TLZESdk] beyond\n");
}

TEST_F(TLCommonTest, EveryLevelHasItsTag) {
    const char* tags[] = {"[TRACE] ", "[DEBUG] ", "[INFO] ", "[WARN] ", "[ERROR] ", "[FATAL] "};
    for (int level = 1; level <= 6; ++level)
        EXPECT_EQ(TLCommon::formatLogLine("m", level),
                  std::string(tags[level - 1]) + "[TLZESdk] m");
}

TEST_F(TLCommonTest, TemporaryFolderIsInsideThePrivateFolder) {
    const std::string base = Tolvane::Core::TempDirectory::path();
    ASSERT_FALSE(base.empty());
    const std::string first = TLCommon::getTempPath();
    EXPECT_EQ(first, base + "/tlze_tmp");
    struct stat st {};
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A second call gives the same folder; one removed meanwhile is made again.
    EXPECT_EQ(TLCommon::getTempPath(), first);
    ASSERT_EQ(rmdir(first.c_str()), 0);
    EXPECT_EQ(TLCommon::getTempPath(), first);
    EXPECT_EQ(stat(first.c_str(), &st), 0);
}

TEST(ZEError, GeneratedErrors) {
    const ZEError::UserInfo info{{"error message", "append failed"}};
    const ZEError e = ZEError::generateZEError(1100, &info);
    EXPECT_EQ(e.domain(), "ZEError");
    EXPECT_EQ(e.code(), 1100);
    EXPECT_EQ(e.userInfo(), info);
    EXPECT_EQ(e.message(), "append failed");

    const ZEError bare = ZEError::generateZEError(1300, nullptr);
    EXPECT_EQ(bare.code(), 1300);
    EXPECT_TRUE(bare.userInfo().empty());
    EXPECT_EQ(bare.message(), "");
    EXPECT_TRUE(ZEError::getErrorUserInfoDefault().empty());

    EXPECT_EQ(ZEError::withMessage(1300, "no input").userInfo(),
              (ZEError::UserInfo{{"error message", "no input"}}));
}

TEST_F(TLCommonTest, VersionIsTheHeadersVersion) {
    EXPECT_EQ(TLCommon::version(), TOLVANE_VERSION_STRING);
    EXPECT_EQ(TLCommon::version(), std::to_string(TOLVANE_VERSION_MAJOR) + "." +
                                       std::to_string(TOLVANE_VERSION_MINOR) + "." +
                                       std::to_string(TOLVANE_VERSION_PATCH));
}
