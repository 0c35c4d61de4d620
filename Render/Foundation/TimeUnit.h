// A point in time that knows its frame rate. The seconds are the authority for arithmetic; the
// frame is derived from them by the floor rule of ZeSeconds2Frames whenever seconds are set, and
// only a value built from a frame derives its seconds as frame / fps.
//
// Plain value, copied freely. A frame rate of 0 or below is not a usable rate: seconds derived
// from it are not finite; isZero() reports such a value as zero.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Render/Foundation/ZeSeconds.h"

namespace Tolvane::Core {

class TimeUnit {
public:
    static constexpr double kDefaultFps = 6000.0;

    TimeUnit() = default;
    TimeUnit(int64_t frame, double fps) { set(frame, fps); }
    // Any other integer type is a frame number too (TimeUnit(5, 30) must not be ambiguous).
    template <typename Int,
              std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, int64_t> &&
                                   !std::is_same_v<Int, bool>,
                               int> = 0>
    TimeUnit(Int frame, double fps) : TimeUnit(static_cast<int64_t>(frame), fps) {}
    TimeUnit(double seconds, double fps) : mFps(fps) { setTime(seconds); }

    void set(int64_t frame, double fps) {
        mFrame = frame;
        mFps = fps;
        mSeconds = ZeSecondsFromFrames(frame, fps);
    }

    void setTime(const double& seconds) {
        mSeconds = seconds;
        mFrame = ZeSeconds2Frames(mSeconds, mFps, false);
    }

    void setTime(const double& seconds, float fps) {
        mFps = static_cast<double>(fps);
        setTime(seconds);
    }

    double fps() const { return mFps; }
    double seconds() const { return mSeconds; }

    // The stored frame, or the ceil rule applied afresh to the seconds when rounding up.
    int64_t frame(bool roundUp = false) const {
        return roundUp ? ZeSeconds2Frames(mSeconds, mFps, true) : mFrame;
    }

    // The frame of this time at another rate (floor rule); the value is not changed.
    int64_t convertFrameByFps(double fps) const { return ZeSeconds2Frames(mSeconds, fps, false); }

    int64_t millSeconds() const { return ZeSeconds2Milli(mSeconds); }

    // Looks at the frame and the rate only: 0.0001 s at 30 fps (frame 0) is zero.
    bool isZero() const { return mFrame == 0 || mFps == 0.0; }

    // Arithmetic adds seconds only and keeps this value's rate; the other operand's rate is
    // ignored.
    TimeUnit& operator+=(const TimeUnit& other) {
        setTime(mSeconds + other.mSeconds);
        return *this;
    }
    TimeUnit& operator-=(const TimeUnit& other) {
        setTime(mSeconds - other.mSeconds);
        return *this;
    }
    TimeUnit operator+(const TimeUnit& other) const {
        return TimeUnit(mSeconds + other.mSeconds, mFps);
    }
    TimeUnit operator-(const TimeUnit& other) const {
        return TimeUnit(mSeconds - other.mSeconds, mFps);
    }

private:
    int64_t mFrame = 0;
    double mFps = kDefaultFps;
    double mSeconds = 0.0;
};

}  // namespace Tolvane::Core
