/*
 * Checks a slot that holds one replaceable service, here a plain function pointer: installing
 * swaps the pointer and hands back the old one, and requiring from an empty slot returns null and
 * logs a line. The logging test reads that line from captured standard output, so the logger level
 * is set first.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Foundation/ServiceSlot.h"
#include "Render/Log/corelog/ZELog.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

int answer() { return 42; }
int other() { return 7; }
using Factory = int (*)();

}  // namespace

TEST(ServiceSlot, InstallReturnsThePreviousServiceAndNullUninstalls) {
    ServiceSlot<Factory> slot{"answer service"};
    EXPECT_EQ(slot.installed(), nullptr);
    EXPECT_EQ(slot.install(answer), nullptr);
    EXPECT_EQ(slot.installed(), &answer);
    EXPECT_EQ(slot.install(other), &answer);
    // With a service installed the message pieces go unused; they matter only on a miss.
    EXPECT_EQ(slot.require("unused"), &other);
    EXPECT_EQ(slot.install(nullptr), &other);
    EXPECT_EQ(slot.installed(), nullptr);
}

TEST(ServiceSlot, EmptyRequireLogsEveryCallOrOnceUntilTheNextInstall) {
    setLoggerLevel(3);
    struct Case {
        ServiceMissingLog log;
        // Log lines expected from two misses in a row: 2 when each call logs, 1 when the slot logs
        // once.
        size_t linesBeforeInstall;
    } cases[] = {{ServiceMissingLog::EveryCall, 2}, {ServiceMissingLog::Once, 1}};
    for (const Case& c : cases) {
        ServiceSlot<Factory> slot{"answer service", c.log};
        // The slot's name fills the first half, and the pieces passed to require() are joined for
        // the second.
        const std::string line = "no answer service is installed: cannot read a.txt";
        std::string out = CapturedStdout([&slot] {
            EXPECT_EQ(slot.require("cannot read ", "a.txt"), nullptr);
            EXPECT_EQ(slot.require("cannot read ", "a.txt"), nullptr);
        });
        EXPECT_EQ(CountOccurrences(out, line), c.linesBeforeInstall);

        // A service answers silently; after it is uninstalled the next miss is logged again.
        slot.install(answer);
        out = CapturedStdout([&slot] { EXPECT_EQ(slot.require("x"), &answer); });
        EXPECT_EQ(out, "");
        slot.install(nullptr);
        out = CapturedStdout([&slot] { slot.require("nothing to do"); });
        EXPECT_EQ(CountOccurrences(out, "no answer service is installed: nothing to do"), 1u);
    }
}
