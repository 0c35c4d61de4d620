// Finds and removes what a process that was killed left behind: its staging files beside the
// outputs it was writing (".tolvane-stage-<pid>-...") and its private temporary folder
// ("tolvane-tmp-<pid>-..." under the temporary folder's parent). An entry is removed only when its
// name has one of these forms, it belongs to this user, it has the expected type (a regular
// file, a folder; never a link), and no process with its process id runs any more. The current
// process's own entries and those of running processes are left alone.
#pragma once

#include <sys/types.h>

#include <string>

namespace Tolvane::Core {

class LeftoverFiles {
public:
    LeftoverFiles() = delete;

    // Name prefixes; the process id and a "-" follow each.
    static constexpr const char* kStagingPrefix = ".tolvane-stage-";
    static constexpr const char* kTemporaryFolderPrefix = "tolvane-tmp-";

    // Removes the staging files of gone processes in folder ("" or "." for the current one).
    // Returns how many were removed.
    static int removeStagingFiles(const std::string& folder);
    // Removes the temporary folders of gone processes, with their contents, in parent.
    static int removeTemporaryFolders(const std::string& parent);

    // The process id a name of the form prefix + digits + "-" + anything carries; 0 otherwise.
    static pid_t ownerProcess(const std::string& name, const std::string& prefix);
    // True when no process with this id runs (a process of another user counts as running).
    static bool processGone(pid_t process);
};

}  // namespace Tolvane::Core
