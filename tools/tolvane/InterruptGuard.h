// Turns Ctrl-C, SIGTERM and SIGHUP (or the listed signals) into a flag that a command's wait
// loop polls, so that the command can cancel its work, clean up and exit with exitCode()
// (128 + the signal: 130, 143, 129) instead of dying with a half-written output. The previous
// handlers come back when the guard goes.
//
// A cancel is answered between two steps of the work: after the frame being drawn, once a
// waiting thread is let go. A command whose threads may not get there in time (a frame that
// takes long to draw, a wait on work that never ends) gives its guard a forced end: when the
// guard is still in place kGraceSeconds after the first signal, the process removes its own
// staging files from the output's folder, writes the command's "interrupted" line to stderr and
// ends with exitCode() at once, without waiting for its threads.
//
// One guard at a time per process.
#pragma once

#include <signal.h>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TolvaneHost {

// Exit code of a run stopped by Ctrl-C (128 + SIGINT), as shells report it.
constexpr int kExitInterrupted = 130;

class InterruptGuard {
public:
    // Time a command has after the first signal to wind down by itself.
    static constexpr int kGraceSeconds = 2;

    explicit InterruptGuard(std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP});
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Arms the forced end: `line` is what the command writes when it ends on an interruption
    // ("tolvane render: interrupted; OUT.mp4 was not written"); the staging files this process
    // has in `stagingFolder` ("" for none) are removed, so that nothing half-written stays.
    void setForcedEnd(const std::string& line, const std::string& stagingFolder);

    // Puts the previous handlers back and disarms the forced end (the destructor does it
    // otherwise); later signals are handled as before the guard.
    void restore();

    // True once one of the signals arrived while a guard was alive.
    bool interrupted() const;
    // The exit code for the interruption: 128 + the first signal that arrived while a guard was
    // alive, kExitInterrupted when none did.
    int exitCode() const;

    // The folder of an output path, for setForcedEnd ("." for a bare name).
    static std::string folderOf(const std::string& path);

private:
    struct Previous {
        int signal;
        struct sigaction action;
    };
    // The forced end's thread: waits for a signal, then for the grace time, unless disarmed.
    // It allocates nothing until it ends the process: it runs beside commands that may have
    // used up the memory they may map.
    void watch();

    std::vector<Previous> mPrevious;
    std::thread mWatcher;
    std::mutex mWatchMutex;
    std::condition_variable mWatchChanged;
    bool mDisarmed = false;
    // What the forced end says and where it removes staging files; set before its thread starts.
    std::string mForcedLine;
    std::string mStagingFolder;
};

}  // namespace TolvaneHost
