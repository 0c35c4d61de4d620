// A self-contained player: advances an elapsed time by ticks and drives a list of tracks with
// the clip's local time. It owns its tracks. A clip plays its duration repeatCount times (0: for
// ever), optionally after a delay counted in ticks, forwards or backwards by its time scale.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/AnimationTrack.h"

namespace Tolvane::Core {

class AnimationClip {
public:
    enum State : int { kStopped = 0, kPlaying = 1, kFinished = 2 };

    explicit AnimationClip(std::string name);
    ~AnimationClip() = default;
    AnimationClip(const AnimationClip&) = delete;
    AnimationClip& operator=(const AnimationClip&) = delete;

    static std::unique_ptr<AnimationClip> create(const std::string& name);

    // Takes ownership of the track on success; refused (false, the caller keeps it) for a null
    // track, while playing, or when the track is already in the clip.
    bool addTrack(AnimationTrack* track);
    // Refused while playing or for a track not in the clip; deleteIt destroys the track,
    // otherwise ownership returns to the caller.
    bool removeTrack(AnimationTrack* track, bool deleteIt);
    void calculateTimes();
    void calculateTotalDuration();

    void setRepeatCount(unsigned count);
    // Fixes the duration; track changes no longer recompute it.
    void setDuration(float duration);
    void setTimeScale(float scale) { mTimeScale = scale; }
    void setDelayTime(int ticks) { mDelayTime = static_cast<float>(ticks); }
    void gotoTime(unsigned time);
    void play();
    void stop() { mState = kStopped; }
    void pause() { mPaused = true; }
    void resume() { mPaused = false; }

    bool shouldTick();
    void tick(float dt);

    int getState() const { return mState; }
    float getStartTime() const { return mStartTime; }
    float getEndTime() const { return mEndTime; }
    float getElapsedTime() const { return mElapsedTime; }
    float getDuration() const { return mDuration; }
    float getTotalDuration() const { return mTotalDuration; }
    unsigned getRepeatCount() const { return mRepeatCount; }
    std::string getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    const std::list<std::unique_ptr<AnimationTrack>>& getTracks() const { return mTracks; }

private:
    bool mGotoPending = false;
    bool mDurationLocked = false;
    float mDuration = 0.0f;
    float mTotalDuration = 0.0f;
    float mStartTime = 0.0f;
    float mEndTime = 0.0f;
    float mElapsedTime = 0.0f;
    float mDelayRemaining = 0.0f;
    unsigned mRepeatCount = 1;
    float mDelayTime = 0.0f;
    float mTimeScale = 1.0f;
    bool mPaused = false;
    int mState = kStopped;
    std::string mName;
    std::list<std::unique_ptr<AnimationTrack>> mTracks;
};

}  // namespace Tolvane::Core
