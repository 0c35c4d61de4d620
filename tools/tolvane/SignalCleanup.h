// Removes a file that is being written when Ctrl-C, SIGTERM or SIGHUP ends the process, for
// commands that write without a wait loop to poll an InterruptGuard (pack, unpack). While at
// least one cleanup is alive, those signals whose handling is still the default remove every
// registered file and end the process with 128 + the signal (130, 143, 129), as an interrupted
// command does. A signal an InterruptGuard handles is left to it.
#pragma once

#include <string>

namespace TolvaneHost {

class SignalCleanup {
public:
    // Registers path (up to kMaxFiles at once, each shorter than kMaxPathLength; longer or
    // further ones are not registered and stay to the next run's leftover sweep).
    explicit SignalCleanup(const std::string& path);
    ~SignalCleanup();  // unregisters; the default handling returns with the last one
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

    static constexpr int kMaxFiles = 8;
    static constexpr int kMaxPathLength = 4096;

private:
    int mSlot = -1;
};

}  // namespace TolvaneHost
