/*
 * Drives animation clips tick by tick and checks the local times that reach their tracks. A
 * recording track appends every time it receives to a vector owned by the test, which shows
 * wrapping, delays, pauses, jumps and reverse play. Other checks cover how tracks set the clip's
 * time span and who owns a track after it is added, refused or removed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Properties/AnimationClip.h"

using namespace Tolvane::Core;

namespace {
// Keeps a plain pointer to the test's vector, so that vector must outlive every tick of the clip.
class RecordingTrack : public AnimationTrack {
public:
    RecordingTrack(float start, float duration, std::vector<float>* seen)
        : AnimationTrack("track", nullptr), mSeen(seen) {
        setStartTime(start);
        setDuration(duration);
    }
    void update(float localTime) override { mSeen->push_back(localTime); }

private:
    std::vector<float>* mSeen;
};
}  // namespace

TEST(AnimationClip, TracksSetTheTimes) {
    std::vector<float> seen;
    auto clip = AnimationClip::create("clip");
    EXPECT_FALSE(clip->addTrack(nullptr));
    // An accepted track belongs to the clip, which is why the test does not delete it here. Adding
    // the same pointer twice is refused, so it cannot be owned twice.
    auto* first = new RecordingTrack(1.0f, 2.0f, &seen);
    EXPECT_TRUE(clip->addTrack(first));
    EXPECT_FALSE(clip->addTrack(first));
    EXPECT_EQ(clip->getStartTime(), 1.0f);
    EXPECT_EQ(clip->getEndTime(), 3.0f);
    EXPECT_EQ(clip->getDuration(), 2.0f);

    // Setting the duration by hand pins it: the next track widens the span to 0 .. 10, yet the
    // duration stays 5.
    clip->setDuration(5.0f);
    EXPECT_TRUE(clip->addTrack(new RecordingTrack(0.0f, 10.0f, &seen)));
    EXPECT_EQ(clip->getStartTime(), 0.0f);
    EXPECT_EQ(clip->getEndTime(), 10.0f);
    EXPECT_EQ(clip->getDuration(), 5.0f);  // locked

    EXPECT_TRUE(clip->removeTrack(first, false));
    EXPECT_EQ(clip->getTracks().size(), 1u);
    // The clip no longer holds this track, so the call fails and, even with true passed, must not
    // delete it.
    EXPECT_FALSE(clip->removeTrack(first, true));
    delete first;  // returned to the caller

    // While playing the list cannot change.
    clip->play();
    clip->tick(0.1f);
    EXPECT_EQ(clip->getState(), AnimationClip::kPlaying);
    // A refused track stays with the caller, so the test has to delete it.
    auto* late = new RecordingTrack(0.0f, 1.0f, &seen);
    EXPECT_FALSE(clip->addTrack(late));
    delete late;
}

TEST(AnimationClip, TicksWrapRepeatAndFinish) {
    std::vector<float> seen;
    AnimationClip clip("clip");
    clip.addTrack(new RecordingTrack(0.0f, 1.0f, &seen));
    clip.setRepeatCount(2);
    clip.play();
    // A tick shows the current time before advancing, so the first one records 0. Ticks 1 to 9
    // cover elapsed times 0 to 2.0, and the tenth adds nothing because the clip has finished. The
    // step 0.25 is exact in binary, which allows the exact comparison below.
    for (int i = 0; i < 10; ++i) clip.tick(0.25f);
    // 0 .. 1.75 wrapped into one pass, then the end time exactly at the total, then finished.
    const std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(clip.getState(), AnimationClip::kFinished);
}

TEST(AnimationClip, DelayPauseGotoAndEndlessRepeat) {
    std::vector<float> seen;
    AnimationClip clip("clip");
    clip.addTrack(new RecordingTrack(0.0f, 2.0f, &seen));
    clip.setDelayTime(3);
    clip.setRepeatCount(0);  // never finishes forwards
    clip.play();
    // Three ticks of one second use up the delay without reaching the track; the fourth tick is
    // the first to update it.
    for (int i = 0; i < 3; ++i) clip.tick(1.0f);
    EXPECT_TRUE(seen.empty());
    for (int i = 0; i < 50; ++i) clip.tick(1.0f);
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(clip.getState(), AnimationClip::kPlaying);

    clip.pause();
    clip.tick(1.0f);
    EXPECT_EQ(seen.size(), 50u);
    clip.gotoTime(1);  // shown once even while paused, without advancing
    clip.tick(1.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(clip.getElapsedTime(), 1.0f);
    clip.tick(1.0f);
    EXPECT_EQ(seen.size(), 51u);

    // Backwards from the start wraps from the end of the pass.
    clip.resume();
    clip.setTimeScale(-1.0f);
    clip.tick(0.5f);
    clip.tick(0.5f);
    // Starting from elapsed time 1, the three reverse ticks show 1, 0.5 and 0. The next one is at
    // -0.5, which wraps in the pass of length 2 to 1.5.
    clip.tick(0.5f);
    EXPECT_FLOAT_EQ(seen.back(), 0.0f);
    clip.tick(0.5f);
    EXPECT_FLOAT_EQ(seen.back(), 1.5f);
}

TEST(AnimationClip, ZeroDurationDoesNotDivideByZero) {
    std::vector<float> seen;
    AnimationClip clip("clip");
    clip.addTrack(new RecordingTrack(0.5f, 0.0f, &seen));
    clip.setRepeatCount(0);
    clip.play();
    clip.tick(1.0f);
    clip.tick(1.0f);
    ASSERT_EQ(seen.size(), 2u);
    // Wrapping by a duration of 0 would yield NaN; the track must receive 0 on both ticks instead.
    EXPECT_EQ(seen[0], 0.0f);
    EXPECT_EQ(seen[1], 0.0f);
}
