/*
 * Evaluates a 2D line offset from one keyframe stream and caches it for readValue.
 */
#include "Render/Text/Animators/AnimateLineSpace.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateLineSpace::AnimateLineSpace() : BaseAnimation(kLineSpace) {
    mLineSpacing =
        addKeyframeStream("ADBE Text Line Spacing", "Line Spacing", PropertyValue::kVector2D);
    // A zero offset leaves the line where it is, so a stream without keys has no effect.
    mLineSpacing->setDefaultValue(PropertyValue(Vec2T<float>(0, 0), false));
}

AnimateLineSpace::AnimateLineSpace(const AnimateLineSpace& other)
    : BaseAnimation(other), mLineSpacing(addKeyframeStreamByCopy(other.mLineSpacing)) {}

std::shared_ptr<BaseAnimation> AnimateLineSpace::copy() const {
    return std::make_shared<AnimateLineSpace>(*this);
}

void AnimateLineSpace::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // The flag is only raised here; readValue clears it, so an unread change is kept.
    if (LoadPlanar(mLineSpacing, ms, mValue)) mChanged = true;
}

}  // namespace Tolvane::Core
