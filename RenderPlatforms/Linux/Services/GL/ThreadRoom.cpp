/*
 * Measures how many threads can start by filling a ThreadReserve that lives only for the call, and
 * reads the soft RLIMIT_NPROC for the user's own limit.
 */
#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"

#include <sys/resource.h>

#include <algorithm>

#include "RenderPlatforms/Linux/Services/GL/ThreadReserve.h"

namespace Tolvane::Core {

static_assert(ThreadRoom::kMaxMeasured <= ThreadReserve::kMaxThreads,
              "a reserve holds the most threads measured");
static_assert(ThreadRoom::kStackBytes == ThreadReserve::kStackBytes,
              "the measuring threads are the reserve's");

int ThreadRoom::measure(int most) {
    ThreadReserve reserve;
    // The count is taken before the reserve's destructor lets the threads go.
    return reserve.take(std::min(most, kMaxMeasured));
}

int64_t ThreadRoom::userLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace Tolvane::Core
