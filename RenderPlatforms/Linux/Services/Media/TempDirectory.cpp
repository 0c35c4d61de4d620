#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "Render/Foundation/PrivateTempFile.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/LeftoverFiles.h"

namespace Tolvane::Core {

namespace {

bool usableParent(const char* dir) {
    struct stat st {};
    return dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(dir, W_OK | X_OK) == 0;
}

// Owns the folder and removes it at normal exit, but only in the process that made it: a forked
// child inherits the object and must leave its parent's folder alone.
struct PrivateFolder {
    std::string path;
    pid_t owner = 0;

    PrivateFolder() {
        const std::string parent = TempDirectory::parentPath();
        // Folders that killed processes of this user left here go first. The process id in the
        // name lets a later process recognise this folder the same way.
        LeftoverFiles::removeTemporaryFolders(parent);
        std::string pattern = parent + "/" + LeftoverFiles::kTemporaryFolderPrefix +
                              std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) {
            ZELogError("TempDirectory: cannot create a private folder under %s: %s", parent.c_str(),
                       std::strerror(errno));
            return;
        }
        path = buffer.data();
        owner = getpid();
    }

    ~PrivateFolder() {
        if (path.empty() || owner != getpid()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

PrivateFolder& folder() {
    static PrivateFolder instance;
    return instance;
}

// Engine floors below the platform make their scratch files through this folder.
struct PrivateTempFileRegistrar {
    PrivateTempFileRegistrar() { PrivateTempFile::Install(&TempDirectory::createUniqueFile); }
} gPrivateTempFileRegistrar;

bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

const std::string& TempDirectory::path() { return folder().path; }

std::string TempDirectory::parentPath() {
    const char* env = getenv("TMPDIR");
    std::string parent = usableParent(env) ? env : "/tmp";
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    return parent;
}

std::string TempDirectory::filePath(const std::string& name) {
    const std::string& dir = path();
    if (dir.empty()) return std::string();
    if (!plainFileName(name)) {
        ZELogError("TempDirectory: refused scratch name \"%s\"", name.c_str());
        return std::string();
    }
    return dir + "/" + name;
}

std::string TempDirectory::createUniqueFile(const std::string& prefix, const std::string& suffix) {
    const std::string& dir = path();
    if (dir.empty()) return std::string();
    const std::string name = prefix + "XXXXXX" + suffix;
    if (!plainFileName(name) || suffix.size() > 255) {
        ZELogError("TempDirectory: refused file name pattern \"%s\"", name.c_str());
        return std::string();
    }
    std::string full = dir + "/" + name;
    std::vector<char> buffer(full.begin(), full.end());
    buffer.push_back('\0');
    const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        ZELogError("TempDirectory: cannot create a file in %s: %s", dir.c_str(),
                   std::strerror(errno));
        return std::string();
    }
    ::close(fd);
    return buffer.data();
}

}  // namespace Tolvane::Core
