#include "support/HostRun.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/CodecScratch.h"

namespace TolvaneTest {

namespace {

int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string quoted(const std::string& path) { return "'" + path + "'"; }

int runHost(const std::string& arguments, const std::string& outPath, const std::string& errPath) {
    return runShell(quoted(TOLVANE_HOST_PATH) + " " + arguments + " >" + quoted(outPath) + " 2>" +
                    quoted(errPath));
}

int runHost(const std::string& arguments, const std::string& logPath) {
    return runShell(quoted(TOLVANE_HOST_PATH) + " " + arguments + " >" + quoted(logPath) + " 2>&1");
}

int runHost(const std::string& arguments, const CodecScratch& files) {
    return runHost(arguments, files.path("stdout"), files.path("stderr"));
}

int runHostWithin(long long addressSpaceKiB, const std::string& arguments,
                  const CodecScratch& files) {
    return runShell("ulimit -v " + std::to_string(addressSpaceKiB) + " && exec " +
                    quoted(TOLVANE_HOST_PATH) + " " + arguments + " >" +
                    quoted(files.path("stdout")) + " 2>" + quoted(files.path("stderr")));
}

int runHostLimited(const HostLimits& limits, const std::string& arguments,
                   const CodecScratch& files) {
    std::string command;
    if (limits.stackKiB > 0) {
        command += "ulimit -s " + std::to_string(limits.stackKiB) + " 2>/dev/null || exit " +
                   std::to_string(kLimitNotSet) + "; ";
    }
    if (limits.addressSpaceKiB > 0) {
        command += "ulimit -v " + std::to_string(limits.addressSpaceKiB) + " 2>/dev/null || exit " +
                   std::to_string(kLimitNotSet) + "; ";
    }
    command += "exec env " + limits.environment + " " + quoted(TOLVANE_HOST_PATH) + " " +
               arguments + " >" + quoted(files.path("stdout")) + " 2>" +
               quoted(files.path("stderr"));
    return runShell(command);
}

}  // namespace TolvaneTest
