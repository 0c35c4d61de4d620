// Opening a library the application names by path at run time (the face-landmark and the
// segmentation libraries). Only an absolute path to a regular file is opened: dlopen opens
// whatever the path names, and a named pipe or a device there would keep it waiting forever.
// The file's type is checked as the template reader checks its files (RegularFile).
#pragma once

#include <string>

namespace Tolvane::Core {

class RuntimeLibrary {
public:
    RuntimeLibrary() = delete;

    // dlopen(path, RTLD_NOW | RTLD_LOCAL), or null with a log line naming `what` ("face-landmark
    // library"...) for a path that is not absolute, not a regular file, or does not load.
    static void* open(const std::string& path, const char* what);
};

}  // namespace Tolvane::Core
