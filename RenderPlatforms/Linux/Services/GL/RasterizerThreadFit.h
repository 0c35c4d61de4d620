// The rasterizer threads Mesa's software driver (llvmpipe) is started with, fitted to the
// process's limits before the driver is loaded: the address space the process may still map
// (DriverAddressSpace) and the threads it may still start (ThreadRoom). llvmpipe starts as many
// of the threads it was given as the system allows and then waits, inside the first draw, for
// the ones that were refused, for ever; with LP_NUM_THREADS at most what fits, every one starts.
// With none the drawing thread rasterizes itself. Only where the driver does not fit the address
// space even with none is it refused.
//
// The driver takes two threads for each rasterizer thread: after the rasterizers it starts a pool
// of compute threads as large, which does without the ones refused but takes those it gets. A
// few of the threads left are kept for the rest of the command's work (kThreadsKept), which needs
// them more than the driver needs its speed. Where threads are short, or the stack limit is above
// the default, Mesa's shader cache is turned off too: its writer thread would take one of them,
// or a stack of the stack limit.
//
// Another process of the same user may take threads between the measure and the driver's start.
// The display therefore keeps the threads the driver was given held (ThreadReserve) until just
// before the driver starts its own, and checks afterwards that they all started
// (DriverThreadStart).
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

class ThreadReserve;

class RasterizerThreadFit {
public:
    RasterizerThreadFit() = delete;

    // Threads the driver takes for each rasterizer thread.
    static constexpr int kThreadsPerRasterizer = 2;
    // Threads left beside the driver's for the command's other work: an export's encoder, a
    // preview's display link and sound, the decode cache's workers.
    static constexpr int kThreadsKept = 8;

    // What the choice is made from.
    struct Figures {
        int wanted = 0;          // rasterizer threads asked for (LP_NUM_THREADS, or one a core)
        int64_t limitMiB = -1;   // address space the process may map; -1 when not limited
        int64_t usedMiB = 0;     // address space mapped already
        int64_t stackMiB = 8;    // each new thread's stack
        int threadRoom = 0;      // threads the process may start, measured up to all it needs
        int64_t userLimit = -1;  // RLIMIT_NPROC; -1 when not limited
    };
    struct Choice {
        int threads = 0;  // rasterizer threads to start the driver with
        // Why fewer than wanted, naming each limit that binds ("8 need about 1506 MiB of address
        // space and this process may use 1024 MiB (ulimit -v), 51 MiB of it in use", "this
        // process may start 11 more threads (ulimit -u 12), two for each rasterizer thread and 8
        // kept for its other work"); empty when all that were wanted fit.
        std::string lowered;
        // Why the driver is not started at all; empty when it fits.
        std::string refusal;
    };

    // The choice for the figures.
    static Choice choose(const Figures& figures);
    // The choice for this process, made effective for the driver that is about to load: sets
    // LP_NUM_THREADS to it (and turns off Mesa's shader cache where threads are short or the
    // stack limit is above the default) and says
    // so in one log line, a warning where it is fewer than wanted.
    static Choice applyToThisProcess();
    // The same, measuring with driverThreads: when this returns it holds as many threads as the
    // driver will start (two for each rasterizer thread), for the caller to let go just before
    // the driver starts them.
    static Choice applyToThisProcess(ThreadReserve& driverThreads);
};

}  // namespace Tolvane::Core
