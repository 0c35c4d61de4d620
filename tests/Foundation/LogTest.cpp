/*
 * Captures standard output to check which messages the logger writes at a given level, how it
 * clamps levels and where it cuts long text. The level outlives a single call, so each test sets
 * its own first and ends with 3 in force. Level 0 silences even errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Log/corelog/ZELog.h"
#include "support/TextCount.h"

using namespace TolvaneTest;

// Runs as one test because the logger's one-time configuration is process-wide state.
TEST(Log, LevelsFilterAndLazyConfiguration) {
    setLoggerLevel(0);
    std::string off = CapturedStdout([] { ZELogError("dropped %d", 1); });
    EXPECT_EQ(off, "");

    // TLPrint writes even at level 0, and its configuration logs nothing at level 0.
    std::string printed = CapturedStdout([] { TLPrint("printed %s", "always"); });
    EXPECT_NE(printed.find("printed always"), std::string::npos);
    EXPECT_EQ(printed.find("Logger init"), std::string::npos);

    setLoggerLevel(4);
    std::string warn = CapturedStdout([] {
        ZELogInfo("info message");
        ZELogWarn("warn message");
        ZELogError("error message");
    });
    EXPECT_EQ(warn.find("info message"), std::string::npos);
    EXPECT_NE(warn.find("[WARNING] [TolvaneCore] : warn message"), std::string::npos);
    EXPECT_NE(warn.find("[ERROR] [TolvaneCore] : error message"), std::string::npos);

    // Levels clamp to 0..6, so -5 reads back as 0 and 9 as 6.
    setLoggerLevel(-5);
    EXPECT_EQ(getLoggerLevel(), 0);
    setLoggerLevel(9);
    EXPECT_EQ(getLoggerLevel(), 6);
    setLoggerLevel(3);
}

TEST(Log, LongMessagesAreTruncatedNotOverrun) {
    setLoggerLevel(3);
    // Static, because the lambda below captures nothing and could not use a local string.
    static std::string huge(20000, 'x');
    std::string out = CapturedStdout([] { ZELogInfo("%s", huge.c_str()); });
    EXPECT_EQ(CountOccurrences(out, "x"), 4095u);
}
