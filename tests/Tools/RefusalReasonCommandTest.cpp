// A refusal's last line says what could not be done and why, also when memory or threads ran
// out deep inside: a description the readers could not hold in memory is named with "could not
// be parsed: out of memory", and a failed compose ends with the reason the export failed for.
//
// The host runs under an address-space limit set on its shell (skipped in sanitizer builds,
// whose shadow memory does not fit one).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"

using namespace TolvaneTest;

namespace {

// A ZE2 description of one red 8 x 8 layer, with extra members.
std::string ze2(const std::string& extra) {
    return R"({"type": 1, "main": "m", "fps": 10, "size": [8, 8], "assets": [{"key": "red",)"
           R"( "type": 4, "name": "#FF0000", "size": [8, 8]}], "comps": [{"name": "m",)"
           R"( "duration": 10, "size": [8, 8], "layers": [{"l": 0, "f": 1, "a": 1, "s": "red",)"
           R"( "r": [0, 0, 1]}]}])" +
           extra + "}";
}

// "[0,0,...,0]" with `count` zeros.
std::string zeros(size_t count) {
    std::string text(2 * count + 1, ',');
    text.front() = '[';
    for (size_t i = 1; i < text.size(); i += 2) text[i] = '0';
    text.back() = ']';
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

#define RUN_LIMITED(limits, arguments, files, code)                                  \
    do {                                                                             \
        code = runHostLimited(limits, arguments, files);                             \
        if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limits"; \
    } while (false)

}  // namespace

// 15 million zeros (30 MB of text, 240 MB of document) and a string of 200 million letters,
// within 700 MiB: the document, or the copies the readers make of it, do not fit.
TEST(HostRefusalReason, ADescriptionMemoryCannotHoldIsNamedOnTheLastLine) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    const std::string members[] = {R"(, "padding": )" + zeros(15'000'000),
                                   R"(, "padding": ")" + std::string(200'000'000, 'a') + "\""};
    for (const std::string& member : members) {
        CodecScratch files;
        std::filesystem::create_directory(files.path("tpl"));
        files.write("tpl/ze.json", ze2(member));
        const std::string tpl = quoted(files.path("tpl"));
        for (const std::string& command :
             {"info " + tpl, "frame " + tpl + " --frame 0 -o " + quoted(files.path("f.png"))}) {
            SCOPED_TRACE(command.substr(0, command.find(' ')) + " of " +
                         std::to_string(member.size()) + " bytes");
            HostLimits limits;
            limits.addressSpaceKiB = 700 << 10;
            int code = 0;
            RUN_LIMITED(limits, command, files, code);
            const std::string err = files.read("stderr");
            EXPECT_EQ(code, 1) << err;
            EXPECT_TRUE(endsWith(lastLine(err),
                                 files.path("tpl/ze.json") + " could not be parsed: out of memory"))
                << err;
            EXPECT_FALSE(files.exists("f.png"));
        }
    }
#endif
}

// A 2 s clip composed under 384 MiB ends with its output or names why it failed; with every
// thread's stack made 1 GiB (the stack limit) within 3 GiB, the compositor's thread fits and the
// decoder's or the frame producer's do not, and the line names the refused thread's reason.
TEST(HostRefusalReason, AFailedComposeEndsWithItsReason) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    MediaTest::writeTestMovie(files.path("clip.mp4"));
    const std::string out = files.path("out.mp4");
    const std::string command = "compose " + quoted(files.path("clip.mp4")) + " -o " + quoted(out);
    const std::string failed = "tolvane compose: the export of " + out + " failed: ";
    struct Case {
        long long addressSpaceMiB, stackKiB;
        const char* reason;  // null: the export may be written
    };
    const Case cases[] = {{384, 0, nullptr},
                          {3072, 1024 << 10, "Resource temporarily unavailable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.addressSpaceMiB) + " MiB");
        HostLimits limits;
        limits.addressSpaceKiB = c.addressSpaceMiB << 10;
        limits.stackKiB = c.stackKiB;
        int code = 0;
        RUN_LIMITED(limits, command, files, code);
        const std::string err = files.read("stderr");
        const std::string line = lastLine(err);
        if (c.reason == nullptr && code == 0) {
            EXPECT_TRUE(files.exists("out.mp4"));
            // A failed export leaves an older file as it was: the next case starts without one.
            std::filesystem::remove(out);
            continue;
        }
        EXPECT_EQ(code, 1) << err;
        ASSERT_EQ(line.rfind(failed, 0), 0u) << err;
        EXPECT_GT(line.size(), failed.size()) << err;
        if (c.reason != nullptr) {
            EXPECT_NE(line.find(c.reason, failed.size()), std::string::npos) << err;
        }
        EXPECT_FALSE(files.exists("out.mp4"));
    }
#endif
}
