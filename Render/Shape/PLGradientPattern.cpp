/*
 * Holds a gradient's parameters twice: as streams that can be animated and as plain members with
 * the values of the current frame. The point, highlight and type setters write both, while the
 * stop setters edit only the GradientProperty inside the colours stream. prepareForTime then
 * evaluates the streams into the members and the flat stop arrays, so an edited stop shows up in
 * colors() or opacities() only after the next call.
 */
#include "Render/Shape/PLGradientPattern.h"

#include <cmath>

#include "Render/Foundation/Properties/GradientProperty.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

namespace {

// Dereferences the stream, so it must not be null; the constructors create all six.
std::shared_ptr<KeyframeStream> copyOf(const std::shared_ptr<KeyframeStream>& stream) {
    return std::make_shared<KeyframeStream>(*stream);
}

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

}  // namespace

PLGradientPattern::PLGradientPattern()
    : mColorsStream(std::make_shared<KeyframeStream>("ADBE Vector Grad Colors", "Colors",
                                                     PropertyValue::kNoData)),
      mStartStream(std::make_shared<KeyframeStream>("ADBE Vector Grad Start Pt", "Start Point",
                                                    PropertyValue::kSpatial2D)),
      mEndStream(std::make_shared<KeyframeStream>("ADBE Vector Grad End Pt", "End Point",
                                                  PropertyValue::kSpatial2D)),
      mHighlightLengthStream(std::make_shared<KeyframeStream>(
          "ADBE Vector Grad HiLite Length", "Highlight Length", PropertyValue::kNumber)),
      mHighlightAngleStream(std::make_shared<KeyframeStream>(
          "ADBE Vector Grad HiLite Angle", "Highlight Angle", PropertyValue::kNumber)),
      mTypeStream(std::make_shared<KeyframeStream>("ADBE Vector Grad Type", "Type",
                                                   PropertyValue::kNumber)) {
    // The stream is declared kNoData, so the code recognises a gradient by the class of the value,
    // through dynamic_cast, and not by the stream's kind.
    mColorsStream->setDefaultValue(GradientProperty());
    addColorStop(0, 1.0f, 1.0f, 1.0f);
    addColorStop(GradientProperty::kPositionScale, 0.0f, 0.0f, 0.0f);
    addOpacityStop(0, 100.0f);
    addOpacityStop(GradientProperty::kPositionScale, 100.0f);
    setStartPoint({0.0, 0.0});
    setEndPoint({100.0, 0.0});
    setGradientType(kPLGradientLinear);
}

// The marker and the stop arrays are not in the list, so the copy starts with a fresh marker and
// with empty arrays, not with those of the other pattern.
PLGradientPattern::PLGradientPattern(const PLGradientPattern& other)
    : mColorsStream(copyOf(other.mColorsStream)),
      mStartStream(copyOf(other.mStartStream)),
      mEndStream(copyOf(other.mEndStream)),
      mHighlightLengthStream(copyOf(other.mHighlightLengthStream)),
      mHighlightAngleStream(copyOf(other.mHighlightAngleStream)),
      mTypeStream(copyOf(other.mTypeStream)),
      mHighlightPoint(other.mHighlightPoint),
      mRadius(other.mRadius),
      mHighlightLength(other.mHighlightLength),
      mHighlightAngle(other.mHighlightAngle),
      mStartPoint(other.mStartPoint),
      mEndPoint(other.mEndPoint),
      mGradientType(other.mGradientType) {}

PLGradientPattern::~PLGradientPattern() = default;

// Hands out a pointer into the stream's default value, which the callers edit in place. It does
// not own the gradient, so use it at once, before a new default replaces the object.
GradientProperty* PLGradientPattern::editableGradient() {
    mColorsStream->clearKeyframes();
    auto* gradient = dynamic_cast<GradientProperty*>(mColorsStream->defaultValue().get());
    if (!gradient) {
        // A default of another class (written by a reader) is replaced by an empty gradient.
        mColorsStream->setDefaultValue(GradientProperty());
        gradient = dynamic_cast<GradientProperty*>(mColorsStream->defaultValue().get());
    }
    // The caller changes the stop map directly, without going through a setter of the stream, so
    // the stream has to be marked by hand.
    mColorsStream->markChanged();
    return gradient;
}

// The colour's own alpha is fixed at 1; transparency comes from the opacity stops, which
// PLGradientRamp::Build multiplies in.
void PLGradientPattern::addColorStop(uint32_t key, float r, float g, float b) {
    if (GradientProperty* gradient = editableGradient()) {
        gradient->value().colorStops[key] = ColorT<float>(r, g, b, 1.0f);
    }
    mMarker.markChanged();
}

// Stores a factor: 50 percent becomes 0.5. Nothing is clamped here; the ramp clamps when it makes
// bytes.
void PLGradientPattern::addOpacityStop(uint32_t key, float percent) {
    if (GradientProperty* gradient = editableGradient()) {
        gradient->value().alphaStops[key] = percent / 100.0f;
    }
    mMarker.markChanged();
}

void PLGradientPattern::removeColorStop(uint32_t key) {
    GradientProperty* gradient = editableGradient();
    if (gradient && gradient->value().colorStops.erase(key) != 0) mMarker.markChanged();
}

void PLGradientPattern::removeOpacityStop(uint32_t key) {
    GradientProperty* gradient = editableGradient();
    if (gradient && gradient->value().alphaStops.erase(key) != 0) mMarker.markChanged();
}

