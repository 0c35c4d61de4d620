// The line spacing offset of a text animator: a 2D offset of the character's line.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateLineSpace : public BaseAnimation {
public:
    AnimateLineSpace();
    AnimateLineSpace(const AnimateLineSpace& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    Vec2T<float> readValue() {
        mChanged = false;
        return mValue;
    }

    const std::shared_ptr<KeyframeStream>& stream() const { return mLineSpacing; }

private:
    std::shared_ptr<KeyframeStream> mLineSpacing;
    Vec2T<float> mValue{0, 0};
};

}  // namespace Tolvane::Core
