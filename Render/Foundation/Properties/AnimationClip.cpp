/*
 * Plays a set of tracks against one running clock. Adding a track derives the clip's span from the
 * tracks' own times, and the span times the repeat count gives the total that ends playback. Each
 * tick first asks shouldTick whether to run, then folds the elapsed time into one pass, updates
 * the tracks and only then advances the clock. Times, duration and total must be refreshed in that
 * order, since each builds on the one before.
 */
#include "Render/Foundation/Properties/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tolvane::Core {

AnimationClip::AnimationClip(std::string name) : mName(std::move(name)) {}

std::unique_ptr<AnimationClip> AnimationClip::create(const std::string& name) {
    return std::make_unique<AnimationClip>(name);
}

bool AnimationClip::addTrack(AnimationTrack* track) {
    if (!track || mState == kPlaying) return false;
    for (const auto& held : mTracks) {
        // A second unique_ptr to the same track would delete it twice.
        if (held.get() == track) return false;
    }
    mTracks.emplace_back(track);
    calculateTimes();
    // Tracks spanning 1 to 3 and 2 to 6 give a duration of 5, unless setDuration has fixed it.
    if (!mDurationLocked) mDuration = mEndTime - mStartTime;
    calculateTotalDuration();
    return true;
}

bool AnimationClip::removeTrack(AnimationTrack* track, bool deleteIt) {
    if (!track || mState == kPlaying) return false;
    auto it = std::find_if(mTracks.begin(), mTracks.end(),
                           [track](const auto& held) { return held.get() == track; });
    if (it == mTracks.end()) return false;
    // Released before the erase, which would otherwise destroy a track the caller may be taking
    // back.
    AnimationTrack* removed = it->release();
    mTracks.erase(it);
    if (deleteIt) delete removed;
    calculateTimes();
    calculateTotalDuration();
    return true;
}

void AnimationClip::calculateTimes() {
    if (mTracks.empty()) {
        mStartTime = mEndTime = 0.0f;
        return;
    }
    // Seeded from a real track, not from zero, so a clip whose tracks all begin at 4 starts at 4.
    const AnimationTrack& first = *mTracks.front();
    mStartTime = first.getStartTime();
    mEndTime = first.getStartTime() + first.getDuration();
    for (const auto& track : mTracks) {
        mStartTime = std::min(mStartTime, track->getStartTime());
        mEndTime = std::max(mEndTime, track->getStartTime() + track->getDuration());
    }
}

void AnimationClip::calculateTotalDuration() {
    // A total of zero means endless to shouldTick; a duration of 2 played 3 times totals 6.
    mTotalDuration = mRepeatCount == 0 ? 0.0f : mDuration * static_cast<float>(mRepeatCount);
}

void AnimationClip::setRepeatCount(unsigned count) {
    mRepeatCount = count;
    calculateTotalDuration();
}

void AnimationClip::setDuration(float duration) {
    mDuration = duration;
    mDurationLocked = true;
    calculateTotalDuration();
}

void AnimationClip::gotoTime(unsigned time) {
    mElapsedTime = static_cast<float>(time);
    mGotoPending = true;
}

void AnimationClip::play() {
    mPaused = false;
    mElapsedTime = 0.0f;
    mDelayRemaining = mDelayTime;
    // The state turns to playing only at the first tick past the delay, so tracks can still be
    // added or removed until then.
    mState = kStopped;
}

// Not a pure query: a call may consume the pending jump or one tick of delay and may change the
// state, so calling it besides tick shortens the delay.
bool AnimationClip::shouldTick() {
    if (mTracks.empty()) return false;
    if (mGotoPending) {
        mGotoPending = false;  // a jump is shown even while paused
    } else if (mPaused) {
        return false;
    }
    if (mDelayRemaining > 0.0f) {
        mDelayRemaining -= 1.0f;
        return false;
    }
    if (mElapsedTime >= 0.0f && mTimeScale > 0.0f) {
        if (mTotalDuration == 0.0f || mElapsedTime <= mTotalDuration) {
            mState = kPlaying;
            return true;
        }
        mState = kFinished;
        return false;
    }
    if (mTimeScale < 0.0f) {
        if (mTotalDuration == 0.0f || mElapsedTime >= 0.0f) {
            mState = kPlaying;
            return true;
        }
        mState = kFinished;
        return false;
    }
    return mState == kPlaying;
}

void AnimationClip::tick(float dt) {
    if (!shouldTick()) return;
    // Stays zero for a clip without duration. With a duration of 2, an elapsed 5 wraps to 1 and an
    // elapsed -0.5 to 1.5.
    float localTime = 0.0f;
    if (mTotalDuration > 0.0f && mElapsedTime == mTotalDuration) {
        localTime = mEndTime;  // the last tick of the last pass shows the end, not the start
    } else if (mDuration != 0.0f) {
        // Wrap into one pass; a negative elapsed time wraps from the end.
        localTime = std::fmod(mDuration + std::fmod(mElapsedTime, mDuration), mDuration);
    }
    for (const auto& track : mTracks) track->update(localTime);
    // Advancing after the update lets the first tick show time zero; a jump made while paused
    // stays where it landed.
    if (!mPaused) mElapsedTime += mTimeScale * dt;
}

}  // namespace Tolvane::Core
