// Whether Mesa's software driver (llvmpipe) started every rasterizer thread it was given. It
// starts them with its first context, one after the other and before its pool of compute
// threads; one the system refuses is not started, yet the driver still hands it work and waits,
// inside the first draw, for it to be done, for ever. The threads of the process are noted
// before the driver is loaded and looked at again after its first context is made: fewer new
// ones than rasterizer threads means one was refused, and the driver must not be drawn with.
//
// A thread another part of the process starts meanwhile counts as new too, so the check can only
// miss a refused thread, never see one that started as refused.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvane::Core {

class DriverThreadStart {
public:
    // Notes the threads the process runs now.
    void noteBefore();
    // Threads the process runs now that it did not run at noteBefore; -1 when the process's
    // threads cannot be listed (no /proc), or were not noted.
    int startedSince() const;

    // Why a driver given `threads` rasterizer threads cannot draw when the process started
    // `started` threads with its first context: "the GL driver (llvmpipe) started 3 of its 8
    // rasterizer threads and cannot draw without the others: the system refused this process more
    // threads (ulimit -u 24, which counts every process of its user)"; empty when all started.
    // userLimit is RLIMIT_NPROC, -1 when not limited.
    static std::string problemFor(int threads, int started, int64_t userLimit);

private:
    // The process's task ids, sorted.
    static std::vector<pid_t> tasks();

    std::vector<pid_t> mBefore;
};

}  // namespace Tolvane::Core
