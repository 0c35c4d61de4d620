// File-system queries and whole-file reading. Paths are byte strings with '/' as separator.
// Failures are reported by false or an empty string; nothing here writes a log line but the
// refusal of a file to be read (RegularFile).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Tolvane::Core {

// True when stat succeeds; the record is filled.
bool GetFileStat(const std::string& path, struct stat& info);

class FileManager {
public:
    static char getOsSeparator() { return '/'; }

    static bool exist(const std::string& path);
    static bool isFile(const std::string& path);
    static bool isDirectory(const std::string& path);

    // The last path component with trailing '/' removed: /a/b/clip.mov/ gives clip.mov, or clip
    // without the suffix. A path of at most one character gives the empty string, and so does a
    // name whose only '.' is its first character when the suffix is dropped.
    static std::string getFileName(const std::string& path, bool withSuffix);
    // The text after the last '.' anywhere in the path (a/b.tar.gz gives gz); the whole path
    // when it has no '.'.
    static std::string suffix(const std::string& path);
    // An existing directory gives itself with one trailing '/' removed (the root stays "/"); an
    // existing file gives the part before its last '/'; anything else the empty string.
    static std::string getDirectory(const std::string& path);

    // Reads a whole regular file into a new zero-filled buffer one byte longer than the file, so
    // the contents are NUL-terminated. The caller releases *buffer with free(). False (and the
    // outputs untouched) when the path is not an existing regular file, cannot be read or is
    // larger than a template file may be (WorkLimits::kMaxTemplateFileBytes, checked on the
    // opened file; tooLarge, when given, tells that refusal apart). Its callers read template
    // descriptions and text styles.
    static bool readFile(const std::string& path, unsigned char** buffer, size_t* size,
                         bool* tooLarge = nullptr);

    // Appends the full path (directory + '/' + name) of every entry of getDirectory(path) whose
    // name does not begin with '.', in the order the system returns them. With depth above 1 a
    // directory entry (judged without following symbolic links) is listed into right after it,
    // with depth - 1. False when the directory is missing or cannot be opened; after a
    // recursive listing, the result of the last one.
    static bool listDir(const std::string& path, int depth, std::vector<std::string>& out);
};

}  // namespace Tolvane::Core
