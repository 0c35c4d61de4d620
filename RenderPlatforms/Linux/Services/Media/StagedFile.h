// A file written under a private name beside its destination and moved into place only when
// it is complete, so a failed, cancelled or crashed write never leaves a partial file at the
// destination (and an older file there stays intact until the new one replaces it).
#pragma once

#include <string>

namespace Tolvane::Core {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();  // discards an uncommitted staging file
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates an empty staging file "<dir>/.tolvane-stage-<pid>-<random>.part<extension>" beside
    // destination (the extension kept when short). An existing destination that is not a regular
    // file is refused.
    // False, with a log line, when the destination names no file or its folder is not writable.
    bool begin(const std::string& destination);
    const std::string& stagingPath() const { return mStaging; }
    const std::string& destination() const { return mDestination; }

    // Renames the staging file onto the destination (atomically replacing a file there).
    bool commit();
    // Removes the staging file, if any.
    void discard();

    // True when path names a staging file of this process (".tolvane-stage-<own pid>-..."):
    // such a file is already private to its writer, which moves it into place itself, so a
    // writer handed one writes it in place instead of staging it again.
    static bool isOwnStagingFile(const std::string& path);

private:
    std::string mDestination;
    std::string mStaging;
};

}  // namespace Tolvane::Core
