// What Mesa's software rasterizer (llvmpipe) needs of the address space this process may still
// map (its RLIMIT_AS, as `ulimit -v` sets it, less what is mapped already), and how many of its
// rasterizer threads fit there. Under less than it needs, the driver's own allocations fail inside
// eglInitialize or eglCreateContext and the process ends with a signal, or its heap is left
// corrupt; the driver is started with the threads that fit (RasterizerThreadFit), and refused
// before it is started, with the reason this gives, where not even none fit.
//
// The figures are the growth of the address space measured with Mesa 22.3 (Debian 12, x86-64)
// as the driver starts: loading the driver and LLVM (eglInitialize) maps about 205 MiB; the
// first context about 76 MiB, and for each of the rasterizer threads it starts two stacks and
// about 128 MiB more (the heap arenas their first allocations reserve): the driver starts a
// pool of compute threads as large as its rasterizer threads, and every one of them takes a
// stack of the stack limit (RLIMIT_STACK, 8 MiB by default), as threads started without a size
// do. That is 144 MiB a thread by default, 256 MiB under a stack limit of 64 MiB; later contexts
// a few MiB. The threads are LP_NUM_THREADS when set (held at 32), else one per processor this
// process may run on (none with one processor).
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

class DriverAddressSpace {
public:
    DriverAddressSpace() = delete;

    static constexpr int64_t kDisplayMiB = 210;
    static constexpr int64_t kContextMiB = 80;
    // A rasterizer thread's share beside its stack under the default stack limit: its compute
    // twin's stack and the heap arenas of both.
    static constexpr int64_t kThreadHeapMiB = 136;
    // The heap arenas of a rasterizer thread and its compute twin, beside their two stacks.
    static constexpr int64_t kThreadArenasMiB = 128;
    // A thread's stack when the stack limit does not set one.
    static constexpr int64_t kDefaultStackMiB = 8;
    // Room left beyond the measure, for the first programs and pictures; the shader compiler's
    // share is held for it once the driver has started (CompilerReserve).
    static constexpr int64_t kMarginMiB = 64;
    // llvmpipe starts no more rasterizer threads than this.
    static constexpr int kMaxThreads = 32;

    // The rasterizer threads llvmpipe will start: LP_NUM_THREADS as the driver reads it (a
    // value that is not a number leaves the default), else the processors this process may
    // run on, or none when that is one.
    static int rasterizerThreads();
    // The processors this process may run on (its affinity; else those online), at least 1.
    static int processors();
    // MiB of a new thread's stack: the stack limit (RLIMIT_STACK), which threads take as their
    // size, or kDefaultStackMiB when it is unlimited.
    static int64_t threadStackMiB();
    // MiB of address space one rasterizer thread takes when each new thread's stack is
    // stackMiB: its stack, its compute twin's and their arenas (kThreadArenasMiB).
    static int64_t threadMiB(int64_t stackMiB);
    // MiB of address space the driver needs from here: the display's share when it is not open
    // yet, the first context's and its threads' (threadMiB each).
    static int64_t needMiB(bool displayOpen, int threads, int64_t stackMiB);
    // MiB of address space this process may map (RLIMIT_AS; -1 when not limited) and maps now.
    static int64_t limitMiB();
    static int64_t usedMiB();
    // The same through a file openUsage gave (-1: it could not be opened, and the file is opened
    // for this once), for a caller that asks often: opening the file costs several times more
    // than reading it. The caller closes it.
    static int openUsage();
    static int64_t usedMiB(int usage);
    // The most rasterizer threads (up to kMaxThreads) with which the driver fits the figures
    // (MiB; limit < 0: not limited, kMaxThreads fit); -1 when it does not fit even with none.
    static int threadsThatFit(int64_t limitMiB, int64_t usedMiB, bool displayOpen,
                              int64_t stackMiB);
    // Why the driver cannot start with `threads` within the figures: "the GL driver (llvmpipe, 8
    // rasterizer threads) needs about 1506 MiB of address space to start and this process may
    // use 1024 MiB (ulimit -v), 95 MiB of it in use"; empty when it fits or is not limited.
    static std::string problemFor(int64_t limitMiB, int64_t usedMiB, bool displayOpen, int threads,
                                  int64_t stackMiB);
};

}  // namespace Tolvane::Core
