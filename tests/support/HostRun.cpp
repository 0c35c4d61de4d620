/*
 * Composes a shell command line that starts the host with its output streams redirected to files,
 * runs it and reduces the wait status to an exit code. Limits the shell can set, address space and
 * stack, go in front of the command as ulimit calls, while the task limit, the user and the
 * timeout need system calls and so a fork of their own. Both ways wait for the end of the run, so
 * the output files can be read as soon as the call returns.
 */
#include "support/HostRun.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/CodecScratch.h"

namespace TolvaneTest {

namespace {

int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code: on Linux an exit with 3 arrives as 0x300
    // and is unpacked to 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs command with /bin/sh in a child that first takes the limits the shell cannot set and, when
// asked, becomes the user nobody; the exit code as runShell gives it.
int runShellAs(const HostLimits& limits, const std::string& command, const CodecScratch& files) {
    // getpwnam_r: hosts are started from several threads at once, and getpwnam shares one buffer.
    struct passwd entry {};
    char entryText[1024];
    struct passwd* nobody = nullptr;
    if (limits.unprivileged) getpwnam_r("nobody", &entry, entryText, sizeof entryText, &nobody);
    if (limits.unprivileged && (geteuid() != 0 || nobody == nullptr)) return kUserNotSet;
    if (limits.unprivileged) {
        // The user's shell writes the streams afresh, and whatever the host writes, there.
        if (chmod(files.folder().c_str(), 0777) != 0) return kUserNotSet;
        // Files left by an earlier run may belong to root, and nobody could not truncate them. A
        // missing file is no error here, so the result is ignored.
        unlink(files.path("stdout").c_str());
        unlink(files.path("stderr").c_str());
    }
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (limits.processLimit > 0) {
            // Soft and hard limit are set together, before the change of user, because raising a
            // hard limit needs root's rights. Failures leave through _exit, which runs none of the
            // test program's exit handlers in the child.
            const rlimit tasks{static_cast<rlim_t>(limits.processLimit),
                               static_cast<rlim_t>(limits.processLimit)};
            if (setrlimit(RLIMIT_NPROC, &tasks) != 0) _exit(kLimitNotSet);
        }
        if (nobody != nullptr) {
            // The order matters: once setuid has given up root, setgroups and setgid would be
            // refused.
            if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                setuid(limits.userId != 0 ? limits.userId : nobody->pw_uid) != 0)
                _exit(kUserNotSet);
            // access judges by the real user id, which setuid has just changed, so this tests the
            // new user's reach, not root's.
            if (access(TOLVANE_HOST_PATH, X_OK) != 0 ||
                access(files.folder().c_str(), W_OK | X_OK) != 0)
                _exit(kUserNotSet);
        }
        // An alarm outlives exec: a host that hangs ends with SIGALRM.
        if (limits.timeoutSeconds > 0) alarm(limits.timeoutSeconds);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string quoted(const std::string& path) { return "'" + path + "'"; }

int runHost(const std::string& arguments, const std::string& outPath, const std::string& errPath) {
    return runShell(quoted(TOLVANE_HOST_PATH) + " " + arguments + " >" + quoted(outPath) + " 2>" +
                    quoted(errPath));
}

int runHost(const std::string& arguments, const std::string& logPath) {
    // The order of the redirections counts: 2>&1 copies wherever stdout points at that moment,
    // which is already the log.
    return runShell(quoted(TOLVANE_HOST_PATH) + " " + arguments + " >" + quoted(logPath) + " 2>&1");
}

int runHost(const std::string& arguments, const CodecScratch& files) {
    return runHost(arguments, files.path("stdout"), files.path("stderr"));
}

int runHostWithin(long long addressSpaceKiB, const std::string& arguments,
                  const CodecScratch& files) {
    // exec puts the host in the shell's place, so death by a signal is seen as -1 and not as the
    // shell's own 128 plus the signal number.
    return runShell("ulimit -v " + std::to_string(addressSpaceKiB) + " && exec " +
                    quoted(TOLVANE_HOST_PATH) + " " + arguments + " >" +
                    quoted(files.path("stdout")) + " 2>" + quoted(files.path("stderr")));
}

int runHostLimited(const HostLimits& limits, const std::string& arguments,
                   const CodecScratch& files) {
    std::string command;
    if (limits.stackKiB > 0) {
        // With stackKiB 8192 this gives "ulimit -s 8192 2>/dev/null || exit 77; ", so a refused
        // limit ends the shell before the host starts.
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
    if (limits.processLimit > 0 || limits.unprivileged || limits.timeoutSeconds > 0)
        return runShellAs(limits, command, files);
    return runShell(command);
}

std::string lastLine(const std::string& text) {
    std::string trimmed = text;
    const size_t table = trimmed.find("\nSuppressions used:");
    if (table != std::string::npos) {
        // For "a\n---\nSuppressions used:" the table is found at 5 and the dashes at 1, which
        // leaves "a".
        const size_t dashes = trimmed.rfind("\n---", table == 0 ? 0 : table - 1);
        trimmed.resize(dashes == std::string::npos ? table : dashes);
    }
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const size_t start = trimmed.rfind('\n');
    return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

}  // namespace TolvaneTest
