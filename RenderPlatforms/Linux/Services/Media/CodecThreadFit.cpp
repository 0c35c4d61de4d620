/*
 * Works out how many threads a codec may be opened with, 0 leaving the choice to the codec.
 * forDecoder and forEncoder supply the codec's usual count, its share and a function from count to
 * threads started; fitFor measures the room and choose does the arithmetic.
 */
#include "RenderPlatforms/Linux/Services/Media/CodecThreadFit.h"

#include <algorithm>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"

namespace Tolvane::Core {

namespace {

// FFmpeg's automatic count stops at 16 frame threads.
constexpr int kDecoderChoiceMax = 16;
// libx264 gives its lookahead one pool thread for every six encoding threads.
constexpr int kEncoderThreadsPerLookahead = 6;

int fitFor(const char* codec, int choice, int share, int (*started)(int)) {
    const bool tasksLimited = ThreadRoom::userLimit() >= 0;
    const int64_t limitMiB = DriverAddressSpace::limitMiB();
    if (!tasksLimited && limitMiB < 0) return 0;
    // More room than this would not change the answer. A decoder on 8 processors chooses 9
    // threads, so a quarter share needs 4 * 9 + 4 = 40.
    const int needed = std::min(share * started(choice) + CodecThreadFit::kThreadsKept,
                                static_cast<int>(ThreadRoom::kMaxMeasured));
    // Without a task limit the needed number stands in, and the address space alone decides.
    const int tasks = tasksLimited ? ThreadRoom::measure(needed) : needed;
    const int mapped = CodecThreadFit::threadsInAddressSpace(
        limitMiB, DriverAddressSpace::usedMiB(), DriverAddressSpace::threadStackMiB());
    const int room = std::min(tasks, mapped);
    const int count = CodecThreadFit::choose(choice, room, share, started);
    if (count != 0) {
        ZELogInfo("The %s starts with %d thread%s, not %d: this process may start %d more%s", codec,
                  started(count), started(count) == 1 ? "" : "s", started(choice), room,
                  mapped < tasks ? " in the address space it may still map" : "");
    }
    return count;
}

}  // namespace

int CodecThreadFit::decoderThreadsStarted(int count) { return count > 1 ? count : 0; }

int CodecThreadFit::encoderThreadsStarted(int count) {
    // A count of 12 starts 12 + 1 + 2 = 15 threads; 11 gives a lookahead of one, which adds none,
    // so 12.
    if (count <= 1) return 0;
    const int lookahead = count / kEncoderThreadsPerLookahead;
    return count + 1 + (lookahead > 1 ? lookahead : 0);
}

int CodecThreadFit::decoderChoice(int processors) {
    return std::clamp(processors + 1, 1, kDecoderChoiceMax);
}

int CodecThreadFit::encoderChoice(int processors) { return std::max(1, processors * 3 / 2); }

int CodecThreadFit::choose(int choice, int room, int share, int (*started)(int)) {
    // With room 20 and share 4, (20 - 4) / 4 = 4 threads fit, so a decoder wanting 9 gets 4. The
    // search stops at the first count that does not fit, so started must not fall as the count
    // rises.
    const int fits = std::max(0, room - kThreadsKept) / std::max(1, share);
    if (fits >= started(choice)) return 0;
    int count = 1;
    while (count < choice && started(count + 1) <= fits) ++count;
    return count;
}

int CodecThreadFit::forDecoder() {
    return fitFor("video decoder", decoderChoice(DriverAddressSpace::processors()), kDecoderShare,
                  decoderThreadsStarted);
}

int CodecThreadFit::forEncoder() {
    return fitFor("H.264 encoder", encoderChoice(DriverAddressSpace::processors()), 1,
                  encoderThreadsStarted);
}

int CodecThreadFit::threadsInAddressSpace(int64_t limitMiB, int64_t usedMiB, int64_t stackMiB) {
    if (limitMiB < 0) return ThreadRoom::kMaxMeasured;
    // With a limit of 1024, 400 used and stacks of 8, 560 MiB remain, enough for 560 / 16 = 35
    // threads.
    const int64_t room = limitMiB - usedMiB - kCodecMarginMiB;
    if (room <= 0) return 0;
    return static_cast<int>(std::min<int64_t>(
        room / (std::max<int64_t>(1, stackMiB) + kThreadShareMiB), ThreadRoom::kMaxMeasured));
}

}  // namespace Tolvane::Core
