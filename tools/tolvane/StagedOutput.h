// An output file that appears only when it is complete: data go to a temporary file next to
// the destination, which is renamed into place on commit and removed otherwise.
#pragma once

#include <string>

namespace TolvaneHost {

class StagedOutput {
public:
    explicit StagedOutput(std::string destination);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Creates the temporary file; false (with `error` set) when the folder is not writable.
    bool open(std::string& error);
    // The temporary file to write to.
    const std::string& path() const { return mTemporary; }
    // Moves the temporary file onto the destination.
    bool commit(std::string& error);

private:
    std::string mDestination;
    std::string mTemporary;
    bool mCommitted = false;
};

}  // namespace TolvaneHost
