/*
 * Explains a failure after the fact by measuring the process's limits and turning the figures into
 * text. The wording lives in describe, which depends on its argument alone, while measure gathers
 * the live values. The codec and thread entry points combine the two and fall back to the original
 * reason when no limit explains the failure.
 */
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

namespace Tolvane::Core {

std::string ResourceShortage::describe(const Figures& f) {
    // Threads are judged first: with no room for one more, the address space is not considered.
    if (f.threadRoom <= 0) {
        std::string text = "this process may start no more threads";
        if (f.userLimit >= 0) text += " (ulimit -u " + std::to_string(f.userLimit) + ")";
        return text;
    }
    if (f.limitMiB < 0) return std::string();
    // Clamped at zero, since usage can be reported above the limit.
    const int64_t left = std::max<int64_t>(0, f.limitMiB - f.usedMiB);
    const int threads = std::max(0, f.threads);
    // Widened to 64 bits before multiplying. With 600 MiB left, 9 stacks of 8 MiB (72) fit, but 9
    // of 1024 MiB (9216) do not, and that is reported although 600 is above kShortMiB. A count of
    // 0 skips this test.
    const bool stacksDoNotFit = threads > 0 && int64_t(threads) * f.stackMiB > left;
    if (left >= kShortMiB && !stacksDoNotFit) return std::string();
    std::string text = addressSpaceLeft(f.limitMiB, f.usedMiB);
    if (threads == 1 && stacksDoNotFit) {
        text +=
            ", less than a thread's stack of " + std::to_string(f.stackMiB) + " MiB (ulimit -s)";
    } else if (stacksDoNotFit) {
        text += ", less than the stacks of its " + std::to_string(threads) + " threads, " +
                std::to_string(f.stackMiB) + " MiB each (ulimit -s)";
    }
    return text;
}

std::string ResourceShortage::addressSpaceLeft(int64_t limitMiB, int64_t usedMiB) {
    return "this process may map only " + std::to_string(std::max<int64_t>(0, limitMiB - usedMiB)) +
           " MiB more of its " + std::to_string(limitMiB) + " MiB (ulimit -v)";
}

std::string ResourceShortage::roomShortOf(int64_t needMiB) {
    const int64_t limit = DriverAddressSpace::limitMiB();
    // A negative limit means unlimited, so there is always room.
    if (limit < 0) return std::string();
    const int64_t used = DriverAddressSpace::usedMiB();
    if (limit - used >= needMiB) return std::string();
    return addressSpaceLeft(limit, used);
}

ResourceShortage::Figures ResourceShortage::measure(int threads) {
    Figures f;
    // Asking for one is enough, because describe only distinguishes none from some.
    f.threadRoom = ThreadRoom::measure(1);
    f.userLimit = ThreadRoom::userLimit();
    f.limitMiB = DriverAddressSpace::limitMiB();
    f.usedMiB = DriverAddressSpace::usedMiB();
    f.stackMiB = DriverAddressSpace::threadStackMiB();
    f.threads = threads;
    return f;
}

std::string ResourceShortage::threadRefusal(const std::string& why) {
    // One refused thread is what failed, so a single stack is weighed against the space left.
    const std::string shortage = describe(measure(1));
    return shortage.empty() ? why : why + "; " + shortage;
}

bool ResourceShortage::mayBeShortage(int error) {
    // FFmpeg's error codes are negated errno values, which AVERROR produces; AVERROR_EXTERNAL is
    // its own code.
    return error == AVERROR_EXTERNAL || error == AVERROR(ENOMEM) || error == AVERROR(EAGAIN);
}

std::string ResourceShortage::codecFailure(int error, int threads) {
    const std::string text = MediaInput::errorText(error);
    // Other errors return before measure, so nothing is probed for a failure that a shortage would
    // not cause.
    if (!mayBeShortage(error)) return text;
    const std::string shortage = describe(measure(threads));
    if (shortage.empty()) return text;
    // libx264's refusals all come out as this one code, which says nothing of the cause.
    if (error == AVERROR_EXTERNAL) return shortage;
    return text + "; " + shortage;
}

}  // namespace Tolvane::Core
