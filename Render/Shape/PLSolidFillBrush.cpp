/*
 * Keeps a fill colour both as a keyframe stream and as a ready value in mColor. setColor writes
 * the two together, while prepareForTime refreshes mColor from the stream for a given time and
 * marks the brush changed only if the load reports a change.
 */
#include "Render/Shape/PLSolidFillBrush.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

PLSolidFillBrush::PLSolidFillBrush(float r, float g, float b)
    : PLFillBrush(kPLPatternSolid, "ADBE Vector Graphic - Fill") {
    mColorStream =
        mStreamGroup->addKeyframeStream("ADBE Vector Fill Color", "Color", PropertyValue::kColor);
    // Has to follow the stream's creation, because setColor writes through mColorStream.
    setColor(r, g, b);
}

PLSolidFillBrush::PLSolidFillBrush(const PLSolidFillBrush& other) : PLFillBrush(other) {
    // mColor is not copied, so the copy reads white until its first prepareForTime.
    mColorStream = mStreamGroup->addKeyframeStreamByCopy(other.mColorStream);
}

PLSolidFillBrush::~PLSolidFillBrush() = default;

std::shared_ptr<PLBrush> PLSolidFillBrush::copy() const {
    return std::make_shared<PLSolidFillBrush>(*this);
}

void PLSolidFillBrush::setColor(float r, float g, float b) {
    mColor = ColorT<float>(r, g, b, 1.0f);
    mColorStream->clearKeyframes();
    mColorStream->setDefaultValue(PropertyValue(mColor));
    markChanged();
}

void PLSolidFillBrush::prepareForTime(const TimeUnit& time) {
    PLFillBrush::prepareForTime(time);
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    if (KeyframeStream::LoadValueForTime(mColorStream, ms, mColor)) markChanged();
    // Forces an opaque colour whatever alpha the stream delivered.
    mColor.a = 1.0f;
}

}  // namespace Tolvane::Core
