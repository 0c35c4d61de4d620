// Layer timing: the three time axes of a layer and the moves between them.
//
//   parent time  the clock of the composition that holds the layer;
//   local time   the layer's own clock, at which its streams are evaluated;
//   source time  the time at which the layer's source is sampled.
//
// local = (parent - start) / stretch, unless a stretch map says otherwise; time extension then
// keeps the head and tail of the layer and fits, loops or holds the middle. Arithmetic is in
// double seconds; streams are read at whole milliseconds; results carry the composition's rate.
#include <algorithm>
#include <cmath>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// A middle part or fit target shorter than this has no length to stretch or loop over.
constexpr double kMinExtendSpan = kZeSecondsEpsilon;

// The stream's number at ms, or fallback when it yields nothing.
double numberAt(const std::shared_ptr<KeyframeStream>& stream, int64_t ms, double fallback) {
    std::shared_ptr<PropertyValue> value = stream->progress(ms);
    return value && value->type() == PropertyValue::kNumber ? value->number() : fallback;
}

}  // namespace

double RenderLayer::compFrameRate() const {
    return mParentComp != nullptr ? mParentComp->frameRate() : TimeUnit::kDefaultFps;
}

TimeUnit RenderLayer::compCurrentTime() const {
    return mParentComp != nullptr ? mParentComp->currentLocalTime() : TimeUnit();
}

TimeUnit RenderLayer::layerStartTime() const { return mStartTime; }

TimeUnit RenderLayer::layerInPoint() const { return mInPoint; }

TimeUnit RenderLayer::layerOutPoint() const { return mInPoint + mDuration; }

TimeUnit RenderLayer::layerDuration() const { return mDuration; }

void RenderLayer::setLayerStartTime(const TimeUnit& time) { mStartTime.setTime(time.seconds()); }

void RenderLayer::setLayerInPoint(const TimeUnit& time) { mInPoint.setTime(time.seconds()); }

void RenderLayer::setLayerDuration(const TimeUnit& time) { mDuration.setTime(time.seconds()); }

void RenderLayer::offsetLayerTime(const TimeUnit& delta) {
    setLayerStartTime(mStartTime + delta);
    setLayerInPoint(mInPoint + delta);
}

TimeUnit RenderLayer::currentLocalTime() const { return parentTimeToLocalTime(compCurrentTime()); }

bool RenderLayer::visibleAtCurrentTime() { return visibleAt(compCurrentTime()); }

