/*
 * Backs the numeric stroke properties with keyframe streams and keeps their evaluated values in
 * plain fields. The setters write field and stream together and mark the brush changed.
 * prepareForTime overwrites the fields from the streams, so a value written to a field alone would
 * be lost at the next frame.
 */
#include "Render/Shape/PLStrokeBrush.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

PLStrokeBrush::PLStrokeBrush(PLPatternType patternType, const char* matchName)
    : PLBrush(kPLBrushStroke, patternType, matchName) {
    // The group keeps filing the stream under "ADBE Vector Opacity".
    mOpacityStream->setMatchName("ADBE Vector Stroke Opacity");
    mWidthStream = mStreamGroup->addKeyframeStream("ADBE Vector Stroke Width", "Stroke Width",
                                                   PropertyValue::kNumber);
    mCapStream = mStreamGroup->addKeyframeStream("ADBE Vector Stroke Line Cap", "Line Cap",
                                                 PropertyValue::kNumber);
    mJoinStream = mStreamGroup->addKeyframeStream("ADBE Vector Stroke Line Join", "Line Join",
                                                  PropertyValue::kNumber);
    mMiterLimitStream = mStreamGroup->addKeyframeStream("ADBE Vector Stroke Miter Limit",
                                                        "Miter Limit", PropertyValue::kNumber);
    // The initial values go through the setters, so fields and streams agree from the start. The
    // setters use the streams, so these calls must stay below the stream creation.
    setWidth(2.0f);
    setLineCapStyle(kPLLineCapButt);
    setLineJoinStyle(kPLLineJoinMiter);
    setMiterLimit(4.0f);
}

// Only the streams are carried over. Until prepareForTime runs, the width is 0 and valid() is
// therefore false, even when the source brush paints.
PLStrokeBrush::PLStrokeBrush(const PLStrokeBrush& other) : PLBrush(other) {
    mWidthStream = mStreamGroup->addKeyframeStreamByCopy(other.mWidthStream);
    mCapStream = mStreamGroup->addKeyframeStreamByCopy(other.mCapStream);
    mJoinStream = mStreamGroup->addKeyframeStreamByCopy(other.mJoinStream);
    mMiterLimitStream = mStreamGroup->addKeyframeStreamByCopy(other.mMiterLimitStream);
}

PLStrokeBrush::~PLStrokeBrush() = default;

void PLStrokeBrush::setWidth(float width) {
    mStrokeWidth = width;
    setNumberDefault(mWidthStream, width);
    markChanged();
}

void PLStrokeBrush::setLineCapStyle(PLLineCapStyle cap) {
    mCapStyle = cap;
    // The enum is stored as a number, and the field is an int so that prepareForTime can load into
    // it directly.
    setNumberDefault(mCapStream, cap);
    markChanged();
}

void PLStrokeBrush::setLineJoinStyle(PLLineJoinStyle join) {
    mJoinStyle = join;
    setNumberDefault(mJoinStream, join);
    markChanged();
}

void PLStrokeBrush::setMiterLimit(float limit) {
    mMiterLimit = limit;
    setNumberDefault(mMiterLimitStream, limit);
    markChanged();
}

void PLStrokeBrush::prepareForTime(const TimeUnit& time) {
    PLBrush::prepareForTime(time);
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = loadFloat(mWidthStream, ms, mStrokeWidth);
    // The load stands left of the || on purpose: with changed first, short-circuiting would skip
    // the load once an earlier value had changed and leave a stale cap style.
    changed = KeyframeStream::LoadValueForTime(mCapStream, ms, mCapStyle, false) || changed;
    changed = KeyframeStream::LoadValueForTime(mJoinStream, ms, mJoinStyle, false) || changed;
    changed = loadFloat(mMiterLimitStream, ms, mMiterLimit) || changed;
    if (changed) markChanged();
}

}  // namespace Tolvane::Core
