/*
 * Evaluates two angle streams, the skew and its axis, under one shared changed flag; readValue
 * returns both as a pair.
 */
#include "Render/Text/Animators/AnimateSkew.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateSkew::AnimateSkew() : BaseAnimation(kSkew) {
    mSkewStream = addKeyframeStream("ADBE Text Skew", "Skew", PropertyValue::kNumber);
    mSkewStream->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    mSkewAxisStream = addKeyframeStream("ADBE Text Skew Axis", "Skew Axis", PropertyValue::kNumber);
    mSkewAxisStream->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
}

// The streams are appended in the same order as in the default constructor, so streams() lists
// skew before axis in copies too.
AnimateSkew::AnimateSkew(const AnimateSkew& other)
    : BaseAnimation(other),
      mSkewStream(addKeyframeStreamByCopy(other.mSkewStream)),
      mSkewAxisStream(addKeyframeStreamByCopy(other.mSkewAxisStream)) {}

std::shared_ptr<BaseAnimation> AnimateSkew::copy() const {
    return std::make_shared<AnimateSkew>(*this);
}

void AnimateSkew::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    bool moved = KeyframeStream::LoadValueForTime(mSkewStream, ms, mSkew, false);
    // The |= operator does not short-circuit: with a logical or, a moved skew would skip this load
    // and leave the axis at its old value.
    moved |= KeyframeStream::LoadValueForTime(mSkewAxisStream, ms, mSkewAxis, false);
    if (moved) mChanged = true;
}

}  // namespace Tolvane::Core
