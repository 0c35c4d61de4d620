/*
 * Evaluates one angle stream per frame and caches the number for readValue.
 */
#include "Render/Text/Animators/AnimateRotation.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateRotation::AnimateRotation() : BaseAnimation(kRotation) {
    mRotation = addKeyframeStream("ADBE Text Rotation", "Rotation", PropertyValue::kNumber);
    mRotation->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
}

// The base starts the copy with an empty stream list, so the stream has to be added again; the
// cached angle restarts at 0.
AnimateRotation::AnimateRotation(const AnimateRotation& other)
    : BaseAnimation(other), mRotation(addKeyframeStreamByCopy(other.mRotation)) {}

std::shared_ptr<BaseAnimation> AnimateRotation::copy() const {
    return std::make_shared<AnimateRotation>(*this);
}

void AnimateRotation::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // Passing false keeps the number as it is, without the percent conversion the opacity uses.
    if (KeyframeStream::LoadValueForTime(mRotation, ms, mValue, false)) mChanged = true;
}

}  // namespace Tolvane::Core
