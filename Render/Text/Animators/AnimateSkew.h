// The skew of a text animator: the skew angle and the angle of its axis, in degrees.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateSkew : public BaseAnimation {
public:
    AnimateSkew();
    AnimateSkew(const AnimateSkew& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    // (skew, skew axis).
    Vec2T<float> readValue() {
        mChanged = false;
        return Vec2T<float>(mSkew, mSkewAxis);
    }

private:
    std::shared_ptr<KeyframeStream> mSkewStream;
    std::shared_ptr<KeyframeStream> mSkewAxisStream;
    float mSkew = 0;
    float mSkewAxis = 0;
};

}  // namespace Tolvane::Core
