/*
 * Keeps a mask's feather, opacity and expansion in keyframe streams next to the inherited path,
 * each with a cached value for its getter. The value setters write both cache and stream, while
 * prepareForTime reloads opacity and expansion from their streams and then lets the base class
 * evaluate the path. Setters for values, mode and inversion call markChanged only when something
 * differs, so setting the same value again flags nothing.
 */
#include "Render/Tree/Masks/MaskPath.h"

#include <cmath>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/ZeSeconds.h"

namespace Tolvane::Core {

namespace {

const char kMaskGroupMatchName[] = "ADBE Mask Atom";
const char kMaskShapeMatchName[] = "ADBE Mask Shape";
const char kFeatherMatchName[] = "ADBE Mask Feather";
const char kOpacityMatchName[] = "ADBE Mask Opacity";
const char kOffsetMatchName[] = "ADBE Mask Offset";

// Absolute tolerance: 0.5 against 0.5000005 counts as equal, 0.5 against 0.501 does not.
bool differs(float a, float b) { return std::fabs(a - b) > 1e-6f; }

}  // namespace

MaskPath::MaskPath() {
    addStreams();
    mOpacityStream->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
    mStreamGroup->setMatchName(kMaskGroupMatchName);
    // The path stream moves to the mask's match name.
    mStreamGroup->removeStream(mPathStream->matchName());
    // The removal above looks the stream up by its current match name, so the rename must come
    // after it and before the stream is added back.
    mPathStream->setMatchName(kMaskShapeMatchName);
    mStreamGroup->addStream(mPathStream);
}

void MaskPath::addStreams() {
    mFeatherStream = mStreamGroup->addKeyframeStream(kFeatherMatchName, "Mask Feather",
                                                     PropertyValue::kVector2D);
    mOpacityStream =
        mStreamGroup->addKeyframeStream(kOpacityMatchName, "Mask Opacity", PropertyValue::kNumber);
    mExpansionStream =
        mStreamGroup->addKeyframeStream(kOffsetMatchName, "Mask Offset", PropertyValue::kNumber);
}

MaskPath::MaskPath(const MaskPath& other)
    : PLPath(other),
      mInverted(other.mInverted),
      mMode(other.mMode),
      mContentWidth(other.mContentWidth),
      mContentHeight(other.mContentHeight) {
    // Copies go into this mask's own group; addStreams is not called here, as it would add a
    // second set of the same three.
    mFeatherStream = mStreamGroup->addKeyframeStreamByCopy(other.mFeatherStream);
    mOpacityStream = mStreamGroup->addKeyframeStreamByCopy(other.mOpacityStream);
    mExpansionStream = mStreamGroup->addKeyframeStreamByCopy(other.mExpansionStream);
}

MaskPath& MaskPath::operator=(const MaskPath& other) {
    if (this == &other) return *this;
    PLPath::operator=(other);
    *mFeatherStream = *other.mFeatherStream;
    *mOpacityStream = *other.mOpacityStream;
    *mExpansionStream = *other.mExpansionStream;
    return *this;
}

MaskPath::~MaskPath() = default;

std::shared_ptr<PLPath> MaskPath::copy() const { return std::make_shared<MaskPath>(*this); }

void MaskPath::prepareForTime(const TimeUnit& time, float scale) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    // Runs ahead of the base class, so a change in either value is already marked when the path is
    // prepared.
    if (KeyframeStream::LoadValueForTime(mOpacityStream, ms, mOpacity, false)) markChanged();
    if (KeyframeStream::LoadValueForTime(mExpansionStream, ms, mExpansion, false)) markChanged();
    PLPath::prepareForTime(time, scale);
}

void MaskPath::setContentSize(int width, int height) {
    if (width == mContentWidth && height == mContentHeight) return;
    mContentWidth = width;
    mContentHeight = height;
    if (mInverted) markChanged();
}

void MaskPath::setFeather(const Vec2T<float>& feather) {
    if (differs(feather.x, mFeather.x) || differs(feather.y, mFeather.y)) markChanged();
    mFeather = feather;
    mFeatherStream->clearKeyframes();
    mFeatherStream->setDefaultValue(PropertyValue(feather, false));
}

void MaskPath::setOpacity(float opacity) {
    if (opacity != mOpacity) markChanged();
    mOpacity = opacity;
    // With keyframes left in place, the next prepareForTime would load the animated value over
    // this one; with only the default left it loads the same opacity again.
    mOpacityStream->clearKeyframes();
    mOpacityStream->setDefaultValue(
        PropertyValue(static_cast<double>(opacity), PropertyValue::kNumber));
}

void MaskPath::setExpansion(float expansion) {
    if (expansion != mExpansion) markChanged();
    mExpansion = expansion;
    mExpansionStream->clearKeyframes();
    mExpansionStream->setDefaultValue(
        PropertyValue(static_cast<double>(expansion), PropertyValue::kNumber));
}

void MaskPath::setInverse(bool inverted) {
    if (inverted != mInverted) markChanged();
    mInverted = inverted;
}

void MaskPath::setMaskMode(int mode) {
    if (mode != mMode) markChanged();
    mMode = mode;
}

void MaskPath::setPathData(const std::shared_ptr<PLPath>& source) {
    if (!source) return;
    // The shape is read through pathValue after evaluation, so the source is prepared first and
    // stays prepared for time zero at scale 1.
    source->prepareForTime(TimeUnit(static_cast<int64_t>(0), 1.0), 1.0f);
    mPathStream->setDefaultValue(PropertyValue(source->pathValue()));
}

}  // namespace Tolvane::Core
