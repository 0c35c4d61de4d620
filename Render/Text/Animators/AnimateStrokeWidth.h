// The stroke width offset of a text animator, in layout pixels.
#pragma once

#include <memory>

#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateStrokeWidth : public BaseAnimation {
public:
    AnimateStrokeWidth();
    AnimateStrokeWidth(const AnimateStrokeWidth& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    float readValue() {
        mChanged = false;
        return mValue;
    }

    const std::shared_ptr<KeyframeStream>& stream() const { return mStrokeWidth; }

private:
    std::shared_ptr<KeyframeStream> mStrokeWidth;
    float mValue{0};
};

}  // namespace Tolvane::Core
