#include "StagedOutput.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tolvane/TLCommon.h"

namespace TolvaneHost {

StagedOutput::StagedOutput(std::string destination) : mDestination(std::move(destination)) {}

StagedOutput::~StagedOutput() {
    if (!mTemporary.empty() && !mCommitted) std::remove(mTemporary.c_str());
    mCleanup.reset();
}

namespace {

// An existing destination must be a regular file (or a link to one): a device node, named pipe
// or folder is never replaced.
bool destinationReplaceable(const std::string& destination, std::string& error) {
    struct stat status {};
    if (stat(destination.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot write " + destination + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) return true;
    error = "cannot write " + destination + ": it exists and is not a regular file";
    return false;
}

}  // namespace

bool StagedOutput::open(const CommandInputs& inputs, std::string& error) {
    error = inputs.refusal(mDestination);
    if (!error.empty()) return false;
    if (!destinationReplaceable(mDestination, error)) return false;
    // Same folder as the destination, so the final rename never crosses file systems. The name
    // has a bounded length whatever the destination's, so a long valid name still stages, and
    // carries the process id so leftovers of a process that died can be recognised.
    const size_t slash = mDestination.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : mDestination.substr(0, slash + 1);
    TLCommon::removeStaleStagingFiles(folder.empty() ? std::string(".") : folder);
    std::string pattern = folder + ".tolvane-stage-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // An interruption between making the file and handing it to the signal cleanup would leave
    // it behind: the signals wait until the cleanup knows the file.
    sigset_t interruptions, previous;
    sigemptyset(&interruptions);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signal);
    sigprocmask(SIG_BLOCK, &interruptions, &previous);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        error = "cannot create a file next to " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give the result the permissions a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    mTemporary = name.data();
    mCleanup = std::make_unique<SignalCleanup>(mTemporary);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return true;
}

bool StagedOutput::commit(std::string& error) {
    if (!destinationReplaceable(mDestination, error)) return false;
    if (std::rename(mTemporary.c_str(), mDestination.c_str()) != 0) {
        error = "cannot write " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    mCommitted = true;
    mCleanup.reset();
    return true;
}

}  // namespace TolvaneHost
