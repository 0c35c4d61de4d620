/*
 * Holds the colour of a solid stroke as a keyframe stream with mColor as its evaluated copy.
 * setColor replaces the animation with one constant colour, and prepareForTime loads the colour
 * for the requested time after the base class has prepared the other stroke values.
 */
#include "Render/Shape/PLSolidStrokeBrush.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

PLSolidStrokeBrush::PLSolidStrokeBrush(float r, float g, float b)
    : PLStrokeBrush(kPLPatternSolid, "ADBE Vector Graphic - Stroke") {
    mColorStream =
        mStreamGroup->addKeyframeStream("ADBE Vector Stroke Color", "Color", PropertyValue::kColor);
    // Needs mColorStream, so it comes after the stream is added.
    setColor(r, g, b);
}

PLSolidStrokeBrush::PLSolidStrokeBrush(const PLSolidStrokeBrush& other) : PLStrokeBrush(other) {
    mColorStream = mStreamGroup->addKeyframeStreamByCopy(other.mColorStream);
}

PLSolidStrokeBrush::~PLSolidStrokeBrush() = default;

std::shared_ptr<PLBrush> PLSolidStrokeBrush::copy() const {
    return std::make_shared<PLSolidStrokeBrush>(*this);
}

void PLSolidStrokeBrush::setColor(float r, float g, float b) {
    mColor = ColorT<float>(r, g, b, 1.0f);
    // Removing the keyframes first leaves the new default as the stream's only value.
    mColorStream->clearKeyframes();
    mColorStream->setDefaultValue(PropertyValue(mColor));
    markChanged();
}

void PLSolidStrokeBrush::prepareForTime(const TimeUnit& time) {
    PLStrokeBrush::prepareForTime(time);
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    if (KeyframeStream::LoadValueForTime(mColorStream, ms, mColor)) markChanged();
    // Applied after the load, which may have written another alpha into mColor.
    mColor.a = 1.0f;
}

}  // namespace Tolvane::Core
