#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_TEST_ASAN 1
#endif
#endif

// The sanitizer defaults of the program (cmake/SanitizerDefaults.cpp.in).
extern "C" const char* __asan_default_options();

namespace {

// Every program of every build carries the sanitizer defaults, compiled into it once: a program
// that got them a second time fails to link in the ordinary build as in a sanitizer build, and
// without them this one would not link at all.
TEST(SanitizerBuild, EveryProgramCarriesTheDefaults) {
    EXPECT_NE(std::string(__asan_default_options()).find("exitcode=86"), std::string::npos);
}

// In a sanitizer build a report ends the program with its own exit code (86), never with the 1
// of refused input, so a crash cannot pass for a refusal in the host's tests.
TEST(SanitizerBuild, AReportExitsWithItsOwnCode) {
#ifndef TOLVANE_TEST_ASAN
    GTEST_SKIP() << "not a sanitizer build";
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(STDERR_FILENO);  // the report itself is not wanted here
        volatile char* bytes = new char[4];
        const volatile int past = 4;
        bytes[past] = 1;  // one byte past the end
        delete[] bytes;
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 86);
#endif
}

}  // namespace
