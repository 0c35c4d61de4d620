#include "Render/Foundation/Packs/PackFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core::PackFileIO {

File openForReading(const std::string& path, uint64_t& length) {
    length = 0;
    // Opened without blocking, so a named pipe (or a device) in place of the file cannot hang
    // the open, and checked to be a regular file before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ZELogWarn("Not a regular file: %s", path.c_str());
        ::close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    File file(fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    length = static_cast<uint64_t>(info.st_size);
    return file;
}

File openPack(const std::string& path, uint64_t& length) {
    File file = openForReading(path, length);
    if (!file) ZELogWarn("Pack file cannot be opened: %s", path.c_str());
    return file;
}

bool readExact(FILE* file, void* into, size_t length) {
    return length == 0 || std::fread(into, 1, length, file) == length;
}

bool readWhole(const std::string& path, std::string& data) {
    data.clear();
    uint64_t length = 0;
    File file = openForReading(path, length);
    if (!file || length > std::numeric_limits<size_t>::max() / 2) return false;
    data.resize(static_cast<size_t>(length));
    if (!readExact(file.get(), data.data(), data.size())) {
        data.clear();
        return false;
    }
    return true;
}

bool writeWhole(const std::string& path, const Piece* pieces, size_t count) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = true;
    for (size_t i = 0; ok && i < count; ++i) {
        ok = pieces[i].length == 0 ||
             std::fwrite(pieces[i].data, 1, pieces[i].length, file) == pieces[i].length;
    }
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace Tolvane::Core::PackFileIO
