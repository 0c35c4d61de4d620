// The threads FFmpeg's decoders and libx264 are opened with where a process may start few more:
// a limit of the user's tasks (`ulimit -u`) or a container's, or an address space (`ulimit -v`)
// with little room left for their stacks. Left to choose, a decoder starts one thread a
// processor and one more, and libx264 one and a half a processor, a lookahead thread and a pool
// of one for every six: 24 threads on 8 processors for a decoder and an encoder together, beside
// the few of the command's own. An open that is refused one of them fails, and the export with
// it. So when a codec opens, the room is measured (ThreadRoom, and the address space left at a
// stack and a share for each thread), and where it does not hold the codec's own choice beside
// the threads kept for the command's other work, the codec is given the most threads that fit:
// a decoder a quarter of that room (decoding is the cheaper half of an export and opens first),
// an encoder all of it. One is a codec that starts no thread and works on its caller's. Where
// neither limit is set nothing is measured and the codecs choose as before.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

class CodecThreadFit {
public:
    CodecThreadFit() = delete;

    // Threads left beside a codec's for the command's other work: the export's and the frame
    // producer's threads, a sound reader's, and one to spare.
    static constexpr int kThreadsKept = 4;
    // A decoder's share of the room beyond the kept threads.
    static constexpr int kDecoderShare = 4;

    // Threads a decoder (frame threads) and libx264 start when given `count`: none for 1.
    static int decoderThreadsStarted(int count);
    static int encoderThreadsStarted(int count);
    // The counts they choose for themselves on `processors` processors.
    static int decoderChoice(int processors);
    static int encoderChoice(int processors);

    // The count to open a codec with: 0 (let it choose) when a `share` of the room beyond the
    // kept threads (1: all of it, 4: a quarter) holds the threads its own choice starts, else the
    // most whose threads fit there, at least 1. started maps a count to the threads it starts.
    static int choose(int choice, int room, int share, int (*started)(int));

    // Address space a codec needs beside its threads' (its frames and tables), and each of its
    // threads beside the thread's stack.
    static constexpr int64_t kCodecMarginMiB = 64;
    static constexpr int64_t kThreadShareMiB = 8;
    // Threads whose stacks (stackMiB each) and shares fit the address space left (limitMiB, -1
    // when not limited: ThreadRoom::kMaxMeasured) beside the codec's own margin.
    static int threadsInAddressSpace(int64_t limitMiB, int64_t usedMiB, int64_t stackMiB);

    // The counts for this process now: 0 where the user's tasks are not limited.
    static int forDecoder();
    static int forEncoder();
};

}  // namespace Tolvane::Core
