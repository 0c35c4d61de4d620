// A stopwatch on the steady (monotonic) clock; wall-clock time never enters.
#pragma once

#include <chrono>
#include <cstdint>

namespace Tolvane::Core {

class TimeDuration {
public:
    TimeDuration() : mStart(nowNanos()) {}

    void restart() { mStart = nowNanos(); }

    // Elapsed time since construction or restart, truncated toward zero.
    int64_t getMicroDuration() const { return (nowNanos() - mStart) / 1000; }
    int64_t getMillDuration() const { return (nowNanos() - mStart) / 1000000; }

    // The steady clock's current count.
    static int64_t getMicroNow() { return nowNanos() / 1000; }
    static int64_t getMillNow() { return nowNanos() / 1000000; }

private:
    static int64_t nowNanos() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    int64_t mStart;
};

}  // namespace Tolvane::Core
