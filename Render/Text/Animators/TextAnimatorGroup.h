// An ordered list of text animators with a time window and a time mapping. While the user-data
// switch is off the group acts at every time and its animators see the layer time; while it is
// on the group acts only inside [startTime, startTime + displayDuration), its animators see
// (time - startTime) x speed, clamped to totalDuration or looped over it, and offsets are scaled
// by the layout's font size over textSize (sizeRatio). The root group "ADBE Text Animators" holds
// the animators' root groups in list order.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/IndexedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Text/Animators/TextAnimator.h"

namespace Tolvane::Core {

class TextAnimatorGroup : public IndexedStreamCollector {
public:
    TextAnimatorGroup();
    // The settings and copies of every animator; the type mask starts again from the copies.
    TextAnimatorGroup(const TextAnimatorGroup& other);

    // Appends when index is negative or past the end, else inserts before index.
    void addTextAnimator(const std::shared_ptr<TextAnimator>& animator, int index = -1);
    // A copy of the list, so that callers may keep it across changes.
    std::vector<std::shared_ptr<TextAnimator>> animations() const { return mAnimators; }
    const std::vector<std::shared_ptr<TextAnimator>>& animators() const { return mAnimators; }
    int animationSize() const { return static_cast<int>(mAnimators.size()); }
    uint32_t typeMask() const { return mTypeMask; }

    // True when some enabled animator holds a property.
    bool isValid() const;
    // Sets visible from the window and prepares every enabled animator at the group's own time.
    void prepareForFrame(const TimeUnit& time);
    // The time the animators see at a layer time, while the group is visible there.
    double localSeconds(double seconds) const;
    bool isVisible() const { return mVisible; }
    bool isVisibleAtTime(double seconds) const;
    // False while not visible; else whether an enabled animator changed.
    bool changed() const;
    // The factor of offsets: fontSize / textSize while the switch is on and textSize is at
    // least 1, else 1.
    float sizeRatio(float fontSize) const;

    const std::string& name() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    int32_t textSize() const { return mTextSize; }
    void setTextSize(int32_t size) { mTextSize = size; }
    bool userDataEnabled() const { return mUserDataEnabled; }
    void setUserDataEnable(bool enable) { mUserDataEnabled = enable; }
    double totalDuration() const { return mTotalDuration; }
    // Also sets the display duration to the value and the speed to 1.
    void setTotalDuration(double seconds);
    double startTime() const { return mStartTime; }
    void setStartTime(double seconds) { mStartTime = seconds; }
    double displayDuration() const { return mDisplayDuration; }
    void setDisplayDuration(double seconds) { mDisplayDuration = seconds; }
    float speed() const { return mSpeed; }
    void setSpeed(float speed) { mSpeed = speed; }
    bool loop() const { return mLoop; }
    void setLoop(bool loop) { mLoop = loop; }
    // Start 0, display duration = total duration, speed 1.
    void resetUserData();

private:
    bool mVisible = false;
    std::string mName;
    int32_t mTextSize = 0;
    std::vector<std::shared_ptr<TextAnimator>> mAnimators;
    bool mUserDataEnabled = false;
    double mTotalDuration = std::numeric_limits<double>::max();
    double mStartTime = 0;
    double mDisplayDuration = std::numeric_limits<double>::max();
    float mSpeed = 1;
    bool mLoop = false;
    uint32_t mTypeMask = 0;
};

}  // namespace Tolvane::Core
