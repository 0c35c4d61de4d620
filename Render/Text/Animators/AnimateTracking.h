// The tracking of a text animator: an amount and a track type that splits it into the space
// added before and after a character (type 1 half each side, 2 all before, 3 all after).
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateTracking : public BaseAnimation {
public:
    enum TrackType : int { kTrackBoth = 1, kTrackBefore = 2, kTrackAfter = 3 };

    AnimateTracking();
    AnimateTracking(const AnimateTracking& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    // (before, after), recomputed only when a stream moved since the last read; a track type
    // other than 1..3 keeps the previous pair.
    Vec2T<float> readValue();

private:
    std::shared_ptr<KeyframeStream> mAmountStream;
    std::shared_ptr<KeyframeStream> mTrackTypeStream;
    float mAmount = 0;
    int mTrackType = kTrackBoth;
    Vec2T<float> mPair{0, 0};
};

}  // namespace Tolvane::Core
