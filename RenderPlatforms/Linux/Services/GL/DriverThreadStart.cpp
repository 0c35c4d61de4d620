/*
 * Compares two snapshots of the ids in /proc/self/task, one stored by noteBefore and one read
 * afresh by startedSince, and words any shortfall in problemFor. noteBefore must run before the
 * driver starts threads, or they are not counted as new.
 */
#include "RenderPlatforms/Linux/Services/GL/DriverThreadStart.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>

namespace Tolvane::Core {

std::vector<pid_t> DriverThreadStart::tasks() {
    std::vector<pid_t> ids;
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr) return ids;
    while (const struct dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // "." and ".." drop out here: strtol consumes nothing and leaves end at the name's start.
        if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
    }
    closedir(folder);
    // readdir promises no order, and the binary_search in startedSince needs ascending ids.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DriverThreadStart::noteBefore() { mBefore = tasks(); }

int DriverThreadStart::startedSince() const {
    // A process has at least the thread that asks.
    const std::vector<pid_t> now = tasks();
    if (mBefore.empty() || now.empty()) return -1;
    int started = 0;
    for (pid_t id : now) {
        // Ended threads are not subtracted: {10, 11} before and {10, 12, 13} now gives 2.
        if (!std::binary_search(mBefore.begin(), mBefore.end(), id)) ++started;
    }
    return started;
}

std::string DriverThreadStart::problemFor(int threads, int started, int64_t userLimit) {
    if (started >= threads) return std::string();
    std::string problem =
        "the GL driver (llvmpipe) started " + std::to_string(std::max(0, started)) + " of its " +
        std::to_string(threads) + " rasterizer thread" + (threads == 1 ? "" : "s") +
        " and cannot draw without the others: the system refused this process "
        "more threads";
    if (userLimit >= 0) {
        problem += " (ulimit -u " + std::to_string(userLimit) +
                   ", which counts every process of its user)";
    }
    return problem;
}

}  // namespace Tolvane::Core
