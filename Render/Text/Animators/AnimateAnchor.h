// The anchor point offset of a text animator: x and y of a 3D point, in layout pixels.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateAnchor : public BaseAnimation {
public:
    AnimateAnchor();
    AnimateAnchor(const AnimateAnchor& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    Vec2T<float> readValue() {
        mChanged = false;
        return mValue;
    }

    const std::shared_ptr<KeyframeStream>& stream() const { return mAnchor; }

private:
    std::shared_ptr<KeyframeStream> mAnchor;
    Vec2T<float> mValue{0, 0};
};

}  // namespace Tolvane::Core
