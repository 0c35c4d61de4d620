/*
 * Turns an amount and a track type into the space before and after a character. prepareForFrame
 * loads both numbers and raises the changed flag when either moved; readValue derives the pair
 * from them only while that flag is up, then clears it.
 */
#include "Render/Text/Animators/AnimateTracking.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateTracking::AnimateTracking() : BaseAnimation(kTracking) {
    mAmountStream =
        addKeyframeStream("ADBE Text Tracking Amount", "Tracking Amount", PropertyValue::kNumber);
    mAmountStream->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    mTrackTypeStream =
        addKeyframeStream("ADBE Text Track Type", "Track Type", PropertyValue::kNumber);
    // Type 1 is kTrackBoth, the same as the initial mTrackType.
    mTrackTypeStream->setDefaultValue(PropertyValue(1.0, PropertyValue::kNumber));
}

AnimateTracking::AnimateTracking(const AnimateTracking& other)
    : BaseAnimation(other),
      mAmountStream(addKeyframeStreamByCopy(other.mAmountStream)),
      mTrackTypeStream(addKeyframeStreamByCopy(other.mTrackTypeStream)) {}

std::shared_ptr<BaseAnimation> AnimateTracking::copy() const {
    return std::make_shared<AnimateTracking>(*this);
}

void AnimateTracking::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // The type first: the amount is split by the type of the same frame.
    bool moved = KeyframeStream::LoadValueForTime(mTrackTypeStream, ms, mTrackType, false);
    moved |= KeyframeStream::LoadValueForTime(mAmountStream, ms, mAmount, false);
    if (moved) mChanged = true;
}

Vec2T<float> AnimateTracking::readValue() {
    // The flag starts raised, so the first read computes the pair; later reads of an unchanged
    // frame return the cached one.
    if (mChanged) {
        switch (mTrackType) {
            case kTrackBoth:
                // An amount of 10 gives (5, 5) here, (10, 0) for type 2 and (0, 10) for type 3.
                mPair = Vec2T<float>(mAmount / 2.0f, mAmount / 2.0f);
                break;
            case kTrackBefore:
                mPair = Vec2T<float>(mAmount, 0.0f);
                break;
            case kTrackAfter:
                mPair = Vec2T<float>(0.0f, mAmount);
                break;
            default:
                break;
        }
    }
    // Cleared for an unknown type as well, which leaves mPair as it was.
    mChanged = false;
    return mPair;
}

}  // namespace Tolvane::Core
