// Turns Ctrl-C, SIGTERM and SIGHUP (or the listed signals) into a flag that a command's wait
// loop polls, so that the command can cancel its work, clean up and exit with exitCode()
// (128 + the signal: 130, 143, 129) instead of dying with a half-written output. The previous
// handlers come back when the guard goes.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <vector>

namespace TolvaneHost {

// Exit code of a run stopped by Ctrl-C (128 + SIGINT), as shells report it.
constexpr int kExitInterrupted = 130;

class InterruptGuard {
public:
    explicit InterruptGuard(std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP});
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Puts the previous handlers back (the destructor does it otherwise); later signals are
    // handled as before the guard.
    void restore();

    // True once one of the signals arrived while a guard was alive.
    bool interrupted() const;
    // The exit code for the interruption: 128 + the first signal that arrived while a guard was
    // alive, kExitInterrupted when none did.
    int exitCode() const;

private:
    struct Previous {
        int signal;
        struct sigaction action;
    };
    std::vector<Previous> mPrevious;
};

}  // namespace TolvaneHost
