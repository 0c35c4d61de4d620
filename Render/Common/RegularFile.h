// Opening a file that must be a regular file. The open never blocks: a named pipe or a device
// in place of the file would otherwise make open() or the first read wait forever. The type is
// checked on the opened descriptor, so the file cannot be swapped between check and read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Tolvane::Core {

class RegularFile {
public:
    RegularFile() = delete;

    // A read-only, blocking, close-on-exec descriptor of the regular file at path (links
    // followed), or -1 when it is missing, unreadable or of another type (with a log line unless it
    // is missing).
    // `what` names the file in the log line ("GIF", "audio"...).
    static int openForReading(const std::string& path, const char* what = "file");

    // As openForReading, as a stdio stream; null on failure.
    static FILE* openStream(const std::string& path, const char* what = "file");

    // What openWithin found.
    struct Opened {
        int fd = -1;            // as openForReading gives it; -1 on failure
        uint64_t size = 0;      // the size of the opened file
        bool tooLarge = false;  // refused for its size
    };
    // As openForReading, and refuses (with a log line) a file of more than maxBytes bytes. The
    // size is read from the opened descriptor before a byte is read, so a file swapped in after
    // a check by name cannot slip past.
    static Opened openWithin(const std::string& path, const char* what, uint64_t maxBytes);
};

}  // namespace Tolvane::Core
