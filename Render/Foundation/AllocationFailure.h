// Work on the engine's own threads (the drawing thread, the thread pool) that an input can
// make too large: a failed allocation inside it must not leave the thread's function, where
// nothing catches it and the process is terminated.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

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

// Runs work that someone waits for or reports on (an export's frame loop, a frame played while
// recording), so that an exception cutting it short ends it as a failure they hear of instead
// of a task that silently stops: true when the work ran to its end; false when an exception
// ended it, with `why` set to "out of memory" for a failed allocation (the two kinds above) and
// to the exception's own text for any other. The short fixed text needs no allocation, so it
// can be given when memory has run out.
template <typename Work>
bool RunCatchingFailure(Work&& work, std::string& why) {
    static constexpr char kOutOfMemory[] = "out of memory";
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        why = kOutOfMemory;
    } catch (const std::length_error&) {
        why = kOutOfMemory;
    } catch (const std::exception& e) {
        try {
            why = e.what();
        } catch (const std::bad_alloc&) {
            why = kOutOfMemory;
        }
        if (why.empty()) why = "an unexpected exception";
    }
    return false;
}

}  // namespace Tolvane::Core
