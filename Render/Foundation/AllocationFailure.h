// Work on the engine's own threads (the drawing thread, the thread pool) that an input can
// make too large: a failed allocation inside it must not leave the thread's function, where
// nothing catches it and the process is terminated.
#pragma once

#include <new>
#include <stdexcept>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// Runs work; an allocation that fails inside it ends the work there, with a log line naming the
// thread: one the allocator refuses (std::bad_alloc), or one past what a container can hold
// at all (std::length_error, a size computed from an input). What the work was to produce stays
// as it was (a failure, for callers that check).
template <typename Work>
void RunSurvivingAllocationFailure(Work& work, const char* thread) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        ZELogError("Out of memory: a task of the %s was abandoned", thread);
    } catch (const std::length_error&) {
        ZELogError("Out of memory: a task of the %s was abandoned", thread);
    }
}

}  // namespace Tolvane::Core
