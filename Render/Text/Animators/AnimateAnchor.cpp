/*
 * Animates the anchor point of text through one keyframed property, which prepareForFrame() loads
 * into mValue for the frame's time.
 */
#include "Render/Text/Animators/AnimateAnchor.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateAnchor::AnimateAnchor() : BaseAnimation(kAnchor) {
    mAnchor =
        addKeyframeStream("ADBE Text Anchor Point 3D", "Anchor Point", PropertyValue::kSpatial3D);
    mAnchor->setDefaultValue(PropertyValue(Vec3T<float>(0, 0, 0), true));
}

// The new object takes the stream that addKeyframeStreamByCopy() returns, not the other object's
// pointer.
AnimateAnchor::AnimateAnchor(const AnimateAnchor& other)
    : BaseAnimation(other), mAnchor(addKeyframeStreamByCopy(other.mAnchor)) {}

std::shared_ptr<BaseAnimation> AnimateAnchor::copy() const {
    return std::make_shared<AnimateAnchor>(*this);
}

void AnimateAnchor::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // Only raises mChanged; a load that returns false leaves it as it was.
    if (LoadPlanar(mAnchor, ms, mValue)) mChanged = true;
}

}  // namespace Tolvane::Core