TimeUnit RenderLayer::parentTimeToLocalTime(const TimeUnit& parentTime) const {
    const double t = parentTime.seconds();
    const double start = mStartTime.seconds();
    const double in = mInPoint.seconds();
    const double k = mStretch;
    const double fps = compFrameRate();

    if (mStretchStream) {
        double local = (t - start) / k;
        if (t >= in) local = numberAt(mStretchStream, ZeSeconds2Milli(t - in), local);
        return TimeUnit(local, fps);
    }

    double local = (t - start) / k;
    if (mTimeExtendData && mTimeExtendData->mode != LayerTimeExtendData::kModeNone) {
        const double head = mTimeExtendData->headDuration;
        const double tail = mTimeExtendData->tailDuration;
        const double headEnd = mUnextendedLocalIn + head;
        if (local > headEnd) {
            const double tailStart = (in - start + mDuration.seconds()) / k - tail;
            if (local >= tailStart) {
                // The last `tail` seconds play the last `tail` seconds of the unextended span.
                local = local - std::max(tailStart, headEnd) + mUnextendedLocalIn +
                        mUnextendedLocalDuration - tail;
            } else {
                const double middle = mUnextendedLocalDuration - head - tail;
                const double f = local - headEnd;
                switch (mTimeExtendData->mode) {
                    case LayerTimeExtendData::kModeFit: {
                        const double target = mDuration.seconds() / k - head - tail;
                        // A zero fit target leaves the unextended time.
                        if (std::fabs(target) > kMinExtendSpan)
                            local = headEnd + f * middle / target;
                        break;
                    }
                    case LayerTimeExtendData::kModeLoop:
                        // A zero-length middle has nothing to loop: unextended time.
                        if (middle > kMinExtendSpan) local = headEnd + std::fmod(f, middle);
                        break;
                    case LayerTimeExtendData::kModePlayOnce:
                        // The hold shows the middle's last frame, 1 ms before its end.
                        if (f > middle) local = headEnd + middle - 0.001;
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return TimeUnit(local, fps);
}

TimeUnit RenderLayer::localTimeToParentTime(const TimeUnit& localTime) const {
    const double t = localTime.seconds();
    const double in = mInPoint.seconds();
    double parent = t * mStretch + mStartTime.seconds();
    if (mInverseStretchStream && parent >= in) {
        parent = in + numberAt(mInverseStretchStream, ZeSeconds2Milli(t), parent - in);
    }
    return TimeUnit(parent, compFrameRate());
}

TimeUnit RenderLayer::localTimeToSourceTime(const TimeUnit& localTime) const {
    if (mTimeExtendData && mTimeExtendData->separation) {
        const double s = compCurrentTime().seconds() - mStartTime.seconds();
        return TimeUnit(mStretch > 0.0 ? s : -s, compFrameRate());
    }
    if (mTimeRemapStream->enabled() && (mLayerFlags & kFlagTimeRemap) != 0) {
        std::shared_ptr<PropertyValue> value =
            mTimeRemapStream->progress(ZeSeconds2Milli(localTime.seconds()));
        if (value && value->type() == PropertyValue::kNumber) {
            return TimeUnit(value->number(), compFrameRate());
        }
    }
    return localTime;
}

TimeUnit RenderLayer::parentTimeToSourceTime(const TimeUnit& parentTime) const {
    return localTimeToSourceTime(parentTimeToLocalTime(parentTime));
}

void RenderLayer::setStretchStream(const std::shared_ptr<KeyframeStream>& stream) {
    mStretchStream = stream;
    if (!stream) {
        mInverseStretchStream.reset();
        return;
    }
    auto inverse = std::make_shared<KeyframeStream>("tl_time_inverse_map", "inverse_map",
                                                    PropertyValue::kNumber);
    for (const auto& key : stream->keyframes()) {
        const std::shared_ptr<PropertyValue>& value = key.second->value();
        if (!value || value->type() != PropertyValue::kNumber) continue;
        inverse->addKeyframe(
            ZeSeconds2Milli(value->number()),
            PropertyValue(static_cast<double>(key.first) / 1000.0, PropertyValue::kNumber),
            kInterpolatorLinear);
    }
    mInverseStretchStream = inverse;
}

bool RenderLayer::setTimeExtendData(const std::shared_ptr<LayerTimeExtendData>& data) {
    const double localDuration = mDuration.seconds() / mStretch;
    if (data &&
        ZeSecondsGreaterThan(data->headDuration + data->tailDuration, localDuration, true)) {
        return false;
    }
    if (!mTimeExtendData) {
        mUnextendedLocalIn = (mInPoint.seconds() - mStartTime.seconds()) / mStretch;
        mUnextendedLocalDuration = localDuration;
    }
    mTimeExtendData = data ? std::make_shared<LayerTimeExtendData>(*data) : nullptr;
    return true;
}

bool RenderLayer::visibleAt(const TimeUnit& parentTime) const {
    if (std::fabs(static_cast<float>(mStretch)) <= 1e-6f) return false;
    const double t = parentTime.seconds();
    const double in = mInPoint.seconds();
    const double out = in + mDuration.seconds();
    const double lo = out < in ? out : in;
    const double hi = in < out ? out : in;
    return ZeSecondsGEqualThan(t, lo, true) && ZeSecondsLessThan(t, hi, true);
}

bool RenderLayer::usableAt(const TimeUnit& parentTime) const {
    if (!hasContent()) return true;
    return contentFollowsVisibility() ? visibleAt(parentTime) : true;
}

}  // namespace Tolvane::Core
