/*
 * Evaluates a 3D position stream per frame and caches its x and y.
 */
#include "Render/Text/Animators/AnimatePosition.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimatePosition::AnimatePosition() : BaseAnimation(kPosition) {
    mPosition = addKeyframeStream("ADBE Text Position 3D", "Position", PropertyValue::kSpatial3D);
    // The true flag goes with the spatial value type; the plain vector streams of the scale and
    // line spacing pass false.
    mPosition->setDefaultValue(PropertyValue(Vec3T<float>(0, 0, 0), true));
}

AnimatePosition::AnimatePosition(const AnimatePosition& other)
    : BaseAnimation(other), mPosition(addKeyframeStreamByCopy(other.mPosition)) {}

std::shared_ptr<BaseAnimation> AnimatePosition::copy() const {
    return std::make_shared<AnimatePosition>(*this);
}

void AnimatePosition::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // LoadPlanar drops z: (10, 20, 30) is cached as (10, 20), and a move in z alone raises no
    // flag.
    if (LoadPlanar(mPosition, ms, mValue)) mChanged = true;
}

}  // namespace Tolvane::Core
