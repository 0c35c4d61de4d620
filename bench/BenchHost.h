// Runs the built `tolvane` host in a child process for the benchmarks that measure whole
// commands: held to an address space and a wall time, so that the bench ends whatever the input
// does, with its time, its largest resident set and how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace TolvaneBench {

using Clock = std::chrono::steady_clock;

// Seconds from start to now.
double SecondsSince(Clock::time_point start);
// The whole text of a file; empty when it cannot be read.
std::string ReadText(const std::string& path);

struct HostRun {
    double seconds = 0.0;
    double peakMiB = 0.0;
    int exitCode = 0;  // -1 killed for time, -signal for another signal
    std::string errorLine;
};

// `tolvane ARGUMENTS` in a child held to addressSpaceBytes of address space and `seconds` of
// wall time, with stderr in folder/stderr.txt; environment, when not empty, is put in the
// child's environment ("NAME=VALUE"). False when the child could not be started.
bool RunHost(const std::string& folder, const std::vector<std::string>& arguments,
             const std::string& environment, int64_t addressSpaceBytes, int seconds, HostRun& run);

// "drawn", "killed after N s", "signal N" or "exit N (the last line)".
std::string Outcome(const HostRun& run, int seconds);

}  // namespace TolvaneBench
