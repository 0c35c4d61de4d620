#include "StagedOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace TolvaneHost {

StagedOutput::StagedOutput(std::string destination) : mDestination(std::move(destination)) {}

StagedOutput::~StagedOutput() {
    if (!mTemporary.empty() && !mCommitted) std::remove(mTemporary.c_str());
}

bool StagedOutput::open(std::string& error) {
    // Same folder as the destination, so the final rename never crosses file systems.
    const size_t slash = mDestination.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : mDestination.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? mDestination : mDestination.substr(slash + 1);
    std::string pattern = folder + "." + base + ".partXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a file next to " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give the result the permissions a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    mTemporary = name.data();
    return true;
}

bool StagedOutput::commit(std::string& error) {
    if (std::rename(mTemporary.c_str(), mDestination.c_str()) != 0) {
        error = "cannot write " + mDestination + ": " + std::strerror(errno);
        return false;
    }
    mCommitted = true;
    return true;
}

}  // namespace TolvaneHost
