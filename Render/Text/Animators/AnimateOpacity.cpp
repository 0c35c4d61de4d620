/*
 * Evaluates one percent stream per frame and caches the result as a 0..1 factor.
 */
#include "Render/Text/Animators/AnimateOpacity.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateOpacity::AnimateOpacity() : BaseAnimation(kOpacity) {
    mOpacity = addKeyframeStream("ADBE Text Opacity", "Opacity", PropertyValue::kNumber);
    // The default is in the stream's unit, percent; it corresponds to the initial cached value of
    // 1.
    mOpacity->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
}

AnimateOpacity::AnimateOpacity(const AnimateOpacity& other)
    : BaseAnimation(other), mOpacity(addKeyframeStreamByCopy(other.mOpacity)) {}

std::shared_ptr<BaseAnimation> AnimateOpacity::copy() const {
    return std::make_shared<AnimateOpacity>(*this);
}

void AnimateOpacity::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // The last argument asks for the percent conversion, so a stream value of 50 is cached as 0.5.
    if (KeyframeStream::LoadValueForTime(mOpacity, ms, mValue, true)) mChanged = true;
}

}  // namespace Tolvane::Core
