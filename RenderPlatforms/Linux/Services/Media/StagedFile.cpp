#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/LeftoverFiles.h"

namespace Tolvane::Core {

namespace {
constexpr int kMaxNameAttempts = 64;  // collisions of a random 64-bit name are practically nil
// Longest extension the staging name keeps; a longer one is left off so the name stays short.
constexpr size_t kMaxKeptExtension = 16;

// An existing destination must be a regular file (or a link to one): a device node, named pipe
// or folder is never replaced.
bool destinationReplaceable(const std::string& destination) {
    struct stat status {};
    if (::stat(destination.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        ZELogError("StagedFile: cannot write %s: %s", destination.c_str(), std::strerror(errno));
        return false;
    }
    if (S_ISREG(status.st_mode)) return true;
    ZELogError("StagedFile: %s exists and is not a regular file", destination.c_str());
    return false;
}
}  // namespace

StagedFile::~StagedFile() { discard(); }

bool StagedFile::begin(const std::string& destination) {
    discard();
    mDestination = destination;
    const size_t slash = destination.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : destination.substr(0, slash + 1);
    const std::string name =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." ||
        destination.find('\0') != std::string::npos) {
        ZELogError("StagedFile: \"%s\" names no file", destination.c_str());
        return false;
    }
    if (!destinationReplaceable(destination)) return false;
    // Staging files that killed processes of this user left in this folder go first.
    LeftoverFiles::removeStagingFiles(slash == std::string::npos ? std::string(".") : dir);
    std::random_device seed;
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed() ^
                           static_cast<uint64_t>(getpid()));
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
        // The name keeps the destination's (short) extension, which some muxers look at, and
        // has a bounded length whatever the destination's, so a long valid name still stages.
        // The process id lets leftovers of a process that died be recognised.
        const size_t dot = name.rfind('.');
        const std::string ext =
            dot == std::string::npos || dot == 0 || name.size() - dot > kMaxKeptExtension
                ? std::string()
                : name.substr(dot);
        std::string candidate = (slash == std::string::npos ? std::string() : dir) +
                                LeftoverFiles::kStagingPrefix + std::to_string(getpid()) + "-" +
                                tag + ".part" + ext;
        // Mode 0666 so that the finished file gets the permissions the umask allows, like any
        // file the user creates.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            mStaging = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            ZELogError("StagedFile: cannot create a file beside %s: %s", destination.c_str(),
                       std::strerror(errno));
            return false;
        }
    }
    ZELogError("StagedFile: no free staging name beside %s", destination.c_str());
    return false;
}

bool StagedFile::commit() {
    if (mStaging.empty()) return false;
    if (!destinationReplaceable(mDestination)) {
        discard();
        return false;
    }
    if (std::rename(mStaging.c_str(), mDestination.c_str()) != 0) {
        ZELogError("StagedFile: cannot move the finished file to %s: %s", mDestination.c_str(),
                   std::strerror(errno));
        discard();
        return false;
    }
    mStaging.clear();
    return true;
}

bool StagedFile::isOwnStagingFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return LeftoverFiles::ownerProcess(name, LeftoverFiles::kStagingPrefix) == getpid();
}

void StagedFile::discard() {
    if (mStaging.empty()) return;
    ::unlink(mStaging.c_str());
    mStaging.clear();
}

}  // namespace Tolvane::Core