// The point is narrowed to float first, and that same value goes into the stream, so member and
// stream agree.
void PLGradientPattern::setStartPoint(const Vec2T<double>& p) {
    mStartPoint = Vec2T<float>(static_cast<float>(p.x), static_cast<float>(p.y));
    mStartStream->clearKeyframes();
    mStartStream->setDefaultValue(PropertyValue(mStartPoint, true));
    mMarker.markChanged();
}

void PLGradientPattern::setEndPoint(const Vec2T<double>& p) {
    mEndPoint = Vec2T<float>(static_cast<float>(p.x), static_cast<float>(p.y));
    mEndStream->clearKeyframes();
    mEndStream->setDefaultValue(PropertyValue(mEndPoint, true));
    mMarker.markChanged();
}

void PLGradientPattern::setHighlightLength(float percent) {
    mHighlightLength = percent;
    mHighlightLengthStream->clearKeyframes();
    mHighlightLengthStream->setDefaultValue(number(percent));
    mMarker.markChanged();
}

void PLGradientPattern::setHighlightAngle(float degrees) {
    mHighlightAngle = degrees;
    mHighlightAngleStream->clearKeyframes();
    mHighlightAngleStream->setDefaultValue(number(degrees));
    mMarker.markChanged();
}

void PLGradientPattern::setGradientType(PLGradientType type) {
    mGradientType = type;
    mTypeStream->clearKeyframes();
    mTypeStream->setDefaultValue(number(static_cast<double>(type)));
    mMarker.markChanged();
}

void PLGradientPattern::prepareForTime(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    const std::shared_ptr<PropertyValue> value = mColorsStream->progress(ms);
    const auto* gradient = dynamic_cast<const GradientProperty*>(value.get());
    // Without a gradient value only the colours are emptied, and the geometry, opacities and
    // marker stay as they were. PLGradientRamp::Build pairs colours with positions by the shorter
    // list, so the positions left over do no harm there.
    if (!gradient) {
        mColors.clear();
        return;
    }
    bool changed = KeyframeStream::LoadValueForTime(mStartStream, ms, mStartPoint);
    // Each load stands to the left of the ||. The other way round, an earlier change would
    // short-circuit the expression and this stream would not be loaded for the frame.
    changed = KeyframeStream::LoadValueForTime(mEndStream, ms, mEndPoint) || changed;
    changed = KeyframeStream::LoadValueForTime(mTypeStream, ms, mGradientType, false) || changed;
    // The highlight and the radius are evaluated for radial gradients only; with another type they
    // keep their last values.
    if (mGradientType == kPLGradientRadial) {
        changed =
            KeyframeStream::LoadValueForTime(mHighlightLengthStream, ms, mHighlightLength, false) ||
            changed;
        changed =
            KeyframeStream::LoadValueForTime(mHighlightAngleStream, ms, mHighlightAngle, false) ||
            changed;
        const double dx = static_cast<double>(mEndPoint.x) - mStartPoint.x;
        const double dy = static_cast<double>(mEndPoint.y) - mStartPoint.y;
        // The radius is the distance from start to end: (0, 0) to (30, 40) gives 50.
        mRadius = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        // The start-to-end vector is scaled by the highlight length and turned by the highlight
        // angle about the start point. With start (0, 0), end (100, 0), length 50 and angle 90,
        // (u, v) is (50, 0) and the highlight lands at (0, 50).
        const float u = (mEndPoint.x - mStartPoint.x) * mHighlightLength / 100.0f;
        const float v = (mEndPoint.y - mStartPoint.y) * mHighlightLength / 100.0f;
        const float a = mHighlightAngle * static_cast<float>(M_PI) / 180.0f;
        mHighlightPoint = Vec2T<float>(mStartPoint.x + std::cos(a) * u - std::sin(a) * v,
                                       mStartPoint.y + std::sin(a) * u + std::cos(a) * v);
    }

    // A reference into the evaluated value, which the local shared pointer keeps alive until the
    // method ends.
    const auto& stops = gradient->value();
    const float scale = static_cast<float>(GradientProperty::kPositionScale);
    mColors.clear();
    mColorPositions.clear();
    // Keys become positions by division: with a scale of 10000, key 2500 gives 0.25. Position and
    // colour are pushed together, so equal indices belong together.
    for (const auto& [key, color] : stops.colorStops) {
        mColorPositions.push_back(static_cast<float>(key) / scale);
        mColors.push_back(color);
    }
    // A gradient without colour stops paints opaque black, so the arrays hold at least one entry
    // after a full evaluation.
    if (mColors.empty()) {
        mColorPositions.push_back(0.0f);
        mColors.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    }
    mOpacities.clear();
    mOpacityPositions.clear();
    for (const auto& [key, opacity] : stops.alphaStops) {
        mOpacityPositions.push_back(static_cast<float>(key) / scale);
        mOpacities.push_back(opacity);
    }
    // Without opacity stops the colours keep their full alpha.
    if (mOpacities.empty()) {
        mOpacityPositions.push_back(0.0f);
        mOpacities.push_back(1.0f);
    }
    // Stop changes need no mark for the texture's sake: PLGradientRamp::update compares the arrays
    // themselves.
    if (changed) mMarker.markChanged();
}

}  // namespace Tolvane::Core
