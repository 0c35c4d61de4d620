/*
 * Keeps each animatable attribute twice: as a keyframe stream in the brush's group and as a plain
 * field that the getters read. A setter stores the field and replaces the stream's content with
 * one default value; prepareForTime goes the other way and refreshes the fields from the streams.
 * Both report through markChanged.
 */
#include "Render/Shape/PLBrush.h"

#include <cmath>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/Unique.h"

namespace Tolvane::Core {

namespace {

std::string newBrushId() { return "brush_" + Unique::getUniqueCounter(); }

}  // namespace

PLBrush::PLBrush(PLBrushType brushType, PLPatternType patternType, const char* matchName)
    : NamedStreamCollector(matchName, ""), mBrushType(brushType), mPatternType(patternType) {
    // Each stream is created before its setter runs: setNumberDefault skips an empty stream, so in
    // the opposite order the default would be lost.
    mCompositeStream = mStreamGroup->addKeyframeStream("ADBE Vector Composite Order", "Composite",
                                                       PropertyValue::kNumber);
    setCompositeOrder(kPLCompositeAbove);
    mBlendModeStream = mStreamGroup->addKeyframeStream("ADBE Vector Blend Mode", "Blend Mode",
                                                       PropertyValue::kNumber);
    setBlendMode(kBlendNormal);
    mOpacityStream =
        mStreamGroup->addKeyframeStream("ADBE Vector Opacity", "Opacity", PropertyValue::kNumber);
    setOpacity(100.0f);
    mId = newBrushId();
}

// mBlendMode and mCompositeOrder are not taken over: they hold their initial values until
// prepareForTime reads the copied streams.
PLBrush::PLBrush(const PLBrush& other)
    : NamedStreamCollector(other),
      mBrushType(other.mBrushType),
      mPatternType(other.mPatternType),
      mOpacity(other.mOpacity),
      mId(newBrushId()) {
    mCompositeStream = mStreamGroup->addKeyframeStreamByCopy(other.mCompositeStream);
    mBlendModeStream = mStreamGroup->addKeyframeStreamByCopy(other.mBlendModeStream);
    mOpacityStream = mStreamGroup->addKeyframeStreamByCopy(other.mOpacityStream);
}

PLBrush::~PLBrush() = default;

void PLBrush::setNumberDefault(const std::shared_ptr<KeyframeStream>& stream, double value) {
    if (!stream) return;
    stream->clearKeyframes();
    stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

// The value starts as the field, so a stream that leaves it untouched counts as unchanged. Floats
// near 100 lie about 7.6e-6 apart, so there any difference at all exceeds the threshold.
bool PLBrush::loadFloat(const std::shared_ptr<KeyframeStream>& stream, int64_t ms, float& field) {
    float value = field;
    KeyframeStream::LoadValueForTime(stream, ms, value, false);
    const bool changed = std::fabs(value - field) > 1e-6f;
    field = value;
    return changed;
}

void PLBrush::setCompositeOrder(PLCompositeOrder order) {
    mCompositeOrder = order;
    setNumberDefault(mCompositeStream, order);
    markChanged();
}

void PLBrush::setBlendMode(BlendMode mode) {
    mBlendMode = mode;
    setNumberDefault(mBlendModeStream, mode);
    markChanged();
}

void PLBrush::setOpacity(float percent) {
    mOpacity = percent;
    setNumberDefault(mOpacityStream, percent);
    markChanged();
}

void PLBrush::prepareForTime(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = KeyframeStream::LoadValueForTime(mCompositeStream, ms, mCompositeOrder, false);
    // The load stands left of || so that it runs even when an earlier stream has changed; the
    // other order would skip it and leave a stale field.
    changed = KeyframeStream::LoadValueForTime(mBlendModeStream, ms, mBlendMode, false) || changed;
    changed = loadFloat(mOpacityStream, ms, mOpacity) || changed;
    if (changed) markChanged();
}

}  // namespace Tolvane::Core
