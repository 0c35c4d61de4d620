/*
 * Evaluates a 3D percent stream per frame and caches its x and y, still in percent.
 */
#include "Render/Text/Animators/AnimateScale.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateScale::AnimateScale() : BaseAnimation(kScale) {
    mScale = addKeyframeStream("ADBE Text Scale 3D", "Scale", PropertyValue::kVector3D);
    // 100 is the neutral scale: readValue divides by 100, which gives a factor of 1.
    mScale->setDefaultValue(PropertyValue(Vec3T<float>(100, 100, 100), false));
}

AnimateScale::AnimateScale(const AnimateScale& other)
    : BaseAnimation(other), mScale(addKeyframeStreamByCopy(other.mScale)) {}

std::shared_ptr<BaseAnimation> AnimateScale::copy() const {
    return std::make_shared<AnimateScale>(*this);
}

void AnimateScale::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // The comparison is made in percent, before that division, and z plays no part in it.
    if (LoadPlanar(mScale, ms, mValue)) mChanged = true;
}

}  // namespace Tolvane::Core
