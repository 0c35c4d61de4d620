/*
 * Builds a closed rectangle contour, with sharp or rounded corners, from three animated streams:
 * size, position and roundness. Each prepareForTime call evaluates the streams, clamps the radius
 * and compares the results with the values last used. Only a difference or a changed state
 * rebuilds the contour, after which the base class prepares the path. createRoundRect reads the
 * current values from the members, so they must be stored before it runs.
 */
#include "Render/Shape/PLRect.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

namespace {

const char kRectMatchName[] = "ADBE Vector Shape - Rect";
// 1 - 0.5522847...: where a quarter circle's control points sit, measured from the corner.
constexpr double kCornerHandle = 0.44771522283554077;
constexpr float kRoundnessEpsilon = 1e-6f;

}  // namespace

PLRect::PLRect(const Vec2T<float>& size, const Vec2T<float>& position, float roundness)
    : PLPath(kRectMatchName), mSize(size), mPosition(position), mRoundness(roundness) {
    mSizeStream =
        mStreamGroup->addKeyframeStream("ADBE Vector Rect Size", "Size", PropertyValue::kVector2D);
    mSizeStream->setDefaultValue(PropertyValue(Vec2T<float>(100.0f, 100.0f), false));
    mPositionStream = mStreamGroup->addKeyframeStream("ADBE Vector Rect Position", "Position",
                                                      PropertyValue::kSpatial2D);
    mPositionStream->setDefaultValue(PropertyValue(Vec2T<float>(0.0f, 0.0f), true));
    mRoundnessStream = mStreamGroup->addKeyframeStream("ADBE Vector Rect Roundness", "Roundness",
                                                       PropertyValue::kNumber);
    mRoundnessStream->setDefaultValue(PropertyValue(1.0, PropertyValue::kNumber));
}

// The copy gets stream objects of its own, added to its group in the same order as in the other
// constructor. The current size, position and radius are not carried over; prepareForTime fills
// them from the streams.
PLRect::PLRect(const PLRect& other) : PLPath(other) {
    mSizeStream = std::make_shared<KeyframeStream>(*other.mSizeStream);
    mPositionStream = std::make_shared<KeyframeStream>(*other.mPositionStream);
    mRoundnessStream = std::make_shared<KeyframeStream>(*other.mRoundnessStream);
    mStreamGroup->addStream(mSizeStream);
    mStreamGroup->addStream(mPositionStream);
    mStreamGroup->addStream(mRoundnessStream);
}

PLRect::~PLRect() = default;

std::shared_ptr<PLPath> PLRect::copy() const { return std::make_shared<PLRect>(*this); }

void PLRect::prepareForTime(const TimeUnit& time, float scale) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = KeyframeStream::LoadValueForTime(mSizeStream, ms, mSize);
    // The load stands to the left of || so that it runs even when the size has already changed;
    // the other way round, the position would go stale.
    changed = KeyframeStream::LoadValueForTime(mPositionStream, ms, mPosition) || changed;
    float roundness = 0.0f;
    KeyframeStream::LoadValueForTime(mRoundnessStream, ms, roundness, false);
    // The clamped radius is compared, not the raw roundness: on a 100 x 100 rectangle, going from
    // 60 to 80 leaves it at 50 and rebuilds nothing.
    const float r = std::min({roundness, mSize.x * 0.5f, mSize.y * 0.5f});
    if (std::fabs(r - mRoundness) > kRoundnessEpsilon) {
        mRoundness = r;
        createRoundRect();
    } else if (changed || stateChanged()) {
        createRoundRect();
    }
    PLPath::prepareForTime(time, scale);
}

void PLRect::createRoundRect() {
    clear();
    const double px = mPosition.x;
    const double py = mPosition.y;
    const double hw = static_cast<double>(mSize.x) * 0.5;
    const double hh = static_cast<double>(mSize.y) * 0.5;
    const double r = mRoundness;
    if (r == 0.0) {
        moveTo({px + hw, py - hh});
        lineTo({px + hw, py + hh});
        lineTo({px - hw, py + hh});
        lineTo({px - hw, py - hh});
    } else {
        // With r = 20, k is about 8.95: each curve leaves its side 20 units before the corner, and
        // its control points sit 8.95 units from the corner.
        const double k = r * kCornerHandle;
        moveTo({px + hw, py - hh + r});
        lineTo({px + hw, py + hh - r});
        cubicTo({px + hw, py + hh - k}, {px + hw - k, py + hh}, {px + hw - r, py + hh});
        lineTo({px - hw + r, py + hh});
        cubicTo({px - hw + k, py + hh}, {px - hw, py + hh - k}, {px - hw, py + hh - r});
        lineTo({px - hw, py - hh + r});
        cubicTo({px - hw, py - hh + k}, {px - hw + k, py - hh}, {px - hw + r, py - hh});
        lineTo({px + hw - r, py - hh});
        cubicTo({px + hw - k, py - hh}, {px + hw, py - hh + k}, {px + hw, py - hh + r});
    }
    closePath();
    markChanged();
}

}  // namespace Tolvane::Core
