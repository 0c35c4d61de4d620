// One text animator: at most one property of each AnimationType, applied to every character with
// the amount its SelectorMixer gives. The root group "ADBE Text Animator" holds the mixer's root
// group ("ADBE Text Selectors") and the properties group ("ADBE Text Animator Properties"), where
// the streams of every property are filed by match name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Text/Animators/BaseAnimation.h"
#include "Render/Text/Animators/SelectorMixer.h"

namespace Tolvane::Core {

class TextAnimator : public NamedStreamCollector {
public:
    using AnimationMap = std::map<BaseAnimation::AnimationType, std::shared_ptr<BaseAnimation>>;

    TextAnimator();
    // Copies of the source's selectors and properties; the copy's root group holds its mixer's
    // root group and its properties group, as a new animator's does. The type mask starts again
    // from the copied properties.
    TextAnimator(const TextAnimator& other);

    // Stores the property under its type, replacing the one there, and files its streams into
    // the properties group (replacing streams of the same match names).
    void addAnimation(const std::shared_ptr<BaseAnimation>& animation);
    // Removes the property of that type and its streams; the type mask keeps the bit.
    void removeAnimation(BaseAnimation::AnimationType type);
    std::shared_ptr<BaseAnimation> getAnimation(BaseAnimation::AnimationType type) const;
    // In increasing type: the order in which properties are applied.
    const AnimationMap& animations() const { return mAnimations; }
    const std::shared_ptr<SelectorMixer>& selectorMixer() const { return mMixer; }
    const std::shared_ptr<NamedGroupStream>& properties() const { return mProperties; }
    uint32_t typeMask() const { return mTypeMask; }
    bool isValid() const { return !mAnimations.empty(); }
    // Whether the root group is enabled: disabled animators are neither prepared nor applied.
    bool enabled() const { return mStreamGroup->enabled(); }

    // Every property in increasing type, then the mixer.
    void prepareForFrame(const TimeUnit& time);
    // Every property is asked, then the mixer.
    bool changed() const;

private:
    std::shared_ptr<SelectorMixer> mMixer;
    std::shared_ptr<NamedGroupStream> mProperties;
    AnimationMap mAnimations;
    uint32_t mTypeMask = 0;
};

}  // namespace Tolvane::Core
