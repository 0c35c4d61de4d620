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

}  // namespace TolvaneTest
