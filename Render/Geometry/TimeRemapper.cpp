/*
 * Builds time-remap streams by laying keys whose time is a layer millisecond and whose value is a
 * source second. The freeze builders place their keys straight from the given times. The
 * speed-curve builder first has ComputeYForPath sample the curve's heights, then turns each height
 * into a speed and adds up the layer time that equal slices of source take at those speeds. No
 * state is kept between calls.
 */
#include "Render/Geometry/TimeRemapper.h"

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/Line.h"

namespace Tolvane::Core {

namespace {
PropertyValue seconds(double s) { return PropertyValue(s, PropertyValue::kNumber); }

// y on the straight line through a and b at abscissa x (a's y when the line is vertical).
float yOnChord(const Vec2T<float>& a, const Vec2T<float>& b, float x) {
    if (a.x == b.x) return a.y;
    return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
}
}  // namespace

std::shared_ptr<KeyframeStream> TimeRemapper::makeStream() {
    return std::make_shared<KeyframeStream>("tl_time_remap", "time_remap", PropertyValue::kNumber);
}

std::shared_ptr<KeyframeStream> TimeRemapper::ConstructFreezeStream(double s) {
    auto stream = makeStream();
    stream->setDefaultValue(seconds(s));
    return stream;
}

std::shared_ptr<KeyframeStream> TimeRemapper::ConstructFreezeStartStream(double t1, double t2) {
    auto stream = makeStream();
    stream->addKeyframe(ZeSeconds2Milli(t1), seconds(t1), kInterpolatorLinear);
    stream->addKeyframe(ZeSeconds2Milli(t2), seconds(t2), kInterpolatorLinear);
    return stream;
}

std::shared_ptr<KeyframeStream> TimeRemapper::ConstructFreezeEndStream(double t1, double t2) {
    // Two linear keys with value equal to time serve both cases, so a change to the start stream
    // changes this one too.
    return ConstructFreezeStartStream(t1, t2);
}

std::shared_ptr<KeyframeStream> TimeRemapper::ConstructFreezeSegmentStream(double start, double end,
                                                                           double freezeAt,
                                                                           double freezeLength) {
    auto stream = makeStream();
    const int64_t resumeMs = ZeSeconds2Milli(freezeAt + freezeLength);
    stream->addKeyframe(ZeSeconds2Milli(start), seconds(start), kInterpolatorLinear);
    // The hold key keeps the value at freezeAt until the resume key, which repeats it as the start
    // of the next ramp. With start 0, end 10, freezeAt 4 and freezeLength 2, the keys are 0→0,
    // 4→4, 6→4 and 10→10, so the last 6 source seconds play in 4 layer seconds.
    stream->addKeyframe(ZeSeconds2Milli(freezeAt), seconds(freezeAt), kInterpolatorHold);
    stream->addKeyframe(resumeMs, seconds(freezeAt), kInterpolatorLinear);
    // Without this test, a freeze reaching end or beyond would put the end key on or before the
    // resume key.
    if (ZeSeconds2Milli(end) > resumeMs) {
        stream->addKeyframe(ZeSeconds2Milli(end), seconds(end), kInterpolatorLinear);
    }
    return stream;
}

std::shared_ptr<KeyframeStream> TimeRemapper::ConstructCurveSpeedStream(
    const std::vector<Line*>& speedCurve, double duration, float intensity, int samples) {
    auto stream = makeStream();
    stream->setDefaultValue(seconds(0.0));
    // Returns before the division by samples, leaving only the default value of 0.
    if (samples <= 0) return stream;

    std::vector<float> speeds = ComputeYForPath(speedCurve, samples);
    const size_t m = speeds.size();
    const double step = duration / samples;
    double layerTime = 0.0;
    // One key more than there are speeds: key i opens slice i and the last closes the final slice.
    // If the curve gave fewer than samples heights, the keys stop at source second step * m.
    for (size_t i = 0; i <= m; ++i) {
        if (i < m) {
            float& v = speeds[i];
            // Only the part above normal speed is scaled: height 3 at intensity 0.5 gives speed 2,
            // while slower heights stay as drawn.
            if (v > 1.0f) v = (v - 1.0f) * intensity + 1.0f;
            // Also keeps the division below away from zero and layerTime growing for zero or
            // negative heights.
            if (v < kMinSpeed) v = kMinSpeed;
        }
        stream->addKeyframe(ZeSeconds2Milli(layerTime), seconds(step * static_cast<double>(i)),
                            kInterpolatorLinear);
        // A slice of 0.5 source seconds at speed 2 takes 0.25 layer seconds.
        if (i < m) layerTime += step / speeds[i];
    }
    return stream;
}

std::vector<float> TimeRemapper::ComputeYForPath(const std::vector<Line*>& curve, int count) {
    std::vector<float> ys;
    if (count <= 0) return ys;

    bool haveBox = false;
    RectT<float> box;
    for (Line* segment : curve) {
        if (!segment) continue;
        if (haveBox) {
            box.unite(segment->getBbox());
        } else {
            box = segment->getBbox();
            haveBox = true;
        }
    }
    if (!haveBox) return ys;

    // Dividing by count leaves out the right edge: width 100 and count 4 sample at offsets 0, 25,
    // 50 and 75.
    const float spacing = box.width / static_cast<float>(count);
    // index only moves forward, so a segment once left is not searched again for a later abscissa.
    size_t index = 0;
    int k = 0;
    // Each pass either records a sample or moves on to the next segment, so the walk ends.
    while (ys.size() < static_cast<size_t>(count) && index < curve.size()) {
        Line* segment = curve[index];
        if (!segment) {
            ++index;
            continue;
        }
        const float x = box.x + static_cast<float>(k) * spacing;
        bool found = false;
        float y = 0.0f;
        if (!segment->isBezier()) {
            float t = segment->getTForX(x, kLineSearchSteps);
            // A t above 1 hands the same abscissa to the next segment; one below 0 takes the
            // segment's start point.
            if (t <= 1.0f) {
                found = true;
                y = segment->get(t < 0.0f ? 0.0f : t).y;
            }
        } else {
            const std::vector<Vec2T<float>>& lut =
                static_cast<Bezier*>(segment)->getLut(kCurveLookupSteps);
            for (size_t j = 0; j + 1 < lut.size() && !found; ++j) {
                const Vec2T<float>& a = lut[j];
                const Vec2T<float>& b = lut[j + 1];
                if ((a.x <= x && x <= b.x) || (b.x <= x && x <= a.x)) {
                    found = true;
                    y = yOnChord(a, b, x);
                } else if (x < a.x && x < b.x) {
                    // An abscissa left of a chord also ends the search, so only one to the right
                    // of the whole table moves on to the next segment.
                    found = true;
                    y = a.x > b.x ? a.y : b.y;
                }
            }
        }
        if (found) {
            ys.push_back(y);
            ++k;
        } else {
            ++index;
        }
    }
    return ys;
}

}  // namespace Tolvane::Core
