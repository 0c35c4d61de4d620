// One animated target of an AnimationClip: told the clip's local time on every tick.
#pragma once

#include <string>
#include <utility>

namespace Tolvane::Core {

class AnimationTrack {
public:
    AnimationTrack(std::string name, void* target) : mName(std::move(name)), mTarget(target) {}
    virtual void update(float localTime) = 0;
    virtual ~AnimationTrack() = default;

    const std::string& getName() const { return mName; }
    void* getTarget() const { return mTarget; }
    float getDuration() const { return mDuration; }
    void setDuration(float duration) { mDuration = duration; }
    float getStartTime() const { return mStartTime; }
    void setStartTime(float startTime) { mStartTime = startTime; }

protected:
    std::string mName;
    void* mTarget;  // not owned
    float mDuration = 0.0f;
    float mStartTime = 0.0f;
};

}  // namespace Tolvane::Core
