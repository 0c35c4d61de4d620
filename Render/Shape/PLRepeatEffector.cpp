/*
 * Repeats the prepared polylines of a set of paths, moving each copy one transform step further
 * than the one before. prepareForTime evaluates the streams into members and builds the step
 * matrix, so it has to run before runEffector in a frame. runEffector gathers the polylines of all
 * its paths, bounds the number of copies by a fixed limit and by the room left in mRoom, and bakes
 * the transforms into new point lists. The result replaces the polylines of the paths and lands on
 * the last one, while mMade records how much was produced.
 */
#include "Render/Shape/PLRepeatEffector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPathCache.h"

namespace Tolvane::Core {

namespace {

const char kTransformMatchName[] = "ADBE Vector Repeater Transform";
// The constructor picks these by index, so their order has to match the streams created there.
const char* const kTransformStreams[] = {
    "ADBE Vector Repeater Anchor",    "ADBE Vector Repeater Position",
    "ADBE Vector Repeater Scale",     "ADBE Vector Repeater Rotation",
    "ADBE Vector Repeater Opacity 1", "ADBE Vector Repeater Opacity 2"};

}  // namespace

PLRepeatEffector::PLRepeatEffector() : PLEffector(kMatchName) {
    mCopiesStream = mStreamGroup->addKeyframeStream("ADBE Vector Repeater Copies", "Copies",
                                                    PropertyValue::kNumber);
    mOffsetStream = mStreamGroup->addKeyframeStream("ADBE Vector Repeater Offset", "Offset",
                                                    PropertyValue::kNumber);
    mOrderStream = mStreamGroup->addKeyframeStream("ADBE Vector Repeater Order", "Composite",
                                                   PropertyValue::kNumber);
    // An unset stream would evaluate to 0 (no copies at all): the defaults are the initial
    // values, in the streams' units.
    mCopiesStream->setDefaultValue(PropertyValue(1.0, PropertyValue::kNumber));
    mOrderStream->setDefaultValue(PropertyValue(1.0, PropertyValue::kNumber));
    mTransformGroup = std::make_shared<NamedGroupStream>(kTransformMatchName, "Transform");
    mAnchorStream = mTransformGroup->addKeyframeStream(kTransformStreams[0], "Anchor Point",
                                                       PropertyValue::kSpatial2D);
    mPositionStream = mTransformGroup->addKeyframeStream(kTransformStreams[1], "Position",
                                                         PropertyValue::kSpatial2D);
    mScaleStream =
        mTransformGroup->addKeyframeStream(kTransformStreams[2], "", PropertyValue::kVector2D);
    // Scale is kept in percent in the stream, so 100 leaves a copy's size unchanged;
    // prepareForTime turns it into a factor.
    mScaleStream->setDefaultValue(PropertyValue(Vec2T<float>(100.0f, 100.0f), false));
    mRotationStream = mTransformGroup->addKeyframeStream(kTransformStreams[3], "Rotation",
                                                         PropertyValue::kNumber);
    mStartOpacityStream = mTransformGroup->addKeyframeStream(kTransformStreams[4], "Start Opacity",
                                                             PropertyValue::kNumber);
    mStartOpacityStream->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
    mEndOpacityStream = mTransformGroup->addKeyframeStream(kTransformStreams[5], "End Opacity",
                                                           PropertyValue::kNumber);
    mEndOpacityStream->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
    mStreamGroup->addStream(mTransformGroup);
}

// The transform group is built anew and filled with copied streams, so that both effectors can be
// animated separately. The evaluated values and the step matrix are not copied here;
// prepareForTime has to run before the copy is used.
PLRepeatEffector::PLRepeatEffector(const PLRepeatEffector& other) : PLEffector(other) {
    mCopiesStream = mStreamGroup->addKeyframeStreamByCopy(other.mCopiesStream);
    mOffsetStream = mStreamGroup->addKeyframeStreamByCopy(other.mOffsetStream);
    mOrderStream = mStreamGroup->addKeyframeStreamByCopy(other.mOrderStream);
    mTransformGroup = std::make_shared<NamedGroupStream>(kTransformMatchName, "Transform");
    mAnchorStream = mTransformGroup->addKeyframeStreamByCopy(other.mAnchorStream);
    mPositionStream = mTransformGroup->addKeyframeStreamByCopy(other.mPositionStream);
    mScaleStream = mTransformGroup->addKeyframeStreamByCopy(other.mScaleStream);
    mRotationStream = mTransformGroup->addKeyframeStreamByCopy(other.mRotationStream);
    mStartOpacityStream = mTransformGroup->addKeyframeStreamByCopy(other.mStartOpacityStream);
    mEndOpacityStream = mTransformGroup->addKeyframeStreamByCopy(other.mEndOpacityStream);
    mStreamGroup->addStream(mTransformGroup);
}

PLRepeatEffector::~PLRepeatEffector() = default;

std::shared_ptr<PLEffector> PLRepeatEffector::copy() const {
    return std::make_shared<PLRepeatEffector>(*this);
}

void PLRepeatEffector::prepareForTime(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    KeyframeStream::LoadValueForTime(mCopiesStream, ms, mCopies, false);
    KeyframeStream::LoadValueForTime(mOffsetStream, ms, mOffset, false);
    KeyframeStream::LoadValueForTime(mOrderStream, ms, mCompositeOrder, true);
    KeyframeStream::LoadValueForTime(mStartOpacityStream, ms, mStartOpacity, true);
    KeyframeStream::LoadValueForTime(mEndOpacityStream, ms, mEndOpacity, true);
    KeyframeStream::LoadValueForTime(mAnchorStream, ms, mAnchor);
    KeyframeStream::LoadValueForTime(mPositionStream, ms, mPosition);
    // The stream holds percent and mScale a factor, so the current value is converted to percent
    // before the load: a stream value of 50 becomes 0.5. It is written back only when the load
    // reports a change, which keeps the round trip through 100 from altering an unchanged scale.
    Vec2T<float> scale(mScale.x * 100.0f, mScale.y * 100.0f);
    if (KeyframeStream::LoadValueForTime(mScaleStream, ms, scale)) {
        mScale = Vec2T<float>(scale.x / 100.0f, scale.y / 100.0f);
    }
    KeyframeStream::LoadValueForTime(mRotationStream, ms, mRotation, false);
    // Needs the anchor, position, scale and rotation of this time, so it comes after all four
    // loads.
    mStep.set(Vec2T<double>(mAnchor.x, mAnchor.y), Vec2T<double>(mPosition.x, mPosition.y),
              Vec2T<double>(mScale.x, mScale.y), static_cast<double>(mRotation));
}

// Finds the smallest copy count among the keys, starting from kMaxCopies, which is also the result
// when no usable number is found. Values eased between keys are not looked at. Keys of 5 and -2
// give -2, which the clamp raises to 0.
int PLRepeatEffector::leastCopies() const {
    double least = kMaxCopies;
    auto take = [&least](const std::shared_ptr<PropertyValue>& value) {
        if (value && value->type() == PropertyValue::kNumber && !std::isnan(value->number()))
            least = std::min(least, value->number());
    };
    // The default counts only while there are no keys.
    if (mCopiesStream->keyframeSize() == 0) take(mCopiesStream->defaultValue());
    for (const auto& key : mCopiesStream->keyframes()) take(key.second->value());
    return std::clamp(SaturatingCast<int>(least), 0, kMaxCopies);
}

void PLRepeatEffector::runEffector() {
    mCopies = std::max(mCopies, 0);
    int copies = mCopies;
    // The absolute value of INT32_MIN does not fit an int, so that offset goes straight to the
    // limit.
    int steps = mOffset == INT32_MIN ? kMaxCopies : std::abs(mOffset);
    if (copies > kMaxCopies || steps > kMaxCopies) {
        if (!mLoggedLimit) {
            ZELogWarn("repeater of %d copies and offset %d bounded to %d", mCopies, mOffset,
                      kMaxCopies);
            mLoggedLimit = true;
        }
        copies = std::min(copies, kMaxCopies);
        steps = std::min(steps, kMaxCopies);
    }
    // These shared pointers keep the source polylines alive when the paths' own lists are cleared
    // further down. The loop also adds up the points of a single copy, skipping null paths and
    // caches.
    std::vector<std::shared_ptr<PLPathCache>> input;
    Work each;
    for (const auto& path : mPaths) {
        if (!path) continue;
        for (const auto& cache : path->pathCaches()) {
            if (!cache) continue;
            input.push_back(cache);
            each.points += static_cast<int64_t>(cache->points.size());
        }
    }
    each.polylines = static_cast<int64_t>(input.size());
    // Whole copies only, as many as the room holds.
    if (copies > 0 && each.polylines > 0) {
        // Integer division drops a partial copy, and negative room counts as none. With 3
        // polylines and 400 points per copy, room for 1000 polylines and 10000 points allows
        // min(333, 25) = 25 copies. The checks on polylines and points also keep both divisions
        // from dividing by zero.
        int64_t fit = std::max<int64_t>(mRoom.polylines, 0) / each.polylines;
        if (each.points > 0) fit = std::min(fit, std::max<int64_t>(mRoom.points, 0) / each.points);
        if (fit < copies) {
            if (!mLoggedRoom) {
                ZELogWarn(
                    "repeater of %d copies of %lld paths held to %lld copies: the repeaters "
                    "of one layer make at most %lld copies of paths and %lld points a frame",
                    copies, static_cast<long long>(each.polylines), static_cast<long long>(fit),
                    static_cast<long long>(WorkLimits::kMaxLayerRepeatCopies),
                    static_cast<long long>(WorkLimits::kMaxLayerRepeatPoints));
                mLoggedRoom = true;
            }
            copies = static_cast<int>(fit);
        }
    }
    std::vector<std::shared_ptr<PLPathCache>> output;
    if (copies > 0 && !input.empty()) {
        output.reserve(static_cast<size_t>(copies) * input.size());
        const AffineT<double> step = mOffset < 0 ? mStep.getInverse() : mStep;
        AffineT<double> current;
        // Brings the first copy to its starting place: with an offset of 2 and 3 copies, the
        // copies use the step applied 2, 3 and 4 times.
        for (int i = 0; i < steps; ++i) current.multiply(step);
        for (int k = 0; k < copies; ++k) {
            for (const auto& cache : input) {
                AffineT<double> placed = cache->transform;
                placed.multiply(current);
                // Points are rewritten in place, so each copy needs its own cache; the next round
                // starts again from the unmoved input.
                auto copied = std::make_shared<PLPathCache>(*cache);
                for (auto& p : copied->points) p = placed.transformPoint(p);
                // Copies are appended one after another in input order. For polylines A and B and
                // two copies this gives A0 B0 A1 B1, and the reversal below turns it into B1 A1 B0
                // A0, swapping the order inside each copy too.
                output.push_back(std::move(copied));
            }
            current.multiply(step);
        }
        // Any order but 1 puts later copies before earlier ones: the exact reverse.
        if (mCompositeOrder != 1) std::reverse(output.begin(), output.end());
    }
    // Uses the bounded count, so it reports what was really made; without input both numbers are
    // 0.
    mMade = Work{static_cast<int64_t>(copies) * each.polylines,
                 static_cast<int64_t>(copies) * each.points};
    // Every path loses its old polylines, even when no copies were made, so a count of 0 leaves
    // nothing to draw.
    for (const auto& path : mPaths) {
        if (!path) continue;
        path->pathCaches().clear();
        if (stateChanged()) path->markChanged();
    }
    // The whole output goes to the last path that is not null. The loop must stop there, since the
    // vector has been moved from.
    for (auto it = mPaths.rbegin(); it != mPaths.rend(); ++it) {
        if (*it) {
            (*it)->pathCaches() = std::move(output);
            break;
        }
    }
}

}  // namespace Tolvane::Core
