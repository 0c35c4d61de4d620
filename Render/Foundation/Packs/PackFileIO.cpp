#include "Render/Foundation/Packs/PackFileIO.h"

#include <unistd.h>

#include <cstdio>
#include <limits>

#include "Render/Common/RegularFile.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core::PackFileIO {

File openForReading(const std::string& path, uint64_t& length, uint64_t maxBytes, bool* tooLarge) {
    length = 0;
    // Opened without blocking, so a named pipe (or a device) in place of the file cannot hang
    // the open, and checked to be a regular file of a bounded size before a byte is read.
    const RegularFile::Opened opened = RegularFile::openWithin(path, "file", maxBytes);
    if (tooLarge != nullptr) *tooLarge = opened.tooLarge;
    if (opened.fd < 0) return nullptr;
    File file(fdopen(opened.fd, "rb"));
    if (!file) {
        ::close(opened.fd);
        return nullptr;
    }
    length = opened.size;
    return file;
}

File openPack(const std::string& path, uint64_t& length, bool* tooLarge) {
    File file = openForReading(path, length, WorkLimits::kMaxTemplateFileBytes, tooLarge);
    if (!file) ZELogWarn("Pack file cannot be opened: %s", path.c_str());
    return file;
}

bool readExact(FILE* file, void* into, size_t length) {
    return length == 0 || std::fread(into, 1, length, file) == length;
}

bool readWhole(const std::string& path, std::string& data, bool* tooLarge) {
    data.clear();
    uint64_t length = 0;
    File file = openForReading(path, length, WorkLimits::kMaxTemplateFileBytes, tooLarge);
    if (!file || length > std::numeric_limits<size_t>::max() / 2) return false;
    data.resize(static_cast<size_t>(length));
    if (!readExact(file.get(), data.data(), data.size())) {
        data.clear();
        return false;
    }
    return true;
}

bool writeWhole(const std::string& path, const Piece* pieces, size_t count) {
    // What is written here is read back as a template file: a pack past the bound could not be.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) total += pieces[i].length;
    if (total > static_cast<uint64_t>(WorkLimits::kMaxTemplateFileBytes)) {
        ZELogWarn("Not written: %s would hold %llu bytes, more than a template file may",
                  path.c_str(), static_cast<unsigned long long>(total));
        return false;
    }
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
