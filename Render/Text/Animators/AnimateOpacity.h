// The opacity of a text animator: the stream holds percent, the value is 0..1.
#pragma once

#include <memory>

#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateOpacity : public BaseAnimation {
public:
    AnimateOpacity();
    AnimateOpacity(const AnimateOpacity& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    float readValue() {
        mChanged = false;
        return mValue;
    }

    const std::shared_ptr<KeyframeStream>& stream() const { return mOpacity; }

private:
    std::shared_ptr<KeyframeStream> mOpacity;
    float mValue{1};
};

}  // namespace Tolvane::Core
