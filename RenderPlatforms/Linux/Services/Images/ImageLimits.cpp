/*
 * Loads image files into memory under fixed caps and judges picture sizes before a reader
 * allocates for them. Both file functions open through a small owner class that closes the
 * descriptor on every return, and fetch bytes with one loop that copes with short reads. When a
 * whole file is read, its size is taken from the open descriptor and compared with the cap before
 * the vector grows, so that order has to stay.
 */
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

class FileDescriptor {
public:
    // Opened without blocking and kept only when it is a regular file, so a named pipe or a
    // device in place of an image cannot hang the read.
    explicit FileDescriptor(const std::string& path)
        : mFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat status {};
        if (mFd >= 0 && (::fstat(mFd, &status) != 0 || !S_ISREG(status.st_mode))) {
            ZELogWarn("Not a regular file: %s", path.c_str());
            ::close(mFd);
            mFd = -1;
        }
    }
    ~FileDescriptor() {
        if (mFd >= 0) ::close(mFd);
    }
    // A copy would close the same descriptor number twice, and by then the number may belong to a
    // file another thread has opened.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

// Reads until `length` bytes arrived or the file ended; the count read, -1 on an error.
ssize_t readFully(int fd, uint8_t* into, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t got = ::read(fd, into + done, length - done);
        // A signal that interrupts the read before a byte arrives is no failure, so the same range
        // is asked for again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

bool ImageSizeAllowed(int64_t width, int64_t height, const char* format) {
    // The sides are tested before the product is formed. Both then fit in an int, so width *
    // height stays below 2^62 and cannot overflow int64_t, whatever a header claims.
    if (width >= 1 && height >= 1 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
        width * height <= kMaxImagePixels) {
        return true;
    }
    ZELogWarn("%s image of %lld x %lld pixels refused (at most %d per side and %lld in all)",
              format, static_cast<long long>(width), static_cast<long long>(height),
              kMaxImageDimension, static_cast<long long>(kMaxImagePixels));
    return false;
}

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& data) {
    data.clear();
    FileDescriptor file(path);
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        ZELogWarn("image file '%s' cannot be opened", path.c_str());
        return false;
    }
    // The cap is inclusive: a file of exactly 268435456 bytes is still read.
    if (static_cast<uint64_t>(info.st_size) > kMaxImageFileBytes) {
        ZELogWarn("image file '%s' is larger than %llu bytes", path.c_str(),
                  static_cast<unsigned long long>(kMaxImageFileBytes));
        return false;
    }
    data.resize(static_cast<size_t>(info.st_size));
    ssize_t got = readFully(file.get(), data.data(), data.size());
    if (got < 0) {
        ZELogWarn("image file '%s' cannot be read: %s", path.c_str(), std::strerror(errno));
        data.clear();
        return false;
    }
    data.resize(static_cast<size_t>(got));  // the file may have shrunk since fstat
    return true;
}

size_t ReadImageFileHead(const std::string& path, uint8_t* into, size_t capacity) {
    FileDescriptor file(path);
    if (file.get() < 0) return 0;
    ssize_t got = readFully(file.get(), into, capacity);
    // An error gives 0, just as an empty file does, though bytes read before the error may already
    // be in the buffer.
    return got < 0 ? 0 : static_cast<size_t>(got);
}

}  // namespace Tolvane::Core
