/*
 * Turns an animated size and centre into a closed contour of four cubic arcs. The setters and
 * prepareForTime update mSize and mPosition, and createRoundEllipse rebuilds the contour from them
 * when a value moved or the path is already marked changed. The base class then prepares that
 * contour for drawing.
 */
#include "Render/Shape/PLEllipse.h"

#include <cmath>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

namespace {

const char kEllipseMatchName[] = "ADBE Vector Shape - Ellipse";
// 4 (sqrt(2) - 1) / 3: the handle length of a cubic quarter circle of radius 1.
constexpr double kArcHandle = 0.5522847771644592;
constexpr float kMoveEpsilon = 1e-6f;

bool differs(const Vec2T<float>& a, const Vec2T<float>& b) {
    return std::fabs(a.x - b.x) > kMoveEpsilon || std::fabs(a.y - b.y) > kMoveEpsilon;
}

}  // namespace

PLEllipse::PLEllipse(const Vec2T<float>& size, const Vec2T<float>& position)
    : PLPath(kEllipseMatchName) {
    mSizeStream = mStreamGroup->addKeyframeStream("ADBE Vector Ellipse Size", "Size",
                                                  PropertyValue::kVector2D);
    mPositionStream = mStreamGroup->addKeyframeStream("ADBE Vector Ellipse Position", "Position",
                                                      PropertyValue::kSpatial2D);
    setSize(size);
    setPosition(position);
}

// The new streams are filed in the group as well, so that whoever looks them up there reaches the
// ones prepareForTime reads. mSize and mPosition are not copied; the first prepareForTime loads
// them.
PLEllipse::PLEllipse(const PLEllipse& other) : PLPath(other) {
    mSizeStream = std::make_shared<KeyframeStream>(*other.mSizeStream);
    mPositionStream = std::make_shared<KeyframeStream>(*other.mPositionStream);
    mStreamGroup->addStream(mSizeStream);
    mStreamGroup->addStream(mPositionStream);
}

PLEllipse::~PLEllipse() = default;

std::shared_ptr<PLPath> PLEllipse::copy() const { return std::make_shared<PLEllipse>(*this); }

void PLEllipse::setSize(const Vec2T<float>& size) {
    if (differs(size, mSize)) {
        mSize = size;
        markChanged();
    }
    mSizeStream->clearKeyframes();
    mSizeStream->setDefaultValue(PropertyValue(size, false));
}

void PLEllipse::setPosition(const Vec2T<float>& position) {
    if (differs(position, mPosition)) {
        mPosition = position;
        markChanged();
    }
    mPositionStream->clearKeyframes();
    mPositionStream->setDefaultValue(PropertyValue(position, true));
}

void PLEllipse::prepareForTime(const TimeUnit& time, float scale) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = KeyframeStream::LoadValueForTime(mSizeStream, ms, mSize);
    changed = KeyframeStream::LoadValueForTime(mPositionStream, ms, mPosition) || changed;
    // stateChanged() catches a setter call: setSize has already stored the new value in mSize, so
    // the load finds nothing new. The rebuild must come before the base class prepares the
    // contour.
    if (changed || stateChanged()) createRoundEllipse();
    PLPath::prepareForTime(time, scale);
}

// With size (200, 100) at (0, 0), hw is 100, hh is 50, kw about 55.23 and kh about 27.61. The
// contour starts at (0, -50) and runs through (100, 0), (0, 50) and (-100, 0) back to its start.
void PLEllipse::createRoundEllipse() {
    clear();
    const double px = mPosition.x;
    const double py = mPosition.y;
    const double hw = static_cast<double>(mSize.x) * 0.5;
    const double hh = static_cast<double>(mSize.y) * 0.5;
    const double kw = hw * kArcHandle;
    const double kh = hh * kArcHandle;
    moveTo({px, py - hh});
    cubicTo({px + kw, py - hh}, {px + hw, py - kh}, {px + hw, py});
    cubicTo({px + hw, py + kh}, {px + kw, py + hh}, {px, py + hh});
    cubicTo({px - kw, py + hh}, {px - hw, py + kh}, {px - hw, py});
    cubicTo({px - hw, py - kh}, {px - kw, py - hh}, {px, py - hh});
    closePath();
    markChanged();
}

}  // namespace Tolvane::Core
