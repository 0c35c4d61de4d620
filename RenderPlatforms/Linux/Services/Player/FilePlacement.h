// Moves a finished file from the private temporary folder to where the caller wants it: renamed
// when both lie on one file system, else copied beside the destination under a private name and
// renamed into place, so the destination only ever holds a complete file.
#pragma once

#include <string>

namespace Tolvane::Core {

class FilePlacement {
public:
    // True when `to` holds the file and `from` is gone; false, with a log line, when nothing
    // changed at `to` (an older file there stays).
    static bool move(const std::string& from, const std::string& to);
};

}  // namespace Tolvane::Core
