/*
 * Measures how much address space the process may map and has mapped, and works out how many
 * rasterizer threads the GL driver can start with. needMiB adds a share per thread to the fixed
 * shares; threadsThatFit solves that sum for the thread count, and problemFor checks a given count
 * against it and words the refusal. No state is kept here, so a caller that measures often holds
 * the descriptor from openUsage and passes it to usedMiB.
 */
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Tolvane::Core {

namespace {

constexpr int64_t kMiB = 1024 * 1024;

static_assert(DriverAddressSpace::kThreadHeapMiB ==
                  DriverAddressSpace::kThreadArenasMiB + DriverAddressSpace::kDefaultStackMiB,
              "a thread's share beside its stack is its twin's default stack and the arenas");

// MiB of address space the process maps now, read from /proc/self/statm open as `file` (its first
// field, in pages); 0 when it cannot be read. Read into a buffer on the stack: it is asked when the
// address space has run short, where the heap may have no room for a stream's buffer.
int64_t mappedMiBFrom(int file) {
    char text[64];
    // Reading at offset 0 leaves the file position alone, so one open descriptor serves repeated
    // measures.
    const ssize_t length = pread(file, text, sizeof text - 1, 0);
    if (length <= 0) return 0;
    int64_t pages = 0;
    ssize_t i = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9' && pages < (int64_t(1) << 50); ++i) {
        pages = pages * 10 + (text[i] - '0');
    }
    if (i == 0) return 0;
    // Multiplied before dividing, so that pages smaller than a MiB are not lost: 115200 pages of
    // 4096 bytes are 450 MiB.
    return pages * static_cast<int64_t>(sysconf(_SC_PAGESIZE)) / kMiB;
}

int64_t mappedMiB() {
    const int file = DriverAddressSpace::openUsage();
    if (file < 0) return 0;
    const int64_t mapped = mappedMiBFrom(file);
    close(file);
    return mapped;
}

}  // namespace

int DriverAddressSpace::processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the processors this process may run on; the online count, at
    // least 1, stands in when the mask cannot be read.
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int DriverAddressSpace::rasterizerThreads() {
    const int count = processors();
    long threads = count > 1 ? count : 0;
    if (const char* given = std::getenv("LP_NUM_THREADS")) {
        // Read as the driver reads it: a whole number (a negative one wraps to a huge count);
        // anything else keeps the default.
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old error would make a valid
        // value look unreadable.
        errno = 0;
        const long value = std::strtol(given, &end, 0);
        if (end != given && errno == 0) {
            threads = value < 0 ? kMaxThreads : value;
        }
    }
    // Clamped while still a long, so a huge value cannot wrap when narrowed to int.
    return static_cast<int>(std::clamp<long>(threads, 0, kMaxThreads));
}

int64_t DriverAddressSpace::threadStackMiB() {
    struct rlimit stack;
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY)
        return kDefaultStackMiB;
    // Rounded up, so a stack of 8.5 MiB counts as 9, and a limit of 0 still counts as 1.
    return std::max<int64_t>(1, static_cast<int64_t>((stack.rlim_cur + kMiB - 1) / kMiB));
}

int64_t DriverAddressSpace::threadMiB(int64_t stackMiB) { return kThreadArenasMiB + 2 * stackMiB; }

int64_t DriverAddressSpace::needMiB(bool displayOpen, int threads, int64_t stackMiB) {
    return (displayOpen ? 0 : kDisplayMiB) + kContextMiB + threadMiB(stackMiB) * threads +
           kMarginMiB;
}

int64_t DriverAddressSpace::limitMiB() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<int64_t>(limit.rlim_cur / kMiB);
}

int64_t DriverAddressSpace::usedMiB() { return mappedMiB(); }

int DriverAddressSpace::openUsage() { return open("/proc/self/statm", O_RDONLY | O_CLOEXEC); }

int64_t DriverAddressSpace::usedMiB(int usage) {
    return usage >= 0 ? mappedMiBFrom(usage) : mappedMiB();
}

int DriverAddressSpace::threadsThatFit(int64_t limitMiB, int64_t usedMiB, bool displayOpen,
                                       int64_t stackMiB) {
    if (limitMiB < 0) return kMaxThreads;
    const int64_t room = limitMiB - usedMiB - needMiB(displayOpen, 0, stackMiB);
    // Tested before the division, which would turn a small negative room into 0. The two differ: 0
    // means the driver fits without rasterizer threads, -1 that it does not fit at all.
    if (room < 0) return -1;
    return static_cast<int>(std::min<int64_t>(room / threadMiB(stackMiB), kMaxThreads));
}

std::string DriverAddressSpace::problemFor(int64_t limitMiB, int64_t usedMiB, bool displayOpen,
                                           int threads, int64_t stackMiB) {
    if (limitMiB < 0) return std::string();
    const int64_t need = needMiB(displayOpen, threads, stackMiB);
    // An exact fit passes, so a count of 0 or more from threadsThatFit gives no problem here for
    // the same figures.
    if (usedMiB + need <= limitMiB) return std::string();
    return "the GL driver (llvmpipe, " + std::to_string(threads) + " rasterizer thread" +
           (threads == 1 ? "" : "s") + ") needs about " + std::to_string(need) +
           " MiB of address space to start and this process may use " + std::to_string(limitMiB) +
           " MiB (ulimit -v), " + std::to_string(usedMiB) + " MiB of it in use";
}

}  // namespace Tolvane::Core
