// Runs the built `tolvane` host through the shell for the host's tests.
#pragma once

// Defined in a sanitizer build, whose shadow memory does not fit an address-space limit: tests
// that run the host under one are skipped there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOLVANE_TEST_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOLVANE_TEST_SHADOW_MEMORY 1
#endif
#endif

#include <string>

namespace TolvaneTest {

class CodecScratch;

// path in single quotes, for a shell command line.
std::string quoted(const std::string& path);

// Runs `tolvane ARGUMENTS` with stdout written to outPath and stderr to errPath; the exit code,
// or -1 when the host did not exit normally.
int runHost(const std::string& arguments, const std::string& outPath, const std::string& errPath);
// The same with both streams in one file.
int runHost(const std::string& arguments, const std::string& logPath);
// The same with the streams in files "stdout" and "stderr" of a scratch folder.
int runHost(const std::string& arguments, const CodecScratch& files);
// runHost(arguments, files) with the host's address space limited to addressSpaceKiB (the
// shell's ulimit -v), as on a machine that has no more memory to give.
int runHostWithin(long long addressSpaceKiB, const std::string& arguments,
                  const CodecScratch& files);

// Limits and settings of one run of the host.
struct HostLimits {
    long long addressSpaceKiB = 0;  // ulimit -v; 0 leaves it
    // ulimit -s; 0 leaves it. Every thread the host starts takes a stack this large, so a large
    // one makes the system refuse threads within the address space.
    long long stackKiB = 0;
    std::string environment;  // "NAME=VALUE ..." put before the command
    // The user's limit of tasks (RLIMIT_NPROC, `ulimit -u`); 0 leaves it. Root is spared it, so
    // it is set together with unprivileged.
    long long processLimit = 0;
    // Runs the host as the unprivileged user "nobody" (the test must run as root to change to
    // it); files' folder is opened to every user for its output.
    bool unprivileged = false;
    // With unprivileged: the user id to run as in place of nobody's (with nobody's group), for a
    // test whose tasks must not share a limit of the user's tasks with other tests run as nobody
    // at the same time; 0 keeps nobody.
    unsigned userId = 0;
    // Seconds after which a host that has not ended is ended with SIGALRM; 0 never.
    unsigned timeoutSeconds = 0;
};
// The exit code runHostLimited gives when the shell could not set a limit.
constexpr int kLimitNotSet = 77;
// The exit code runHostLimited gives when it cannot run the host as the unprivileged user (not
// root, no such user, or the host or the scratch folder out of that user's reach).
constexpr int kUserNotSet = 78;
// runHost(arguments, files) under the limits: the exit code, -1 when the host did not exit
// normally (a signal, the timeout among them), kLimitNotSet or kUserNotSet when a limit or the
// user could not be set.
int runHostLimited(const HostLimits& limits, const std::string& arguments,
                   const CodecScratch& files);

// The last line the host wrote to a text (its stderr), without its line end. A sanitizer's
// closing table of the reports it suppressed (from the line of dashes before "Suppressions
// used:") is not the host's and is passed over.
std::string lastLine(const std::string& text);

}  // namespace TolvaneTest
