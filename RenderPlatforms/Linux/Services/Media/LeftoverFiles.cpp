/*
 * Both public removers run the same directory scan, sweep, and differ only in the name prefix, the
 * file type they accept and how they delete an entry. For each entry the scan parses a process id
 * out of the name, checks owner and type, then asks the kernel whether that process still exists,
 * and only then deletes. An entry that fails a check is skipped without a message, and nothing is
 * kept between calls.
 */
#include "RenderPlatforms/Linux/Services/Media/LeftoverFiles.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Process ids fit in 22 bits on Linux; longer digit runs are not ours.
constexpr size_t kMaxPidDigits = 10;

// Calls remove(path) for each entry of folder named prefix + pid + "-..." whose type passes
// wanted(mode), which this user owns and whose process is gone.
template <typename Wanted, typename Remove>
int sweep(const std::string& folder, const std::string& prefix, Wanted wanted, Remove remove) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), &::closedir);
    if (!handle) return 0;
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    int removed = 0;
    while (const struct dirent* entry = ::readdir(handle.get())) {
        const std::string name = entry->d_name;
        const pid_t owner = LeftoverFiles::ownerProcess(name, prefix);
        // ownerProcess answers 0 for names of another form, which also drops "." and "..".
        if (owner <= 0 || owner == self) continue;
        const std::string path = dir + "/" + name;
        struct stat status {};
        // lstat describes a link itself, not its target, so a link fails both type tests.
        if (::lstat(path.c_str(), &status) != 0 || status.st_uid != user ||
            !wanted(status.st_mode) || !LeftoverFiles::processGone(owner))
            continue;
        if (remove(path)) {
            ++removed;
            ZELogInfo("Removed %s, left by process %d which no longer runs", path.c_str(),
                      static_cast<int>(owner));
        }
    }
    return removed;
}

}  // namespace

pid_t LeftoverFiles::ownerProcess(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    size_t at = prefix.size();
    long long value = 0;
    size_t digits = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && digits < kMaxPidDigits) {
        value = value * 10 + (name[at] - '0');
        ++at;
        ++digits;
    }
    // Ten digits can exceed INT32_MAX (9999999999), hence the range test on a long long; an
    // eleventh digit stays at name[at] and fails the '-' test. ".tolvane-stage-4711-a" gives 4711,
    // ".tolvane-stage-4711" gives 0.
    if (digits == 0 || at >= name.size() || name[at] != '-' || value <= 0 ||
        value > static_cast<long long>(INT32_MAX))
        return 0;
    return static_cast<pid_t>(value);
}

bool LeftoverFiles::processGone(pid_t process) {
    if (process <= 0) return false;
    // Signal 0 only tests for existence. EPERM would mean the process exists under another user,
    // so only ESRCH counts as gone.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

int LeftoverFiles::removeStagingFiles(const std::string& folder) {
    return sweep(
        folder, kStagingPrefix, [](mode_t mode) { return S_ISREG(mode); },
        [](const std::string& path) { return ::unlink(path.c_str()) == 0; });
}

int LeftoverFiles::removeTemporaryFolders(const std::string& parent) {
    return sweep(
        parent, kTemporaryFolderPrefix, [](mode_t mode) { return S_ISDIR(mode); },
        [](const std::string& path) {
            // With the error code overload a failed delete is returned instead of thrown, so the
            // sweep goes on to the next entry.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
            return !ec;
        });
}

}  // namespace Tolvane::Core
