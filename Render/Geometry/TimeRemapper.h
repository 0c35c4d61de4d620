// Builders of ready-made time-remap streams: number streams (code 5) whose value at a layer time
// in milliseconds is the source time in seconds to show. Each stream has the match name
// "tl_time_remap" and the display name "time_remap"; keys are linear unless noted.
#pragma once

#include <memory>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

class Line;

class TimeRemapper {
public:
    // The abscissa search of a straight speed-curve segment and the table of a curved one.
    static constexpr int kLineSearchSteps = 200;
    static constexpr int kCurveLookupSteps = 50;
    // Slowest speed a curve may give: a key interval stretches at most by its inverse.
    static constexpr float kMinSpeed = 0.01f;

    // No keys: the frame at seconds at every time.
    static std::shared_ptr<KeyframeStream> ConstructFreezeStream(double seconds);
    // In step with the layer between t1 and t2, standing still before and after.
    static std::shared_ptr<KeyframeStream> ConstructFreezeStartStream(double t1, double t2);
    static std::shared_ptr<KeyframeStream> ConstructFreezeEndStream(double t1, double t2);
    // Plays from start, holds the frame at freezeAt for freezeLength, then plays on to end.
    static std::shared_ptr<KeyframeStream> ConstructFreezeSegmentStream(double start, double end,
                                                                        double freezeAt,
                                                                        double freezeLength);
    // Plays duration seconds of source at the speed the curve gives (its height sampled at
    // samples abscissas; heights above 1 scaled by intensity). The curve is the segment list of
    // a speed-curve path, in drawing order.
    static std::shared_ptr<KeyframeStream> ConstructCurveSpeedStream(
        const std::vector<Line*>& speedCurve, double duration, float intensity, int samples);
    // The curve's height at up to count equally spaced abscissas across its bounding box.
    static std::vector<float> ComputeYForPath(const std::vector<Line*>& curve, int count);

private:
    static std::shared_ptr<KeyframeStream> makeStream();
};

}  // namespace Tolvane::Core
