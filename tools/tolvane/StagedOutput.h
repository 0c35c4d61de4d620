// An output file that appears only when it is complete: data go to a temporary file next to
// the destination, which is renamed into place on commit and removed otherwise (also when
// Ctrl-C, SIGTERM or SIGHUP ends the process meanwhile). Staging files that killed processes
// left in the destination's folder are removed when a new one is made there. A destination that
// is one of the command's inputs is refused before anything is made.
#pragma once

#include <memory>
#include <string>

#include "CommandInputs.h"
#include "SignalCleanup.h"

namespace TolvaneHost {

class StagedOutput {
public:
    explicit StagedOutput(std::string destination);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Creates the temporary file; false (with `error` set) when the destination is one of
    // inputs (CommandInputs::refusal) or not a regular file, or the folder is not writable.
    bool open(const CommandInputs& inputs, std::string& error);
    // The temporary file to write to.
    const std::string& path() const { return mTemporary; }
    // Moves the temporary file onto the destination.
    bool commit(std::string& error);

private:
    std::string mDestination;
    std::string mTemporary;
    bool mCommitted = false;
    std::unique_ptr<SignalCleanup> mCleanup;
};

}  // namespace TolvaneHost
