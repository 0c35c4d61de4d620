/*
 * Pairs a set of animated properties with the mixer that weights them, and keeps the stream tree
 * in step. The map holds the properties by type and the properties group holds their streams by
 * match name, so adding or removing a property has to touch both. Each frame prepareForFrame loads
 * the values before changed is asked.
 */
#include "Render/Text/Animators/TextAnimator.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

namespace {
constexpr const char* kPropertiesGroup = "ADBE Text Animator Properties";
}  // namespace

TextAnimator::TextAnimator()
    : NamedStreamCollector("ADBE Text Animator", std::string()),
      mMixer(std::make_shared<SelectorMixer>()),
      mProperties(std::make_shared<NamedGroupStream>(kPropertiesGroup, "Properties")) {
    mStreamGroup->addStream(mMixer->streamGroup());
    mStreamGroup->addStream(mProperties);
}

TextAnimator::TextAnimator(const TextAnimator& other)
    : NamedStreamCollector(other),
      mMixer(std::make_shared<SelectorMixer>(*other.mMixer)),
      mProperties(std::make_shared<NamedGroupStream>(*other.mProperties)) {
    mStreamGroup->addStream(mMixer->streamGroup());
    mStreamGroup->addStream(mProperties);
    // Files the copied properties' own streams over any of the same match names in the copied
    // group, so both refer to the same streams.
    for (const auto& entry : other.mAnimations) addAnimation(entry.second->copy());
}

void TextAnimator::addAnimation(const std::shared_ptr<BaseAnimation>& animation) {
    if (!animation) return;
    mAnimations[animation->type()] = animation;
    for (const auto& stream : animation->streams()) mProperties->addStream(stream);
    mTypeMask |= animation->type();
}

void TextAnimator::removeAnimation(BaseAnimation::AnimationType type) {
    auto found = mAnimations.find(type);
    if (found == mAnimations.end()) return;
    for (const auto& stream : found->second->streams())
        mProperties->removeStream(stream->matchName());
    // Erasing comes last because it invalidates found, through which the streams are reached.
    mAnimations.erase(found);
}

std::shared_ptr<BaseAnimation> TextAnimator::getAnimation(BaseAnimation::AnimationType type) const {
    auto found = mAnimations.find(type);
    return found == mAnimations.end() ? nullptr : found->second;
}

void TextAnimator::prepareForFrame(const TimeUnit& time) {
    for (const auto& entry : mAnimations) entry.second->prepareForFrame(time);
    mMixer->prepareForFrame(time);
}

bool TextAnimator::changed() const {
    bool any = false;
    for (const auto& entry : mAnimations) any |= entry.second->changed();
    // The mixer stands on the left so that it is asked even when a property has already changed.
    return mMixer->changed() || any;
}

}  // namespace Tolvane::Core
