/*
 * Answers questions about paths, reads whole files and lists directories over the POSIX calls.
 * Existence and kind go through GetFileStat, which follows symbolic links; getFileName and suffix
 * work on the text alone and do not touch the disk. listDir resolves its path with getDirectory,
 * then calls itself for subdirectories.
 */
#include "Render/Foundation/FileManager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Render/Common/RegularFile.h"
#include "Render/Common/WorkLimits.h"

namespace Tolvane::Core {

bool GetFileStat(const std::string& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0;
}

// A symbolic link whose target is gone counts as not existing, since stat looks at the target.
bool FileManager::exist(const std::string& path) {
    struct stat info;
    return GetFileStat(path, info);
}

bool FileManager::isFile(const std::string& path) {
    struct stat info;
    return GetFileStat(path, info) && S_ISREG(info.st_mode);
}

bool FileManager::isDirectory(const std::string& path) {
    struct stat info;
    return GetFileStat(path, info) && S_ISDIR(info.st_mode);
}

std::string FileManager::getFileName(const std::string& path, bool withSuffix) {
    if (path.size() <= 1) return std::string();
    size_t end = path.find_last_not_of('/');
    // A path of slashes alone, such as ///, has no last component and ends here.
    if (end == std::string::npos) return std::string();
    std::string trimmed = path.substr(0, end + 1);
    size_t slash = trimmed.rfind('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (!withSuffix) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
    }
    return name;
}

std::string FileManager::suffix(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string FileManager::getDirectory(const std::string& path) {
    struct stat info;
    if (!GetFileStat(path, info)) return std::string();
    if (S_ISDIR(info.st_mode)) {
        if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
        return path;
    }
    if (S_ISREG(info.st_mode)) {
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(0, slash);
    }
    return std::string();
}

bool FileManager::readFile(const std::string& path, unsigned char** buffer, size_t* size,
                           bool* tooLarge) {
    // Cleared before the argument check, so the flag is defined on every return.
    if (tooLarge) *tooLarge = false;
    if (!buffer || !size) return false;
    // Checked on the opened file, so a named pipe put in its place cannot block the read and a
    // file swapped in after a check by name cannot be larger.
    const RegularFile::Opened opened =
        RegularFile::openWithin(path, "file", WorkLimits::kMaxTemplateFileBytes);
    if (tooLarge) *tooLarge = opened.tooLarge;
    if (opened.fd < 0) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(opened.fd, "rb"), &std::fclose);
    // fdopen takes the descriptor over only when it succeeds; from then on fclose closes it, but
    // after a failure it is still ours to close.
    if (!file) {
        ::close(opened.fd);
        return false;
    }
    const size_t length = static_cast<size_t>(opened.size);
    // The extra byte keeps the text terminated and makes an empty file a one-byte allocation, so
    // null here means failure alone.
    auto* data = static_cast<unsigned char*>(std::calloc(length + 1, 1));
    if (!data) return false;
    *size = std::fread(data, 1, length, file.get());
    *buffer = data;
    return true;
}

bool FileManager::listDir(const std::string& path, int depth, std::vector<std::string>& out) {
    // Given a regular file such as /a/b.txt, the listing is of /a.
    const std::string dir = getDirectory(path);
    if (dir.empty()) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), &::closedir);
    if (!handle) return false;
    const std::string prefix = dir == "/" ? dir : dir + '/';
    bool result = true;
    while (struct dirent* entry = ::readdir(handle.get())) {
        // This also drops . and .., without which the recursion would enter the same directory
        // again.
        if (entry->d_name[0] == '.') continue;
        std::string full = prefix + entry->d_name;
        out.push_back(full);
        struct stat info;
        // lstat reports a link as a link, so one that points back to a parent directory is listed
        // but not entered.
        if (depth > 1 && ::lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            result = listDir(full, depth - 1, out);
        }
    }
    return result;
}

}  // namespace Tolvane::Core
