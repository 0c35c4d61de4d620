// How many more threads this process may start now, found by starting them. Several limits bound
// it and not all can be read from inside the process: RLIMIT_NPROC (`ulimit -u`) counts every
// task of the user's real uid, in other containers and process namespaces too, and does not
// apply to root or to a process with CAP_SYS_RESOURCE or CAP_SYS_ADMIN; a container's pids
// cgroup counts its tasks whoever runs them; the system has a limit of its own. Starting threads
// meets them all, so the room is measured that way: threads with small stacks that wait until
// every one has started, and then end (ThreadReserve). The measure takes no more tasks than it is
// asked for, and gives them back before it returns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tolvane::Core {

class ThreadRoom {
public:
    ThreadRoom() = delete;

    // Most threads measure() starts at once: more than the GL driver's threads at their most
    // with the ones kept beside them (RasterizerThreadFit) ask for.
    static constexpr int kMaxMeasured = 80;
    // Stack of each measuring thread: small, so that the address space limits it no sooner
    // than the tasks do.
    static constexpr size_t kStackBytes = 64 * 1024;

    // The threads this process may start now, up to `most` (at most kMaxMeasured): as many are
    // started and ended again before this returns, and no longer count then. Another thread of
    // the process that starts one meanwhile may be refused.
    static int measure(int most);
    // The user's limit of tasks (RLIMIT_NPROC, as `ulimit -u` shows it); -1 when not limited.
    static int64_t userLimit();
};

}  // namespace Tolvane::Core
