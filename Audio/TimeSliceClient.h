// A job that a TimeSliceThread calls repeatedly. useTimeSlice does a small piece of work and
// answers how many milliseconds to wait before the next call; a negative answer removes it, and 0
// asks to be called again as soon as the other due clients have had their turn.
#pragma once

#include <cstdint>

namespace Tolvane::Audio {

class TimeSliceThread;

class TimeSliceClient {
public:
    virtual ~TimeSliceClient() = default;
    virtual int useTimeSlice() = 0;

private:
    friend class TimeSliceThread;
    int64_t mNextCallTime = 0;  // monotonic milliseconds
};

}  // namespace Tolvane::Audio
