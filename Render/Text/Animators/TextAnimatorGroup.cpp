/*
 * Runs a list of text animators on a clock of its own. For each frame prepareForFrame settles
 * visibility, maps the layer time and hands the result to the enabled animators. The visibility it
 * stores also gates changed, so that query belongs after it.
 */
#include "Render/Text/Animators/TextAnimatorGroup.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

TextAnimatorGroup::TextAnimatorGroup()
    : IndexedStreamCollector("ADBE Text Animators", "Animators") {}

TextAnimatorGroup::TextAnimatorGroup(const TextAnimatorGroup& other)
    : IndexedStreamCollector(other),
      mVisible(other.mVisible),
      mName(other.mName),
      mTextSize(other.mTextSize),
      mUserDataEnabled(other.mUserDataEnabled),
      mTotalDuration(other.mTotalDuration),
      mStartTime(other.mStartTime),
      mDisplayDuration(other.mDisplayDuration),
      mSpeed(other.mSpeed),
      mLoop(other.mLoop) {
    for (const auto& animator : other.mAnimators)
        addTextAnimator(std::make_shared<TextAnimator>(*animator));
}

void TextAnimatorGroup::addTextAnimator(const std::shared_ptr<TextAnimator>& animator, int index) {
    if (!animator) return;
    // The negative test comes first so that the cast sees no negative index; an index equal to the
    // size appends.
    if (index < 0 || static_cast<size_t>(index) >= mAnimators.size()) {
        mAnimators.push_back(animator);
        mStreamGroup->addStream(animator->streamGroup());
    } else {
        mAnimators.insert(mAnimators.begin() + index, animator);
        mStreamGroup->addStream(animator->streamGroup(), static_cast<unsigned>(index));
    }
    mTypeMask |= animator->typeMask();
}

bool TextAnimatorGroup::isValid() const {
    return std::any_of(mAnimators.begin(), mAnimators.end(),
                       [](const auto& a) { return a->enabled() && a->isValid(); });
}

double TextAnimatorGroup::localSeconds(double seconds) const {
    if (!mUserDataEnabled) return seconds;
    // With start 2, speed 2 and total 3, layer time 4 maps to 4, which is clamped to 3 or looped
    // to 1.
    const double local = (seconds - mStartTime) * static_cast<double>(mSpeed);
    // Just the upper end needs a limit: inside the window the time is not before the start, so a
    // speed of 0 or more gives no negative result.
    if (!mLoop) return std::min(local, mTotalDuration);
    // A loop over no time at all has nothing to repeat: it stays at its start.
    if (!(mTotalDuration > 0.0)) return 0.0;
    return std::fmod(local, mTotalDuration);
}

void TextAnimatorGroup::prepareForFrame(const TimeUnit& time) {
    const double seconds = time.seconds();
    if (mUserDataEnabled) {
        mVisible = isVisibleAtTime(seconds);
        // Outside the window the animators keep the state of their last prepared frame.
        if (!mVisible) return;
    } else {
        mVisible = true;
    }
    const TimeUnit local(localSeconds(seconds), 1.0);
    for (const auto& animator : mAnimators) {
        if (animator->enabled()) animator->prepareForFrame(local);
    }
}

bool TextAnimatorGroup::isVisibleAtTime(double seconds) const {
    if (!mUserDataEnabled) return true;
    // An empty group is not visible at any time here, while with the switch off it counts as
    // visible.
    return mStartTime <= seconds && seconds < mStartTime + mDisplayDuration && !mAnimators.empty();
}

bool TextAnimatorGroup::changed() const {
    // Visibility starts out false, so the answer is false until the first prepareForFrame.
    if (!mVisible) return false;
    return std::any_of(mAnimators.begin(), mAnimators.end(),
                       [](const auto& a) { return a->enabled() && a->changed(); });
}

float TextAnimatorGroup::sizeRatio(float fontSize) const {
    // The size test also keeps the initial text size of 0 out of the division. A font size of 48
    // over a text size of 24 gives 2.
    if (!mUserDataEnabled || mTextSize < 1) return 1.0f;
    return fontSize / static_cast<float>(mTextSize);
}

void TextAnimatorGroup::setTotalDuration(double seconds) {
    mTotalDuration = seconds;
    // Overwrites any earlier display duration and speed, so custom values have to be set after
    // this call.
    mDisplayDuration = seconds;
    mSpeed = 1.0f;
}

// The switch, the loop flag, the text size and the total duration stay as they are.
void TextAnimatorGroup::resetUserData() {
    mStartTime = 0.0;
    mDisplayDuration = mTotalDuration;
    mSpeed = 1.0f;
}

}  // namespace Tolvane::Core
