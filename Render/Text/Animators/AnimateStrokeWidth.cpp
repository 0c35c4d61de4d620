/*
 * Evaluates one number stream per frame and caches the width offset for readValue.
 */
#include "Render/Text/Animators/AnimateStrokeWidth.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateStrokeWidth::AnimateStrokeWidth() : BaseAnimation(kStrokeWidth) {
    mStrokeWidth =
        addKeyframeStream("ADBE Text Stroke Width", "Stroke Width", PropertyValue::kNumber);
    // An offset of 0 adds nothing to the stroke, and it equals the initial cached value.
    mStrokeWidth->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
}

AnimateStrokeWidth::AnimateStrokeWidth(const AnimateStrokeWidth& other)
    : BaseAnimation(other), mStrokeWidth(addKeyframeStreamByCopy(other.mStrokeWidth)) {}

std::shared_ptr<BaseAnimation> AnimateStrokeWidth::copy() const {
    return std::make_shared<AnimateStrokeWidth>(*this);
}

void AnimateStrokeWidth::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // The number is loaded unscaled; the flag is set only on movement and otherwise left alone, so
    // an earlier unread change remains visible.
    if (KeyframeStream::LoadValueForTime(mStrokeWidth, ms, mValue, false)) mChanged = true;
}

}  // namespace Tolvane::Core
