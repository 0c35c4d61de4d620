// What ran short when work that starts threads or maps memory failed for a reason the library
// does not give: FFmpeg answers a codec that could not start its threads with "Resource
// temporarily unavailable", "Cannot allocate memory" or, through libx264, "Generic error in an
// external library"; the loader answers a library that did not fit with "failed to map segment".
// The two limits are looked at after the failure: whether this process may start one thread more
// now (the user's tasks, `ulimit -u`, and every other bound on threads, found by starting one),
// and how much address space it may still map (`ulimit -v`) against the stacks of the threads the
// work wanted (`ulimit -s`).
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

class ResourceShortage {
public:
    ResourceShortage() = delete;

    // Address space left below which it is named as what ran short whatever the work wanted: a
    // codec's frames and the libraries' own mappings take hundreds of MiB.
    static constexpr int64_t kShortMiB = 512;

    struct Figures {
        int threadRoom = 1;      // threads this process may start now (measured up to 1)
        int64_t userLimit = -1;  // RLIMIT_NPROC; -1 when not limited
        int64_t limitMiB = -1;   // address space the process may map; -1 when not limited
        int64_t usedMiB = 0;     // address space mapped now
        int64_t stackMiB = 8;    // each new thread's stack
        int threads = 0;         // threads the failed work wanted to start; 0 when none or unknown
    };

    // What ran short by the figures: "this process may start no more threads (ulimit -u 8)",
    // "this process may map only 212 MiB more of its 700 MiB (ulimit -v)", with ", less than the
    // stacks of its 9 threads, 1024 MiB each (ulimit -s)" (", less than a thread's stack of 8 MiB
    // (ulimit -s)" for one) where those do not fit; empty when
    // neither limit explains a failure.
    static std::string describe(const Figures& figures);
    // "this process may map only 212 MiB more of its 700 MiB (ulimit -v)".
    static std::string addressSpaceLeft(int64_t limitMiB, int64_t usedMiB);
    // addressSpaceLeft's text for this process now where the address space is limited and leaves
    // less than needMiB beside what is mapped; else empty. For work that ends the process where
    // an allocation inside it fails, so that it is not started without room.
    static std::string roomShortOf(int64_t needMiB);
    // The figures of this process now, for work that wanted `threads` threads.
    static Figures measure(int threads);

    // The reason of a failed FFmpeg open (avcodec_open2's answer) for work that wanted `threads`
    // threads: FFmpeg's own text, followed by what ran short when the answer is one a shortage
    // gives ("Resource temporarily unavailable; this process may start no more threads (ulimit -u
    // 8)"), or in place of it when FFmpeg's says nothing ("Generic error in an external
    // library").
    static std::string codecFailure(int error, int threads);
    // The reason of a thread the system refused (StartThread's "cannot start the encoder thread:
    // Resource temporarily unavailable"), followed by what ran short where that is known.
    static std::string threadRefusal(const std::string& why);
    // Whether the answer is one a shortage of threads or memory gives.
    static bool mayBeShortage(int error);
};

}  // namespace Tolvane::Core
