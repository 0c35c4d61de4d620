// How a live preview keeps its picture on the sound's clock, decided once per tick from the
// sound's position P and the picture's time T (seconds) at the frame rate: with D = P - T and one
// frame F = 1 / rate,
//   - D > F (the picture lags by more than a frame): Drop, jump to frame ceil(P x rate);
//   - D < -F (the picture leads by more than a frame): Hold, draw nothing this tick;
//   - otherwise Draw as it is.
// framesOff is D / F truncated (what the log lines report).
#pragma once

#include <cmath>
#include <cstdint>

namespace Tolvane::Core {

struct FrameSync {
    enum class Action { Draw, Drop, Hold };

    Action action = Action::Draw;
    int64_t targetFrame = 0;  // for Drop
    int framesOff = 0;

    static FrameSync decide(double soundSeconds, double pictureSeconds, double rate) {
        FrameSync sync;
        if (!(rate > 0)) return sync;
        const double difference = soundSeconds - pictureSeconds;
        const double frame = 1.0 / rate;
        sync.framesOff = static_cast<int>(difference / frame);
        if (difference > frame) {
            sync.action = Action::Drop;
            sync.targetFrame = static_cast<int64_t>(std::ceil(soundSeconds * rate));
        } else if (difference < -frame) {
            sync.action = Action::Hold;
        }
        return sync;
    }
};

}  // namespace Tolvane::Core
