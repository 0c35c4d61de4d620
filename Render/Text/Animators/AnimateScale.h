// The scale of a text animator: x and y of a 3D vector in percent; readValue gives factors
// (100 % is 1).
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateScale : public BaseAnimation {
public:
    AnimateScale();
    AnimateScale(const AnimateScale& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    Vec2T<float> readValue() {
        mChanged = false;
        return mValue / 100.0f;
    }

    const std::shared_ptr<KeyframeStream>& stream() const { return mScale; }

private:
    std::shared_ptr<KeyframeStream> mScale;
    Vec2T<float> mValue{100, 100};
};

}  // namespace Tolvane::Core
