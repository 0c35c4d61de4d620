/*
 * Runs a command in a forked child under memory and time limits and turns how it ended into
 * numbers and text. RunHost forks, polls until the child is reaped, then fills a HostRun from the
 * exit status, the resource usage and the last line of the child's stderr file, which Outcome puts
 * into words.
 */
#include "BenchHost.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace TolvaneBench {

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RunHost(const std::string& folder, const std::vector<std::string>& arguments,
             const std::string& environment, int64_t addressSpaceBytes, int seconds, HostRun& run) {
    const std::string err = folder + "/stderr.txt";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("tolvane"));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execv needs the closing null; the entries for the arguments point into the caller's strings.
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const rlimit bytes{static_cast<rlim_t>(addressSpaceBytes),
                           static_cast<rlim_t>(addressSpaceBytes)};
        // Set in the child before execv, which keeps resource limits, so the host is bound and the
        // benchmark itself is not.
        setrlimit(RLIMIT_AS, &bytes);
        const int quiet = open("/dev/null", O_WRONLY);
        const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        if (log >= 0) dup2(log, STDERR_FILENO);
        if (!environment.empty()) putenv(const_cast<char*>(environment.c_str()));
        execv(TOLVANE_HOST_PATH, argv.data());
        // Reached only when execv fails; the parent then sees exit code 127 and RunHost still
        // returns true.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    bool killed = false;
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return false;
        if (!killed && SecondsSince(start) > seconds) {
            kill(child, SIGKILL);
            // The loop goes on after the kill so that wait4 still reaps the child and fills usage.
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = SecondsSince(start);
    // Linux gives ru_maxrss in KiB.
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Tested first, since the SIGKILL sent above would otherwise be reported as -9.
    if (killed) {
        run.exitCode = -1;
    } else if (WIFSIGNALED(status)) {
        // Signal 11 gives -11, which Outcome prints as "signal 11".
        run.exitCode = -WTERMSIG(status);
    } else {
        run.exitCode = WEXITSTATUS(status);
    }
    // The last line the host wrote: its error, or what ended it.
    std::string log = ReadText(err);
    while (!log.empty() && log.back() == '\n') log.pop_back();
    run.errorLine = log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
    return true;
}

std::string Outcome(const HostRun& run, int seconds) {
    std::string outcome = run.exitCode == 0    ? "drawn"
                          : run.exitCode == -1 ? "killed after " + std::to_string(seconds) + " s"
                          : run.exitCode < 0   ? "signal " + std::to_string(-run.exitCode)
                                               : "exit " + std::to_string(run.exitCode);
    if (run.exitCode != 0 && !run.errorLine.empty()) outcome += " (" + run.errorLine + ")";
    return outcome;
}

}  // namespace TolvaneBench
