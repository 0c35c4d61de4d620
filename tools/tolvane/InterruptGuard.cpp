#include "InterruptGuard.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>

namespace TolvaneHost {

namespace {

// Staging files, of the engine's writers and of StagedOutput alike, are named this prefix, the
// writing process's id and "-".
constexpr char kStagingPrefix[] = ".tolvane-stage-";
// How often the forced end's thread looks for a signal.
constexpr std::chrono::milliseconds kWatchSlice{50};

// Lock-free atomics: written by the handler, read by the command and the forced end's thread.
std::atomic<int> gInterrupted{0};
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

void onInterrupt(int signal) {
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    gInterrupted = 1;
}

void removeOwnStagingFiles(const std::string& folder) {
    if (folder.empty()) return;
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), &closedir);
    if (!entries) return;
    const std::string own = kStagingPrefix + std::to_string(getpid()) + "-";
    while (const dirent* entry = readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name.compare(0, own.size(), own) == 0) unlink((folder + "/" + name).c_str());
    }
}

}  // namespace

InterruptGuard::InterruptGuard(std::initializer_list<int> signals) {
    gInterrupted = 0;
    gSignal = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : signals) {
        Previous previous{signal, {}};
        sigaction(signal, &action, &previous.action);
        mPrevious.push_back(previous);
    }
}

InterruptGuard::~InterruptGuard() { restore(); }

void InterruptGuard::setForcedEnd(const std::string& line, const std::string& stagingFolder) {
    if (mWatcher.joinable() || mPrevious.empty()) return;
    try {
        mForcedLine = line + "\n";
        mStagingFolder = stagingFolder;
        mWatcher = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        // No thread to spare: the command still ends once its own threads let it.
    } catch (const std::bad_alloc&) {
        // No memory to spare for it either.
    }
}

void InterruptGuard::watch() {
    {
        std::unique_lock<std::mutex> lock(mWatchMutex);
        const auto disarmed = [this] { return mDisarmed; };
        while (gInterrupted == 0) {
            if (mWatchChanged.wait_for(lock, kWatchSlice, disarmed)) return;
        }
        if (mWatchChanged.wait_for(lock, std::chrono::seconds(kGraceSeconds), disarmed)) return;
    }
    // The command's threads keep it: what it was writing goes, and so does the process.
    try {
        removeOwnStagingFiles(mStagingFolder);
    } catch (const std::bad_alloc&) {
        // Names that cannot be made are left; the line is still said and the process ends.
    }
    const ssize_t ignored = ::write(STDERR_FILENO, mForcedLine.data(), mForcedLine.size());
    (void)ignored;
    ::_exit(exitCode());
}

void InterruptGuard::restore() {
    for (const Previous& previous : mPrevious)
        sigaction(previous.signal, &previous.action, nullptr);
    mPrevious.clear();
    if (mWatcher.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mWatchMutex);
            mDisarmed = true;
        }
        mWatchChanged.notify_all();
        mWatcher.join();
    }
}

bool InterruptGuard::interrupted() const { return gInterrupted != 0; }

int InterruptGuard::exitCode() const { return gSignal != 0 ? 128 + gSignal : kExitInterrupted; }

std::string InterruptGuard::folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace TolvaneHost
