/*
 * Keeps a fixed table of paths that a signal handler unlinks before it ends the process.
 * Constructors fill a slot and destructors free it, both with the handled signals blocked, so the
 * handler never meets a half-changed table. gAlive counts the filled slots: the first installs the
 * handler, the last removes it.
 */
#include "SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace TolvaneHost {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Read by the handler; written only with the signals blocked.
char gPaths[SignalCleanup::kMaxFiles][SignalCleanup::kMaxPathLength];
volatile sig_atomic_t gUsed[SignalCleanup::kMaxFiles];
int gAlive = 0;
bool gInstalled[kSignalCount];

// Restricted to async-signal-safe calls: unlink, write and _exit, which skips exit handlers and
// static destructors.
void onSignal(int signal) {
    for (int i = 0; i < SignalCleanup::kMaxFiles; ++i) {
        if (gUsed[i]) ::unlink(gPaths[i]);
    }
    static const char message[] = "tolvane: interrupted; the output was not written\n";
    const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    ::_exit(128 + signal);
}

// Blocks the handled signals for the life of the object.
class BlockedSignals {
public:
    BlockedSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kSignals) sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &mPrevious);
    }
    // Restores the saved mask instead of unblocking, so signals the caller had blocked stay
    // blocked.
    ~BlockedSignals() { sigprocmask(SIG_SETMASK, &mPrevious, nullptr); }

private:
    sigset_t mPrevious;
};

void install() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        gInstalled[i] = false;
        // An ignored signal, such as SIGHUP under nohup, is left ignored too.
        if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        gInstalled[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void uninstall() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        // Resets only what install() took over.
        if (gInstalled[i]) sigaction(kSignals[i], &action, nullptr);
        gInstalled[i] = false;
    }
}

}  // namespace

SignalCleanup::SignalCleanup(const std::string& path) {
    // The terminating null needs a byte, so 4095 characters is the longest path taken. mSlot stays
    // -1 for a refused one, and the destructor then does nothing.
    if (path.empty() || path.size() >= size_t(kMaxPathLength)) return;
    BlockedSignals blocked;
    for (int i = 0; i < kMaxFiles; ++i) {
        if (gUsed[i]) continue;
        std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
        gUsed[i] = 1;
        mSlot = i;
        break;
    }
    if (mSlot >= 0 && gAlive++ == 0) install();
}

SignalCleanup::~SignalCleanup() {
    if (mSlot < 0) return;
    BlockedSignals blocked;
    gUsed[mSlot] = 0;
    if (--gAlive == 0) uninstall();
}

}  // namespace TolvaneHost
