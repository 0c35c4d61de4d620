/*
 * Opens files for reading and hands one back only once the opened object has proved to be a
 * regular file. Both the stream form and the size-bounded form go through openForReading, so they
 * share its path check, type check and log lines. On success the caller owns the descriptor or
 * stream; a failure after the open closes the descriptor first.
 */
#include "Render/Common/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

int RegularFile::openForReading(const std::string& path, const char* what) {
    // c_str() ends at an embedded NUL, so such a path would open a shorter name than the one
    // given.
    if (path.empty() || path.find('\0') != std::string::npos) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            ZELogWarn("Cannot open %s %s: %s", what, path.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ZELogWarn("Refused %s %s: not a regular file", what, path.c_str());
        ::close(fd);
        return -1;
    }
    // Reads of a regular file block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* RegularFile::openStream(const std::string& path, const char* what) {
    const int fd = openForReading(path, what);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "rb");
    // fdopen takes the descriptor over only when it succeeds; from then on fclose closes it.
    if (stream == nullptr) ::close(fd);
    return stream;
}

RegularFile::Opened RegularFile::openWithin(const std::string& path, const char* what,
                                            uint64_t maxBytes) {
    Opened opened;
    const int fd = openForReading(path, what);
    if (fd < 0) return opened;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return opened;
    }
    opened.size = static_cast<uint64_t>(status.st_size);
    // A file of exactly maxBytes passes. A refused one keeps its size in the result while fd stays
    // -1.
    if (opened.size > maxBytes) {
        ZELogWarn("Refused %s %s: %llu bytes, more than %llu", what, path.c_str(),
                  static_cast<unsigned long long>(opened.size),
                  static_cast<unsigned long long>(maxBytes));
        opened.tooLarge = true;
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

}  // namespace Tolvane::Core
