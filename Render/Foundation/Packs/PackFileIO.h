// Whole-file reading and writing for the pack codec, on the C standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Tolvane::Core::PackFileIO {

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileClose>;

// Opens a regular file for reading and reports its length; null when the path cannot be opened
// or is not a regular file (a folder opens on Linux but cannot be read).
File openForReading(const std::string& path, uint64_t& length);
// openForReading for the pack readers: also logs a warning naming a pack that cannot be opened.
File openPack(const std::string& path, uint64_t& length);

// Reads exactly `length` bytes; false on a short read.
bool readExact(FILE* file, void* into, size_t length);

// Reads a whole regular file into `data` (emptied first).
bool readWhole(const std::string& path, std::string& data);

// Creates or replaces `path` with the given pieces written one after the other. A file that
// could not be written completely is removed again, so no truncated output is left behind.
struct Piece {
    const void* data;
    size_t length;
};
bool writeWhole(const std::string& path, const Piece* pieces, size_t count);

}  // namespace Tolvane::Core::PackFileIO
