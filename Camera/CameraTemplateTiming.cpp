#include "Camera/CameraTemplateTiming.h"

#include "Render/Import/Model/CameraTemplateData.h"

namespace Tolvane::Core {

namespace {

// n modulo a positive period, in 0..period - 1.
int64_t wrap(int64_t n, int64_t period) { return ((n % period) + period) % period; }

// A pass through the segment starting at S: S + q while q <= length, else the end is held.
int64_t segmentFrame(int64_t n, int64_t start, int64_t end, int64_t length, int64_t pass) {
    const int64_t q = wrap(n - start, pass);
    return q <= length ? start + q : end;
}

}  // namespace

int64_t CameraTemplateFrame(int64_t n, int64_t duration, const CameraTemplateData* record) {
    if (record == nullptr) return duration > 0 ? wrap(n, duration) : n;
    if (record->loopType == 1) {
        const int64_t period = duration + record->interval;
        if (period <= 0) return n;
        const int64_t m = wrap(n, period);
        return m >= duration ? duration - 1 : m;
    }
    const int64_t start = record->startTime;
    const int64_t end = record->endTime;
    const int64_t length = end - start;
    const int64_t pass = length + record->interval;
    if (pass <= 0) return n;
    if (record->loop) return n <= start ? n : segmentFrame(n, start, end, length, pass);
    const int64_t cycle = duration + static_cast<int64_t>(record->loopNum) * pass;
    if (cycle <= 0) return n;
    const int64_t m = wrap(n, cycle);
    if (m <= start) return m;
    // Past the repetitions: the rest of the template after the segment.
    if (m > cycle - duration + end) return m - cycle + duration;
    return segmentFrame(m, start, end, length, pass);
}

}  // namespace Tolvane::Core
