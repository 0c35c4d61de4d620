// The rotation of a text animator, in degrees.
#pragma once

#include <memory>

#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

// Caches one number between prepareForFrame, which evaluates the stream, and readValue, which only
// returns the cached angle.
class AnimateRotation : public BaseAnimation {
public:
    AnimateRotation();
    AnimateRotation(const AnimateRotation& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    void prepareForFrame(const TimeUnit& time) override;
    float readValue() {
        // Reading acknowledges the change, so changed() stays false until a later frame moves the
        // angle.
        mChanged = false;
        return mValue;
    }

    const std::shared_ptr<KeyframeStream>& stream() const { return mRotation; }

private:
    std::shared_ptr<KeyframeStream> mRotation;
    float mValue{0};
};

}  // namespace Tolvane::Core
