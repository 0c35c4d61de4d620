/*
 * Adds the fill rule to the shared brush attributes and keeps it in step with a stream of its own,
 * as the base class does for its three.
 */
#include "Render/Shape/PLFillBrush.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

PLFillBrush::PLFillBrush(PLPatternType patternType, const char* matchName)
    : PLBrush(kPLBrushFill, patternType, matchName) {
    // The group keeps filing the stream under "ADBE Vector Opacity".
    mOpacityStream->setMatchName("ADBE Vector Fill Opacity");
    mFillRuleStream = mStreamGroup->addKeyframeStream("ADBE Vector Fill Rule", "Fill Rule",
                                                      PropertyValue::kNumber);
}

// mFillRule is not copied: it stays at even-odd until prepareForTime reads the copied stream.
PLFillBrush::PLFillBrush(const PLFillBrush& other) : PLBrush(other) {
    mFillRuleStream = mStreamGroup->addKeyframeStreamByCopy(other.mFillRuleStream);
}

PLFillBrush::~PLFillBrush() = default;

void PLFillBrush::setFillRule(PLFillRule rule) {
    mFillRule = rule;
    setNumberDefault(mFillRuleStream, rule);
    markChanged();
}

void PLFillBrush::prepareForTime(const TimeUnit& time) {
    PLBrush::prepareForTime(time);
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    // A changed rule marks the brush by itself, even when the base class found its streams
    // unmoved.
    if (KeyframeStream::LoadValueForTime(mFillRuleStream, ms, mFillRule, false)) markChanged();
}

}  // namespace Tolvane::Core
