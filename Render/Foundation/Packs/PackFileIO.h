// Whole-file reading and writing for the pack codec, on the C standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace Tolvane::Core::PackFileIO {

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileClose>;

// Opens a regular file for reading and reports its length; null when the path cannot be opened,
// is not a regular file (a folder opens on Linux but cannot be read) or is longer than maxBytes
// (checked on the opened file; tooLarge, when given, tells that refusal apart).
File openForReading(const std::string& path, uint64_t& length,
                    uint64_t maxBytes = std::numeric_limits<uint64_t>::max(),
                    bool* tooLarge = nullptr);
// openForReading for the pack readers, within the bound of a template file
// (WorkLimits::kMaxTemplateFileBytes): also logs a warning naming a pack that cannot be opened.
File openPack(const std::string& path, uint64_t& length, bool* tooLarge = nullptr);

// Reads exactly `length` bytes; false on a short read.
bool readExact(FILE* file, void* into, size_t length);

// Reads a whole regular file of at most WorkLimits::kMaxTemplateFileBytes into `data` (emptied
// first); tooLarge, when given, tells a refusal for the size apart.
bool readWhole(const std::string& path, std::string& data, bool* tooLarge = nullptr);

// Creates or replaces `path` with the given pieces written one after the other. A file that
// could not be written completely is removed again, so no truncated output is left behind. False,
// with nothing written, when the pieces hold more than WorkLimits::kMaxTemplateFileBytes: what is
// written (a pack, or the file a pack held) is read back as a template file.
struct Piece {
    const void* data;
    size_t length;
};
bool writeWhole(const std::string& path, const Piece* pieces, size_t count);

}  // namespace Tolvane::Core::PackFileIO
