// The process's private folder for temporary files, used wherever the engine needs a scratch
// file. It is made once per process with mkdtemp (mode 0700) under $TMPDIR, or /tmp when that is
// unset or unusable, so fixed scratch names such as "temp_video.mp4" never collide with another
// process or user and never lie directly in the shared /tmp. The folder and everything in it are
// removed when the process that made it exits normally; its name carries the process id
// ("tolvane-tmp-<pid>-XXXXXX"), so that the folder of a process that was killed is recognised and
// removed by the next process that makes its own (see LeftoverFiles).
#pragma once

#include <string>

namespace Tolvane::Core {

class TempDirectory {
public:
    // The folder's path, made on first use; empty (with a log line) when it cannot be made.
    static const std::string& path();
    // The folder the private folders are made in: $TMPDIR when usable, else /tmp.
    static std::string parentPath();
    // The path of a fixed scratch name inside the folder. Empty when the folder is unusable or
    // the name is not a plain file name (empty, ".", "..", or holding '/' or NUL).
    static std::string filePath(const std::string& name);
    // Creates an empty file with a name no other call returns, prefix + random part + suffix,
    // inside the folder, and returns its path; empty on failure.
    static std::string createUniqueFile(const std::string& prefix, const std::string& suffix);
};

}  // namespace Tolvane::Core
